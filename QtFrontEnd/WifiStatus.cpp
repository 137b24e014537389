/*
 * Settings monitors feed three slots, for the enabled, connected and strength values. Each slot
 * stores its value and asks for a repaint, and paintEvent draws from the stored values alone.
 * arcLit holds the one threshold rule, which both the painting and litArcs use.
 */
#include "WifiStatus.h"

#include "ButtonBar.h"
#include "GiveWay.h"
#include "Settings.h"
#include "SmartDialog.h"
#include "WifiDialog.h"

#include <QPainter>

WifiStatus *WifiStatus::s_instance = nullptr;

WifiStatus *WifiStatus::Instance(QWidget *parent)
{
    if (!s_instance)
        s_instance = new WifiStatus(parent);
    return s_instance;
}

WifiStatus::WifiStatus(QWidget *parent) : QPushButton(parent)
{
    s_instance = this;
    connect(this, &QAbstractButton::clicked, this, &WifiStatus::clicked);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral("background: transparent; border: none; "));
    Settings::monitor(Cfg_Settings::WIFI_ENABLED, this, SLOT(setEnabled(QString)), true);
    Settings::monitor(Cfg_Settings::WIFI_CONNECTED, this, SLOT(setConnected(QString)), true);
    Settings::monitor(Cfg_Settings::WIFI_SIGNAL_STRENGTH, this, SLOT(setSignalStrength(int)), true);
}

WifiStatus::~WifiStatus()
{
    // Cleared so that a later Instance() makes a new button instead of returning a dangling
    // pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

void WifiStatus::setEnabled(QString value)
{
    // Enabled is whatever lacks "off", while connected needs "on": an empty value counts as
    // enabled but not as connected.
    m_enabled = !value.toLower().contains(QLatin1String("off"));
    update();
}

void WifiStatus::setConnected(QString value)
{
    m_connected = value.toLower().contains(QLatin1String("on"));
    update();
}

void WifiStatus::setSignalStrength(int strength)
{
    m_signalStrength = strength;
    update();
}

// Arc 0 is the outermost: it needs more than 75, arc 1 more than 50, arc 2
// more than 25.
bool WifiStatus::arcLit(int arc) const
{
    // The comparison is strict. A strength of 60 lights arcs 1 and 2 (over 50 and 25); exactly 75
    // still leaves arc 0 dark.
    return m_connected && m_signalStrength > 25 * (3 - arc);
}

int WifiStatus::litArcs() const
{
    int lit = 0;
    for (int arc = 0; arc < 3; ++arc)
        lit += arcLit(arc);
    return lit;
}

void WifiStatus::clicked()
{
    ButtonBar *bar = ButtonBar::Instance();
    if (bar->AlreadyThere<WifiDialog>()) {
        GiveWay(QStringLiteral("Closed with the WiFi dialog")).forDialog([](const MenuButtonHandler &h) {
            return dynamic_cast<const WifiDialog *>(&h) != nullptr;
        });
        return;
    }
    GiveWay way(QStringLiteral("Closed for the WiFi dialog"));
    way.forDialog();
    auto *opened = new WifiDialog;
    if (!opened->Install(-1, true))
        opened->deleteLater();
}

void WifiStatus::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = width();
    const int h = height();
    auto pen = [](const QColor &colour) { return QPen(colour, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin); };
    // Qt's angles are in sixteenths of a degree.
    constexpr int kStart = 45 * 16;
    // 90 degrees from 45 run to 135, so the fan is centred on straight up.
    constexpr int kSpan = 90 * 16;
    if (!m_enabled) {
        painter.setPen(pen(Qt::gray));
        painter.setBrush(Qt::NoBrush);
        // The pie's centre lies at 1 + (h - 2) = h - 1, which puts the wedge's tip at the bottom
        // edge.
        painter.drawPie(QRect(0, 1, w, 2 * (h - 2)), kStart, kSpan);
        return;
    }
    for (int arc = 0; arc < 3; ++arc) {
        painter.setPen(pen(arcLit(arc) ? Qt::white : Qt::darkGray));
        // Each arc is 3 pixels further in at the left, right and top, but the rectangles share
        // their bottom at h - 3. For a 40 by 30 button arc 0 gets 40 by 26 at (0, 1), arc 2 gets
        // 28 by 20 at (6, 7).
        painter.drawArc(QRect(3 * arc, 3 * arc + 1, w - 6 * arc, h - 3 * arc - 4), kStart, kSpan);
    }
    const QColor dot = m_connected ? Qt::white : Qt::darkGray;
    painter.setPen(pen(dot));
    painter.setBrush(dot);
    painter.drawEllipse(QRect(w / 2 - 2, h - 4, 4, 3));
}
