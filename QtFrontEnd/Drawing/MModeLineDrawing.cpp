/*
 * Steps the M-mode scan line by key or pointer, and paints it together with the sweep time. Both
 * inputs end in move(), which changes the position in memory and restarts the timer; timeout()
 * then stores the position. Freezing shuts out both inputs and releases the pointer, while the
 * user's own choice is held separately so that unfreezing can restore it.
 */
#include "MModeLineDrawing.h"

#include "KeyContainer.h"
#include "OemConfig.h"
#include "Settings.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {
using S = Cfg_Settings;
constexpr int kLabelPixels = 12;
} // namespace

MModeLineDrawing::MModeLineDrawing(QWidget *parent, const QPoint &start) : LineDrawing(parent, start)
{
    setPosition(Settings::value(S::M_MODE_POS).toInt());
    Settings::monitor(S::SCANNING_FROZEN, this, SLOT(scanStateChanged(int)), true);
}

void MModeLineDrawing::move(int n)
{
    // The result is not used: a step held at a limit still restarts the timer and repaints.
    adjustScaled(S::M_MODE_POS, positionRef(), n);
    restartWriteTimer();
    if (parentWidget())
        parentWidget()->update();
}

void MModeLineDrawing::timeout()
{
    Settings::setValue(S::M_MODE_POS, position(), Ctl_MsgPayload::APPLY_NORMAL);
}

void MModeLineDrawing::scanStateChanged(int frozen)
{
    const bool live = frozen == 0;
    // A repeated report of the same state must not touch the pointer again.
    if (live == m_live)
        return;
    m_live = live;
    // The base operation only: the user's choice is kept for unfreezing.
    Drawing::setStealMousePointer(live ? m_pointerWanted : false);
}

void MModeLineDrawing::setStealMousePointer(bool steal)
{
    m_pointerWanted = steal;
    Drawing::setStealMousePointer(steal);
}

bool MModeLineDrawing::keyPress(int key, int step)
{
    if (!m_live)
        return false;
    switch (key) {
    case Qt::Key_Left: move(-step); return true;
    case Qt::Key_Right: move(step); return true;
    case KeyContainer::Key_Select: setStealMousePointer(!stealMousePointer()); return true;
    default: return false;
    }
}

QRegion MModeLineDrawing::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_live)
        return QRegion();
    const QPoint at = event->position().toPoint();
    if (m_firstMove) {
        m_firstMove = false;
        m_lastPosition = at;
        return QRegion();
    }
    // Only sideways motion counts, one step per pixel. Vertical motion leaves m_lastPosition
    // alone, which loses nothing because only x is compared.
    const int dx = at.x() - m_lastPosition.x();
    if (dx != 0) {
        move(dx);
        returnPointerHome();
    }
    return QRegion();
}

void MModeLineDrawing::subPaint(QPainter &painter)
{
    if (hasImageGeometry())
        painter.drawLine(line());
    QFont font = painter.font();
    font.setPixelSize(kLabelPixels);
    painter.setFont(font);
    if (!parentWidget())
        return;
    const QString text = QStringLiteral("%1s").arg(mModeSweepSeconds());
    // Flush right: a label 20 pixels wide in an 800 pixel pane starts at x 780.
    const int x = parentWidget()->width() - QFontMetrics(font).horizontalAdvance(text);
    painter.drawText(QPoint(x, parentWidget()->height() / 2), text);
}

QPen MModeLineDrawing::defaultPen() const
{
    return QPen(QBrush(OemConfig::Instance()->getOemColor()), 1, Qt::SolidLine);
}
