#pragma once

#include "SmartDialog.h"

// The "Choose Upgrade" dialog: picks an upgrade package on a USB stick for
// the boot side to install. So far only the dialog itself, without rows, so
// the key that opens it beeps; isSupported() is whole.
class SystemUpgradeDialog : public SmartDialog
{
    Q_OBJECT

public:
    SystemUpgradeDialog();

    // Whether this unit may be upgraded from the front end: the boot variable
    // "canUpgrade" reads exactly "yes". An unreadable variable counts as no.
    static bool isSupported();
};
