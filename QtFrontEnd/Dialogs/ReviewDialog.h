#pragma once

#include "SmartDialog.h"

// The patient search in front of reviewing and exporting: the picked patient
// becomes the current one, then the review browser shows that patient's
// folder, or the export dialog opens.
class ReviewDialog : public SmartDialog
{
    Q_OBJECT

public:
    enum ExportOrReview { EXPORT = 0, REVIEW = 1 };

    explicit ReviewDialog(ExportOrReview mode);

    ExportOrReview mode() const { return m_mode; }

private:
    ExportOrReview m_mode;
};
