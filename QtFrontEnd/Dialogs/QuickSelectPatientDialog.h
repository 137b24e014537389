#pragma once

#include "SmartDialog.h"

#include <QString>

// Moves or copies the one file shown in the image area into a patient's
// folder: the action names which ("Move File" moves, anything else copies)
// and labels the button that runs it.
class QuickSelectPatientDialog : public SmartDialog
{
    Q_OBJECT

public:
    QuickSelectPatientDialog(const QString &action, const QString &filePath);

    virtual bool install(int index, bool leaveFullscreen) { return Install(index, leaveFullscreen); }

    QString action() const { return m_action; }
    QString filePath() const { return m_filePath; }

private:
    QString m_action;
    QString m_filePath;
};
