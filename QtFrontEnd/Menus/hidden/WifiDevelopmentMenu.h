#pragma once

#include "SoftKeyBar.h"

// The four radio tests of the WiFi and Bluetooth chip; Bluetooth is switched
// off on every entry.
// So far only the menu itself.
class WifiDevelopmentMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    WifiDevelopmentMenu();
};
