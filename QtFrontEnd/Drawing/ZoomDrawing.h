#pragma once

#include "Drawing.h"
#include "RegionCache.h"

#include <QRect>

// The 4:3 box with which the user picks the area to magnify. The arrows (or
// the pointer) move it; Return switches to resizing, and a second Return
// asks the control manager to zoom to the box.
class ZoomDrawing : public Drawing
{
    Q_OBJECT

public:
    ZoomDrawing(QWidget *parent, QPoint start);

    // Shows the box in move mode, taking the keys and the pointer, and
    // selects it.
    void enable();
    // Hides and deselects the box and asks the control manager to zoom: to
    // the box (zoomIn true) or back to the whole screen. The box keeps its
    // corner and returns to its smallest size.
    void disable(bool zoomIn);
    // Whether the last zoom request sent the box.
    bool currentlyZoomed() const { return m_zoomed; }
    bool resizeMode() const { return m_resizeMode; }
    // The inner box in pane coordinates.
    QRect box() const { return QRect(m_position, QSize(m_width, m_height)); }

    // Each false when the box had to be kept inside the pane or at its
    // smallest size.
    bool move(int dx, int dy);
    bool changeSize(int dx, int dy);

    void subPaint(QPainter &painter) override;
    QRegion mouseMoveEvent(QMouseEvent *event) override;
    bool keyPress(int key, int step) override;
    QRect boundingRect() const override;
    QPen defaultPen() const override;

private:
    static constexpr int kMinimumWidth = 16;
    static constexpr int kMinimumHeight = 12;
    static constexpr QPoint kPointerHome{400, 300};

    void repaintChange(const QRect &before);

    QPoint m_position;
    QPoint m_lastPosition;
    int m_minimumWidth = kMinimumWidth;
    int m_minimumHeight = kMinimumHeight;
    int m_width = kMinimumWidth;
    int m_height = kMinimumHeight;
    RegionCache m_regionCache;
    bool m_resizeMode = false;
    bool m_firstMove = true;
    bool m_zoomed = false;
};
