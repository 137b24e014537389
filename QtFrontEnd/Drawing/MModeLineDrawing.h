#pragma once

#include "LineDrawing.h"

// The M-mode cursor: the scan line along which the M-mode trace is recorded,
// with the sweep time flush right at mid-height. It takes the arrows from the
// start; Left and Right move it, Return lets go and takes them again. While
// the image is frozen it takes no keys, and unfreezing gives it back the
// state the user chose. M_MODE_POS is written once, 250 ms after the last
// step.
class MModeLineDrawing : public LineDrawing
{
    Q_OBJECT

public:
    MModeLineDrawing(QWidget *parent, const QPoint &start);

    bool live() const { return m_live; }
    bool pointerWanted() const { return m_pointerWanted; }

    // n steps of M_MODE_POS.
    void move(int n);

    void subPaint(QPainter &painter) override;
    void setStealMousePointer(bool steal) override;
    QRegion mouseMoveEvent(QMouseEvent *event) override;
    bool keyPress(int key, int step) override;
    QPen defaultPen() const override;

public Q_SLOTS:
    void timeout() override;
    // SCANNING_FROZEN.
    void scanStateChanged(int frozen);

private:
    bool m_live = true;
    bool m_pointerWanted = true;
};
