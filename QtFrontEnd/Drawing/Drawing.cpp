/*
 * Holds what the figures over the ultrasound image share: two points, selection, visibility, font
 * size and the hold on the pane's pointer. paint() prepares pen and font and leaves the shape to
 * the subclass's subPaint(). The side is worked out once, at construction, and limitedPoint() then
 * keeps the end point that mouseMoveEvent() sets inside that part of the pane. A parent that is no
 * VideoPane is accepted, but then there is no split-screen focus and no cursor change.
 */
#include "Drawing.h"

#include "ButtonBar.h"
#include "OemConfig.h"
#include "Settings.h"
#include "VideoPane.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
using S = Cfg_Settings;

VideoPane *videoPaneOf(QWidget *widget)
{
    return qobject_cast<VideoPane *>(widget);
}

// Which part of the pane a drawing begun at start belongs to.
int sideAt(QWidget *pane, const QPoint &start)
{
    // Without a pane or with a negative coordinate there is no position to judge by, so the
    // drawing may use the whole pane.
    if (!pane || start.x() < 0 || start.y() < 0)
        return Drawing::WholePane;
    const VideoPane *videoPane = videoPaneOf(pane);
    const Qdm_ScreenLocation_t focus = videoPane ? videoPane->focusLocation() : QDM_SCREEN_LOCATION_WHOLE;
    // The split screen is tested before the scan mode, so a focused half wins over the strips. The
    // middle column counts as left: in a pane 800 wide, x = 400 gives LeftHalf and 401 gives
    // RightHalf.
    if (focus == QDM_SCREEN_LOCATION_LEFT || focus == QDM_SCREEN_LOCATION_RIGHT)
        return start.x() > pane->width() / 2 ? Drawing::RightHalf : Drawing::LeftHalf;
    // Case-sensitive on purpose: only the control manager's own mode names.
    const QString mode = Settings::value(S::SCAN_MODE).toString();
    if (mode.contains(QLatin1String("B+M")) || mode.contains(QLatin1String("PW")))
        return start.y() > pane->height() / 2 ? Drawing::LowerStrip : Drawing::UpperImage;
    return Drawing::WholePane;
}
} // namespace

QColor Drawing::s_selectedColor(0, 0, 255);

Drawing::Drawing(QWidget *parent, QPoint start)
    : QObject(parent),
      m_parent(parent),
      m_fontSize(Settings::value(S::DRAWING_FONT_SIZE).toInt()),
      m_side(sideAt(parent, start))
{
    // Not a virtual call into a subclass: the object is a Drawing still.
    Drawing::setStealMousePointer(true);
}

void Drawing::paint(QPainter &painter)
{
    if (!m_visible)
        return;
    painter.setPen(defaultPen());
    painter.setFont(defaultFont());
    subPaint(painter);
}

// A stored size of 0 or less is passed on as -1, which leaves the point size to Qt's default.
QFont Drawing::defaultFont() const
{
    // "Arial" where it is installed; elsewhere fontconfig substitutes.
    QFont font(QStringLiteral("Arial"), m_fontSize > 0 ? m_fontSize : -1);
    font.setBold(true);
    return font;
}

// Each side narrows one bound of the pane, and the two halves share the middle: at a width of 801,
// LeftHalf allows x from 0 to 400 and RightHalf from 400 to 800. Without a parent the result is
// (0, 0).
QPoint Drawing::limitedPoint(const QPoint &point) const
{
    const int width = m_parent ? m_parent->width() : 0;
    const int height = m_parent ? m_parent->height() : 0;
    int minX = 0;
    int maxX = qMax(0, width - 1);
    int minY = 0;
    int maxY = qMax(0, height - 1);
    switch (m_side) {
    case LeftHalf: maxX = (width - 1) / 2; break;
    case RightHalf: minX = (width - 1) / 2; break;
    case UpperImage: maxY = (height - 1) / 2; break;
    case LowerStrip: minY = (height - 1) / 2; break;
    default: break;
    }
    return QPoint(qBound(minX, point.x(), qMax(minX, maxX)), qBound(minY, point.y(), qMax(minY, maxY)));
}

// mouseMoveEvent() takes the end point from the pointer's absolute position, so the pointer has to
// follow the swap; left where it was, the next move would pull the new end point back to the old
// one.
void Drawing::swapEndPoints()
{
    std::swap(m_start, m_end);
    if (m_parent)
        QCursor::setPos(m_parent->mapToGlobal(m_end));
}

void Drawing::increaseFontSize()
{
    m_fontSize = Settings::adjustValue(S::DRAWING_FONT_SIZE, 1);
}

void Drawing::decreaseFontSize()
{
    m_fontSize = Settings::adjustValue(S::DRAWING_FONT_SIZE, -1);
}

QPoint Drawing::mapFromGlobalToVideoPane(const QPoint &point) const
{
    return m_parent ? m_parent->mapFromGlobal(point) : point;
}

QRect Drawing::mapFromGlobalToVideoPane(const QRect &rect) const
{
    return QRect(mapFromGlobalToVideoPane(rect.topLeft()), rect.size());
}

QRectF Drawing::ultrasoundImageArea() const
{
    const int x1 = Settings::value(S::ULTRASOUND_X1).toInt();
    const int y1 = Settings::value(S::ULTRASOUND_Y1).toInt();
    const int x2 = Settings::value(S::ULTRASOUND_X2).toInt();
    const int y2 = Settings::value(S::ULTRASOUND_Y2).toInt();
    // Both corners belong to the image, hence the + 1: X1 = 100 and X2 = 899 give a width of 800.
    return QRectF(mapFromGlobalToVideoPane(QRect(QPoint(x1, y1), QSize(x2 - x1 + 1, y2 - y1 + 1))));
}

void Drawing::getSectorParams(QPoint &apex, float &r1, float &r2, float &alpha) const
{
    // Only the apex is a position and needs mapping; the radii and the opening do not depend on
    // where the pane lies.
    apex = mapFromGlobalToVideoPane(
        QPoint(Settings::value(S::ULTRASOUND_X3).toInt(), Settings::value(S::ULTRASOUND_Y3).toInt()));
    r1 = Settings::value(S::ULTRASOUND_R1).toFloat();
    r2 = Settings::value(S::ULTRASOUND_R2).toFloat();
    alpha = Settings::value(S::ULTRASOUND_ALPHA_SEC).toFloat();
}

double Drawing::degreesToRadians(const double &degrees)
{
    return degrees * 3.14159265359 / 180;
}

QColor Drawing::SelectedColor()
{
    return s_selectedColor;
}

bool Drawing::imageAreaWithheld()
{
    const MenuButtonHandler *active = ButtonBar::Instance()->ActiveHandler();
    return active && active->takesDrawingKeys();
}

QPen Drawing::getDopplerPen(bool active, const bool &dashed)
{
    if (imageAreaWithheld())
        active = false;
    QPen pen;
    pen.setWidth(2);
    if (!active) {
        pen.setColor(OemConfig::Instance()->getOemColor());
        pen.setStyle(Qt::SolidLine);
        return pen;
    }
    pen.setColor(SelectedColor());
    // Dash lengths count in pen widths: at width 2 this is 8 pixels drawn and 20 left open.
    if (dashed)
        pen.setDashPattern({4, 10});
    else
        pen.setStyle(Qt::SolidLine);
    return pen;
}

bool Drawing::commitDrawing()
{
    setStealMousePointer(false);
    setSelected(false);
    return true;
}

void Drawing::setSelectable(bool selectable)
{
    m_selectable = selectable;
}

bool Drawing::selectable() const
{
    return m_selectable;
}

void Drawing::setSelected(bool selected)
{
    bool next = m_visible && selected;
    if (!selectable()) {
        next = false;
    } else if (next) {
        // Read before this drawing is marked: it is the one selected before.
        VideoPane *pane = videoPaneOf(m_parent);
        // Deselecting leaves m_returnTo alone, so returnToDrawing() still answers after
        // commitDrawing() has cleared the selection.
        m_returnTo = pane ? pane->drawing.selectedDrawing() : nullptr;
    }
    m_selected = next;
}

bool Drawing::selected() const
{
    return m_selected;
}

void Drawing::setStealMousePointer(bool steal)
{
    m_stealMousePointer = steal;
    if (VideoPane *pane = videoPaneOf(m_parent))
        pane->SetActiveCursor(steal ? Qt::BlankCursor : Qt::ArrowCursor);
    if (m_parent)
        m_parent->update();
}

void Drawing::setVisible(bool visible)
{
    m_visible = visible;
    // Needed for hiding too: paint() then skips the drawing, and the repaint wipes its old
    // picture.
    repaintPane(boundingRect());
}

QRegion Drawing::mouseMoveEvent(QMouseEvent *event)
{
    m_end = limitedPoint(event->position().toPoint());
    return QRegion(boundingRect());
}

bool Drawing::keyPress(int, int)
{
    return false;
}

QCursor Drawing::cursor() const
{
    return QCursor(Qt::BlankCursor);
}

QPen Drawing::defaultPen() const
{
    const QColor colour = m_selected ? SelectedColor() : QColor(0, 150, 0);
    QPen pen(QBrush(colour), 2, Qt::CustomDashLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setDashPattern({1, 6});
    return pen;
}

void Drawing::repaintPane(const QRect &rect) const
{
    if (m_parent && !rect.isEmpty())
        m_parent->update(rect);
}
