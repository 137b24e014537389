#pragma once

#include "PatientQuery.h"
#include "SmartDialog.h"

#include <QString>

class ButtonField;
class ComboBoxField;
class SoftKey;
class TreeViewSystemField;

// Shows two patients' folders side by side, each chosen by owner and
// patient, and moves checked stored files and folders from one patient to
// the other with their patient data rewritten first. Choosing an owner
// makes the folders of its patients; closing removes every patient folder
// left empty.
class PatientToPatientDialog : public SmartDialog
{
    Q_OBJECT

public:
    enum Direction { LeftToRight = 0, RightToLeft = 1 };
    enum Side { Left = 0, Right = 1 };

    PatientToPatientDialog();

    virtual bool install(int index, bool leaveFullscreen) { return Install(index, leaveFullscreen); }
    bool Install(int index, bool leaveFullscreen) override;
    using SmartDialog::Install;

    void moveSelectedFiles(Direction direction);
    // Lists owner's patients on side (each with its key, shown with what
    // tells it from another of its name), makes their folders and shows the
    // first named one.
    void refreshPatientsForOwner(const QString &owner, int side);
    // Shows the folder of the patient named name on side; a blank name
    // changes nothing.
    void updateRootPath(const QString &name, int side);
    // The destination patient's record by its key; false (with error set)
    // when there is no such patient of that name any more.
    bool fetchPatientAttributes(
        const QVariant &key, const QString &name, const QString &owner, QString &error, PatientQuery::Result &patient);
    // Removes every empty folder below the patients' folder, deepest first.
    void removeEmptyPatientDirs();
    void OnClose() override;

    QString rootPath(int side) const { return side == Left ? m_leftRoot : m_rightRoot; }
    ComboBoxField *ownerChooser(int side) const { return side == Left ? m_leftOwner : m_rightOwner; }
    ComboBoxField *patientChooser(int side) const { return side == Left ? m_leftPatient : m_rightPatient; }
    TreeViewSystemField *tree(int side) const { return side == Left ? m_leftTree : m_rightTree; }
    ButtonField *moveButtons() const { return m_moveButtons; }

    // A form of the patient search: it works on the patient it names,
    // by key, not on the exam.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    // The direction comes from the button or soft key that was pressed.
    void moveSelectedFiles();
    void handleOwnerChanged(const QString &owner);
    // The side's patient chooser moved to index: its patient's folder shows.
    void patientChosen(int index);

private:
    // The width of either side: its tree's, and its choosers' with their
    // captions.
    static int sideWidth();
    ComboBoxField *makeChooser(const QString &label, const QStringList &items, int row, int column);
    TreeViewSystemField *makeTree(const QString &root, int column);

    QString m_patientsRoot;
    QString m_leftRoot;
    QString m_rightRoot;
    ComboBoxField *m_leftOwner = nullptr;
    ComboBoxField *m_rightOwner = nullptr;
    ComboBoxField *m_leftPatient = nullptr;
    ComboBoxField *m_rightPatient = nullptr;
    TreeViewSystemField *m_leftTree = nullptr;
    TreeViewSystemField *m_rightTree = nullptr;
    ButtonField *m_moveButtons = nullptr;
    SoftKey *m_moveRightKey = nullptr;
    SoftKey *m_moveLeftKey = nullptr;
    int m_openIndex = -1;
};
