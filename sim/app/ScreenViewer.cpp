/*
 * A running timer asks for repaints, and each repaint has the pipeline compose a new image, so no
 * frame is kept here. Keys go the other way: one press becomes one action for the monitor, the
 * Bluetooth daemon or the stick callback. The pipeline and the daemon are held by reference and
 * must outlive the window.
 */
#include "ScreenViewer.h"

#include "BluetoothDaemonSim.h"
#include "DeskKeypad.h"
#include "VideoPipelineSim.h"

#include <QKeyEvent>
#include <QPainter>

namespace {
constexpr int kRefreshMs = 40;
} // namespace

ScreenViewer::ScreenViewer(const sim::VideoPipelineSim &pipeline, sim::BluetoothDaemonSim &bluetooth, const QSize &size,
    std::function<void()> stickKey)
    : m_pipeline(pipeline), m_bluetooth(bluetooth), m_stickKey(std::move(stickKey))
{
    setTitle(QStringLiteral("Veltrin (veltrin-devsim)"));
    resize(size);
    // Equal limits pin the window to the display's size, which paintEvent relies on: it draws the
    // image unscaled from the top left corner.
    setMinimumSize(size);
    setMaximumSize(size);
    connect(&m_refresh, &QTimer::timeout, this, [this] { update(); });
    m_refresh.start(kRefreshMs);
}

void ScreenViewer::paintEvent(QPaintEvent *)
{
    QImage shown = m_pipeline.compose();
    // Until the buffers can be read, the scan alone.
    if (shown.isNull())
        shown = m_pipeline.ultrasoundImage();
    QPainter painter(this);
    painter.drawImage(0, 0, shown);
}

void ScreenViewer::keyPressEvent(QKeyEvent *event)
{
    const sim::DeskKeypad::Action action = sim::DeskKeypad::translate(event->key(), event->modifiers(), event->text());
    switch (action.kind) {
    case sim::DeskKeypad::KEY: m_monitor.sendKey(action.code); break;
    case sim::DeskKeypad::RECORD: m_monitor.sendRecord(action.code, action.value); break;
    case sim::DeskKeypad::RFID: m_bluetooth.pushRfid(QByteArray(sim::DeskKeypad::kSampleTag)); break;
    case sim::DeskKeypad::STICK:
        // A held key would plug and pull by turns.
        if (m_stickKey && !event->isAutoRepeat())
            m_stickKey();
        break;
    case sim::DeskKeypad::NONE: break;
    }
}
