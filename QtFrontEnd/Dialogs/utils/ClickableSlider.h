#pragma once

#include <QSlider>

// A slider for the keypad and the odd pointer: a press on the groove jumps
// there at once, and every key press is reported after the slider has
// handled it (the slider fields read digits from it).
class ClickableSlider : public QSlider
{
    Q_OBJECT

public:
    explicit ClickableSlider(Qt::Orientation orientation);

Q_SIGNALS:
    void keyPressed(int key);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
