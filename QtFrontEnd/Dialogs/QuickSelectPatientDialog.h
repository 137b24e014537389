#pragma once

#include "SmartDialog.h"

#include <QString>

class ButtonField;
class ComboBoxField;

// Moves or copies the one file shown in the image area into a patient's
// folder: the action names which ("Move File" moves, anything else copies)
// and labels the button that runs it. The file (or its copy) takes the
// chosen patient's details before it counts as that patient's; nothing at
// the destination is ever replaced.
class QuickSelectPatientDialog : public SmartDialog
{
    Q_OBJECT

public:
    // filePath: the device path of the shown file.
    QuickSelectPatientDialog(const QString &action, const QString &filePath);

    virtual bool install(int index, bool leaveFullscreen) { return Install(index, leaveFullscreen); }

    // The destination folder for the chosen patient (the patients' folder
    // itself when there is none to choose); kept as the patient path.
    QString getPatientPath();

    QString action() const { return m_action; }
    QString filePath() const { return m_filePath; }
    QString patientPath() const { return m_patientPath; }
    ComboBoxField *patientChooser() const { return m_patients; }
    ButtonField *createButton() const { return m_createButton; }
    ButtonField *actionButton() const { return m_actionButton; }

public Q_SLOTS:
    void moveCopyFile();
    // Leaves the review for the patient search, where a new patient is made.
    void createPatient();

private:
    bool isMove() const;

    QString m_patientPath;
    QString m_filePath;
    QString m_action;
    ButtonField *m_createButton = nullptr;
    ComboBoxField *m_patients = nullptr;
    ButtonField *m_actionButton = nullptr;
};
