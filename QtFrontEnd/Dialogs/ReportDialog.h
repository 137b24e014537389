#pragma once

#include "SmartDialog.h"

// The patient report: one patient's details, read-only, with a free text
// that is kept as a picture of the screen.
class ReportDialog : public SmartDialog
{
    Q_OBJECT

public:
    explicit ReportDialog(int idKey);

    int idKey() const { return m_idKey; }

    // The current patient's report, opened from key index; without a current
    // patient an error says so.
    static void openForCurrentPatient(int index);

private:
    int m_idKey;
};
