#pragma once

#include "SoftKeyBar.h"

// Chooses which keypad to test: the main one and, where the model has one,
// the side keypad.
// So far only the menu itself.
class KeyboardTestMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    KeyboardTestMenu();
};
