#pragma once

#include "SoftKeyBar.h"

// Chooses which keypad to test: the main one and, where the model has one,
// the side keypad. Each opens the keyboard test above this menu.
class KeyboardTestMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    KeyboardTestMenu();

    bool helpPage(QString &topic, QString &anchor) const override;

    // A service or test screen: it works on no exam.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    void testMainKeyboard(int index);
    void testSideKeyboard(int index);
};
