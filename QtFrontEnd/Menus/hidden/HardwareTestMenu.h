#pragma once

#include "SoftKeyBar.h"

// The service menu of hardware checks: radio tests behind a warning, power,
// battery, audio, probe and keypad tests. It stays under what it opens.
// So far only the menu itself.
class HardwareTestMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    HardwareTestMenu();
};
