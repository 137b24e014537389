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
};
