#pragma once

#include <QComboBox>

// A combo box for the keypad: Left and Right choose the previous and the
// next item directly, without opening the list, and count as the user's
// choice (activated) even at either end. Disabled items are stepped over, as
// the list steps over them. The chosen text is drawn in the text colour
// also while the box has the focus.
class LeftRightComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit LeftRightComboBox(QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool itemEnabled(int index) const;
    // The first enabled item from from on in direction step; -1 when none.
    int enabledFrom(int from, int step) const;
};
