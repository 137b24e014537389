#pragma once

#include "SmartDialog.h"

// The unit settings dialog: on the first run (firstRun true) it welcomes the
// user and asks for host name, clinic name, date and time; later it is the
// setup form of host and clinic name.
class WelcomeDialog : public SmartDialog
{
    Q_OBJECT

public:
    explicit WelcomeDialog(bool firstRun);
};
