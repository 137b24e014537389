#pragma once

#include "SmartDialog.h"

// The report of one patient.
class ReportDialog : public SmartDialog
{
    Q_OBJECT

public:
    explicit ReportDialog(int idKey);
};
