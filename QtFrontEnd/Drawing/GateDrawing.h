#pragma once

#include "LineDrawing.h"

// The pulsed-wave Doppler gate: the scan line tilted by STEER, broken where
// the sample volume lies, with two short marks at GATE_ANGLE, and in the B+M
// and pulsed-wave modes the labels of the spectrum strip (sweep time and
// velocities). It starts released; Return cycles it through moving (arrows
// move it), resizing (Up and Down grow and shrink it) and released. While
// the image is frozen it takes no keys, and unfreezing gives it back the
// state the user chose. PWD_GATE_S, PWD_POSITION and PWD_GATE_D are written
// once, 250 ms after the last step.
class GateDrawing : public LineDrawing
{
    Q_OBJECT

public:
    GateDrawing(QWidget *parent, QPoint start);

    int depth() const { return m_depth; }
    int size() const { return m_size; }
    int steer() const { return m_steer; }
    bool resizeMode() const { return m_resizeMode; }
    bool live() const { return m_live; }
    // The stealing state the user chose; a frozen image suspends it.
    bool pointerWanted() const { return m_pointerWanted; }

    // dx and dy in steps of PWD_POSITION and PWD_GATE_D. A step that would
    // push an end of the sample volume out of the image sideways is taken
    // back.
    void moveGate(int dx, int dy);
    // n steps of PWD_GATE_S; the volume stays within the line's ends and,
    // when it grows, inside the image.
    void resizeGate(int n);
    // The steered line above and below the sample volume, and the marks at
    // its ends.
    void gateLines(QLineF &above, QLineF &below, QLineF &topMark, QLineF &bottomMark) const;
    // -1 or +1 when an end of the sample volume lies left or right of the
    // image, 0 when both are inside.
    int gateXCoordsValid() const;
    // Half the length of a mark.
    int gateLineWidth() const;

    void subPaint(QPainter &painter) override;
    void setStealMousePointer(bool steal) override;
    QRegion mouseMoveEvent(QMouseEvent *event) override;
    bool keyPress(int key, int step) override;
    QRect boundingRect() const override;
    QPen defaultPen() const override;

public Q_SLOTS:
    // STEER: keeps the sample volume where it is on the screen, writing
    // PWD_POSITION at once.
    void setAngle(int steer);
    void setGateAngle(int angle);
    void setSpeed(int speed);
    void timeout() override;
    void flowUpdate(QString baseline);
    void flowUpdate(double spacing);
    // SCANNING_FROZEN.
    void scanStateChanged(int frozen);

private:
    void repaintWholePane();

    int m_depth = 0;
    int m_size = 0;
    int m_steer = 0;
    bool m_resizeMode = false;
    bool m_firstResizeMove = true;
    QPoint m_lastResizePosition;
    bool m_live = true;
    bool m_pointerWanted = false;
};
