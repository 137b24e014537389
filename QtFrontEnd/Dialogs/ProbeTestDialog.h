#pragma once

#include "SmartDialog.h"

// Reads and rewrites the record the connected probe carries.
// So far only the dialog itself.
class ProbeTestDialog : public SmartDialog
{
    Q_OBJECT

public:
    ProbeTestDialog();
};
