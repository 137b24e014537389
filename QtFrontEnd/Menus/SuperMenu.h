#pragma once

#include "SoftKeyBar.h"

// The settings root menu over the home menu: options, setup, needle guide,
// and, where the unit offers them, system upgrade and training clips. It
// stays on the stack under the menus opened from it.
class SuperMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    SuperMenu();

    bool doNotDelete() const override { return true; }

    // Works on settings, not on an exam's picture, patient or files.
    Closing closesWithExam() const override { return Closing::Stays; }
};
