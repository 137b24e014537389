#pragma once

#include "SoftKeyBar.h"

// The setup branch of the super menu: the connection dialogs (USB,
// Bluetooth, Wifi), the system menu, users and annotations. It stays on the
// stack under the system menu opened from it.
class SetupMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    SetupMenu();

    bool doNotDelete() const override { return true; }

    // Works on settings, not on an exam's picture, patient or files.
    Closing closesWithExam() const override { return Closing::Stays; }
};
