#pragma once

#include "PatientQuery.h"
#include "SmartDialog.h"

#include <QString>

class TreeViewSystemField;

// Gives one patient the stored files that were saved without one: the
// unassigned folder as a checkable tree, and "Add Files", which rewrites the
// patient data inside the checked files and moves them into the patient's
// folder. A refusal leaves the dialog open with its check marks.
class AddToPatientDialog : public SmartDialog
{
    Q_OBJECT

public:
    // patientFolder: the receiving patient's device folder.
    AddToPatientDialog(const QString &patientFolder, const QString &patientName, const PatientQuery::Result &patient);

    virtual bool install(int index, bool leaveFullscreen);
    bool Install(int index, bool leaveFullscreen) override;
    using SmartDialog::Install;

    TreeViewSystemField *tree() const { return m_tree; }
    QString patientFolder() const { return m_patientFolder; }

    // The move's progress on the progress dialog that context guards (a
    // QPointer<ProcessingDialog>), with the screen kept repainting.
    static void addSelectedFilesProgress(int percent, void *context);
    // An error of a move: text, and on a line of its own the file or folder
    // it failed on (when known) as it lies below sourceRoot.
    static void showMoveError(const QString &text, const QString &sourceRoot, const QString &item);

    // A form of the patient search: it works on the patient it names,
    // by key, not on the exam.
    Closing closesWithExam() const override { return Closing::Stays; }

Q_SIGNALS:
    // The tree reads its folder again.
    void update();

public Q_SLOTS:
    void addSelectedFiles();

private:
    QString m_patientFolder;
    QString m_patientName;
    PatientQuery::Result m_patient;
    TreeViewSystemField *m_tree = nullptr;
    int m_openIndex = -1;
};
