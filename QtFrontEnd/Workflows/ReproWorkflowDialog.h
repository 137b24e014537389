#pragma once

#include "SmartDialog.h"

#include <QHash>
#include <QPair>
#include <QString>

class LineEditField;

// The entry dialog of the reproduction workflow, one animal at a time: the
// scan session, the animal's id (typed or from an RFID tag) and, when second
// tags are on, a second tag. Accepting makes the animal current and counts
// it; an id is taken once per session while the system runs. Its "Setup" key
// opens the class names and the image-or-clip choice.
class ReproWorkflowDialog : public SmartDialog
{
    Q_OBJECT

public:
    ReproWorkflowDialog();

    bool Install(const int &index);
    using SmartDialog::Install;
    void setFocus() override;
    bool tryToClose() override;

    // It marks with the caliper key itself.
    bool takesCaliperKey() const override { return true; }

    // Every (animal id, session) accepted since the system started. Keyed on
    // the pair: id 12 in session "3X" is not id 123 in session "X".
    static QHash<QPair<QString, QString>, bool> usedPatientIDs;

    LineEditField *sessionField() const { return m_session; }
    LineEditField *animalField() const { return m_animal; }
    LineEditField *secondTagField() const { return m_secondTag; }

    // The road by which the exam changes: it stays while the exam it
    // starts or ends gives way.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    void accepted();
    // A tag read while the dialog is open becomes the animal's ID; one that
    // replaces another animal's ID empties the second tag typed for that
    // animal.
    void newRfidTag(QString tag);
    void showSetupDialog(int index);

private:
    void back();

    LineEditField *m_session = nullptr;
    LineEditField *m_animal = nullptr;
    LineEditField *m_secondTag = nullptr;
};
