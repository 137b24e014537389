#pragma once

#include "BasePatientDialog.h"

class TextEditField;

// The patient report: one patient's form, greyed, with a free text below it;
// Save keeps the screen as a still image. While the report is open the
// control manager is told to store whole screens rather than the image
// area.
class ReportDialog : public BasePatientDialog
{
    Q_OBJECT

public:
    explicit ReportDialog(int idKey);
    ~ReportDialog() override;

    int idKey() const { return m_idKey; }
    TextEditField *reportField() const { return m_report; }

    // The report text is the only field the user edits: it takes the focus.
    bool Install(int index, bool leaveFullscreen) override;
    using BasePatientDialog::Install;

    // The report is one patient's, of the exam it was opened in: it goes
    // with that exam (by default), and its typed text is lost then.
    QString droppedWork() const override;

    // The current patient's report, opened from key index; without a current
    // patient an error says so.
    static void openForCurrentPatient(int index);

public Q_SLOTS:
    // Opens the save dialog for a still image.
    void saveClicked();

private:
    int m_idKey;
    TextEditField *m_report = nullptr;
};
