#pragma once

#include "SoftKeyBar.h"

// The service menu that puts parts of the unit back into their delivered
// state. The reset dialog also uses its factory reset without showing it.
class DevelopmentResetMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    DevelopmentResetMenu();

public Q_SLOTS:
    void resetDatabase();
    // The factory reset, which ends in a reboot.
    void resetSystem();
};
