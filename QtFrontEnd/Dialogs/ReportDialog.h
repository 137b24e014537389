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

private:
    int m_idKey;
};
