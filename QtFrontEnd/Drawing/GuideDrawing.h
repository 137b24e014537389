#pragma once

#include "Drawing.h"

#include <QLine>

// The needle guide: a dashed dark-red line across the image through its
// centre shifted by GUIDE_POSITION, leaning by GUIDE_ANGLE degrees from the
// vertical (a positive angle leans its top to the left). NEEDLE_GUIDE "On"
// shows it for good; the guide menu shows it, selects it and hands it the
// arrows and the pointer to move and turn it.
class GuideDrawing : public Drawing
{
    Q_OBJECT

public:
    GuideDrawing(QWidget *parent, QPoint start);

    int angle() const { return m_angle; }
    int position() const { return m_position; }

    // Shifts the line by dx, kept within half the pane either way, and
    // stores the position.
    void move(int dx);
    // Turns the line by delta units of GUIDE_ANGLE (clamped, error beep at a
    // limit).
    void rotate(int delta);
    // The line for a position and angle, upper end first, kept 1 pixel
    // inside the image's left and right edges.
    QLine line(int position, int angle) const;

    void subPaint(QPainter &painter) override;
    // With NEEDLE_GUIDE on the guide cannot be hidden.
    void setVisible(bool visible) override;
    QRegion mouseMoveEvent(QMouseEvent *event) override;
    bool keyPress(int key, int step) override;
    QRect boundingRect() const override;
    QPen defaultPen() const override;
    // What the line covers, as a band of small rectangles along it: a
    // leaning line's bounding rectangle is most of the image, and every
    // repaint is an overlay export.
    QRegion lineRegion() const;

public Q_SLOTS:
    void visibilityChanged(QString text);
    void positionChanged(int position);
    void angleChanged(int angle);

private:
    // Repaints where the line was (before) and where it is now.
    void repaintChange(const QRegion &before);

    // The point of the pane the pointer is put back to after each move, so
    // that it never reaches an edge.
    static constexpr QPoint kPointerHome{400, 300};

    int m_angle = 0;
    int m_position = 0;
    bool m_firstMove = true;
    QPoint m_lastPosition;
};
