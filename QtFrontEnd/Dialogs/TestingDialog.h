#pragma once

#include "SmartDialog.h"

// Service switches, test patients and updates of programs from a stick.
// So far only the dialog itself.
class TestingDialog : public SmartDialog
{
    Q_OBJECT

public:
    TestingDialog();
};
