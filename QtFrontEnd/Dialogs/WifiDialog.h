#pragma once

#include "SmartDialog.h"

// The "Wifi" dialog: WiFi mode, networks, streaming and file sharing.
// So far only the dialog itself, which its status button in the side bar
// opens and closes.
class WifiDialog : public SmartDialog
{
    Q_OBJECT

public:
    WifiDialog();
};
