#include "VeltrinCursor.h"

#include "VeltrinFbScreen.h"

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qwindowsysteminterface.h>

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace {
// The arrow's outline, tip at the hot spot (0, 0).
const QPointF kArrow[] = {{0, 0}, {0, 16}, {4, 12}, {7, 19}, {10, 18}, {7, 11}, {12, 11}};
constexpr QRect kArrowArea(0, 0, 14, 21);
// The cross: arms of 7 pixels around the hot spot, two pixels wide with a
// dark border so that it shows on a bright image too.
constexpr int kCrossArm = 8;
constexpr QRect kCrossArea(-kCrossArm - 1, -kCrossArm - 1, 2 * kCrossArm + 3, 2 * kCrossArm + 3);
} // namespace

VeltrinCursor::VeltrinCursor(VeltrinFbScreen *screen)
    : m_screen(screen),
      m_pos(screen->geometry().x() + screen->geometry().width() / 2,
          screen->geometry().y() + screen->geometry().height() / 2)
{
}

const QCursor *VeltrinCursor::cursorUnder() const
{
    auto it = m_windowUnder ? m_cursors.constFind(m_windowUnder.data()) : m_cursors.constEnd();
    return it == m_cursors.constEnd() ? nullptr : &it.value();
}

Qt::CursorShape VeltrinCursor::shapeUnder() const
{
    const QCursor *cursor = cursorUnder();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

bool VeltrinCursor::isShown() const
{
    return m_moved && !m_hidden && shapeUnder() != Qt::BlankCursor;
}

Qt::CursorShape VeltrinCursor::shownShape() const
{
    return isShown() ? shapeUnder() : Qt::BlankCursor;
}

void VeltrinCursor::hide()
{
    changing([this] { m_hidden = true; });
}

void VeltrinCursor::show()
{
    changing([this] { m_hidden = false; });
}

QRect VeltrinCursor::areaOf(Qt::CursorShape shape, const QCursor *cursor) const
{
    switch (shape) {
    case Qt::BlankCursor: return QRect();
    case Qt::CrossCursor: return kCrossArea.translated(m_pos);
    case Qt::BitmapCursor: {
        const QPixmap pixmap = cursor ? cursor->pixmap() : QPixmap();
        if (!pixmap.isNull())
            return QRect(m_pos - cursor->hotSpot(), pixmap.size());
        return kArrowArea.translated(m_pos);
    }
    default: return kArrowArea.translated(m_pos);
    }
}

QRect VeltrinCursor::area() const
{
    if (!isShown())
        return QRect();
    return areaOf(shapeUnder(), cursorUnder());
}

void VeltrinCursor::draw(QPainter &painter) const
{
    if (!isShown())
        return;
    const Qt::CursorShape shape = shapeUnder();
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (shape == Qt::CrossCursor) {
        const QPoint c = m_pos;
        painter.fillRect(QRect(c.x() - kCrossArm - 1, c.y() - 2, 2 * kCrossArm + 3, 5), Qt::black);
        painter.fillRect(QRect(c.x() - 2, c.y() - kCrossArm - 1, 5, 2 * kCrossArm + 3), Qt::black);
        painter.fillRect(QRect(c.x() - kCrossArm, c.y() - 1, 2 * kCrossArm + 1, 3), Qt::white);
        painter.fillRect(QRect(c.x() - 1, c.y() - kCrossArm, 3, 2 * kCrossArm + 1), Qt::white);
    } else if (const QCursor *cursor = cursorUnder();
               shape == Qt::BitmapCursor && cursor && !cursor->pixmap().isNull()) {
        painter.drawPixmap(m_pos - cursor->hotSpot(), cursor->pixmap());
    } else {
        painter.translate(m_pos);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::white);
        painter.drawPolygon(kArrow, int(std::size(kArrow)));
    }
    painter.restore();
}

void VeltrinCursor::markDirty(const QRect &rect)
{
    if (!rect.isEmpty())
        m_screen->setDirty(rect);
}

void VeltrinCursor::reportChange()
{
    Q_EMIT m_screen->pointerChanged();
}

void VeltrinCursor::changeCursor(QCursor *cursor, QWindow *window)
{
    if (!window)
        return;
    // No cursor: the window unset its own and shows the arrow.
    changing([&] { m_cursors.insert(window, cursor ? *cursor : QCursor(Qt::ArrowCursor)); });
}

void VeltrinCursor::setPos(const QPoint &pos)
{
    changing([&] {
        m_pos = pos;
        m_moved = true;
        m_hidden = false;
        enterWindowUnder();
    });
    if (QWindow *window = m_windowUnder.data()) {
        const QPointF local = window->mapFromGlobal(QPointF(pos));
        QWindowSystemInterface::handleMouseEvent(
            window, local, QPointF(pos), Qt::NoButton, Qt::NoButton, QEvent::MouseMove);
    }
}

void VeltrinCursor::enterWindowUnder()
{
    QWindow *under = m_screen->topLevelAt(m_pos);
    if (under == m_windowUnder.data())
        return;
    const QPointer<QWindow> left = m_windowUnder;
    m_windowUnder = under;
    const QPointF local = under ? under->mapFromGlobal(QPointF(m_pos)) : QPointF();
    QWindowSystemInterface::handleEnterLeaveEvent(under, left.data(), local, QPointF(m_pos));
}

void VeltrinCursor::forgetWindow(QWindow *window)
{
    m_cursors.remove(window);
    if (m_windowUnder.data() == window)
        m_windowUnder.clear();
}

void VeltrinCursor::windowStackChanged()
{
    if (!m_moved)
        return;
    // A modal window takes the pointer out of the windows it blocks: Qt sends
    // them a leave (the window then shows the arrow, whatever its widget
    // under the pointer set, and takes no shape its widgets set later), and
    // nothing enters the window again when the block ends. So a window under
    // the pointer that Qt holds the pointer out of is entered again at every
    // change of the stack, as a window system would: its widgets' shapes
    // apply again. (Qt drops the enter while the window is still blocked.)
    changing([this] {
        if (QGuiApplicationPrivate::currentMouseWindow != m_windowUnder.data())
            m_windowUnder.clear();
        enterWindowUnder();
    });
}
