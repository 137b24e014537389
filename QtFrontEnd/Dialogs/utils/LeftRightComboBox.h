#pragma once

#include <QComboBox>

// A combo box stepped with the keypad: Left and Right choose the previous and
// the next item and always report the choice, also at either end.
class LeftRightComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit LeftRightComboBox(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
