#pragma once

#include <QLineEdit>

// The box beside a slider in which a number is typed. Leaving it without
// Return discards what was typed.
class SliderEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit SliderEdit(QWidget *parent);

protected:
    void focusOutEvent(QFocusEvent *event) override;
};
