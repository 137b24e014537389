#pragma once

#include "Drawing.h"

#include <QRect>

// The 4:3 box with which the user picks the area to magnify. The arrows move
// it; Return switches to resizing, and a second Return zooms to the box.
class ZoomDrawing : public Drawing
{
    Q_OBJECT

public:
    ZoomDrawing(QWidget *parent, QPoint start);

    // Shows the box, selectable and taking the keys, and selects it.
    void enable();
    // Hides and deselects the box and asks the control manager to zoom: to
    // the box (zoomIn true) or back to the whole screen.
    void disable(bool zoomIn);
    // Whether the last zoom request sent the box.
    bool currentlyZoomed() const { return m_zoomed; }
    QRect box() const { return QRect(m_position, QSize(m_width, m_height)); }

    // Each false when the box had to be kept inside the pane or at its
    // smallest size.
    bool move(int dx, int dy);
    bool changeSize(int dx, int dy);

    bool keyPress(int key, int step) override;
    void subPaint(QPainter &painter) override;

private:
    static constexpr int kMinimumWidth = 16;
    static constexpr int kMinimumHeight = 12;

    QPoint m_position;
    int m_width = kMinimumWidth;
    int m_height = kMinimumHeight;
    bool m_resizeMode = false;
    bool m_zoomed = false;
};
