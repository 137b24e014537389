/*
 * Shows one patient's details greyed above a free text and offers to save an image. The
 * constructor switches two settings and the destructor switches them back, so the object's
 * lifetime is the span in which they hold. openForCurrentPatient takes the patient from the
 * settings and creates the report; saveClicked opens the save dialog and does not close the
 * report.
 */
#include "ReportDialog.h"

#include "MessageDialog.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "SignalSoftKey.h"
#include "TextEditField.h"

#include <QTextEdit>

namespace {
using S = Cfg_Settings;
} // namespace

ReportDialog::ReportDialog(int idKey) : BasePatientDialog(QStringLiteral("Report"), true, false, false), m_idKey(idKey)
{
    DisplayPatient(idKey);
    for (DialogField *field : patientFields()) {
        if (field)
            field->setEnabled(false);
    }
    m_report = AddField(new TextEditField, false);
    Settings::setValue(S::IS_OMX, false, Ctl_MsgPayload::APPLY_NORMAL);
    Settings::setValue(S::SAVED_AS_FULLSCREEN, true, Ctl_MsgPayload::APPLY_NORMAL);
    add(new SignalSoftKey(QStringLiteral("Save"), this, SLOT(saveClicked())));
}

ReportDialog::~ReportDialog()
{
    Settings::setValue(S::IS_OMX, true, Ctl_MsgPayload::APPLY_NORMAL);
    Settings::setValue(S::SAVED_AS_FULLSCREEN, false, Ctl_MsgPayload::APPLY_NORMAL);
}

bool ReportDialog::Install(int index, bool leaveFullscreen)
{
    if (!BasePatientDialog::Install(index, leaveFullscreen))
        return false;
    if (m_report)
        m_report->textEdit()->setFocus(Qt::OtherFocusReason);
    return true;
}

QString ReportDialog::droppedWork() const
{
    // Blanks and line breaks alone count as nothing to lose.
    if (!m_report || m_report->textEdit()->toPlainText().trimmed().isEmpty())
        return QString();
    return QStringLiteral("the report's text");
}

void ReportDialog::saveClicked()
{
    auto *opened = new SaveFileDialog(SaveFileDialog::SAVE_IMAGE);
    if (!opened->Install(-1, true))
        opened->deleteLater();
}

void ReportDialog::openForCurrentPatient(int index)
{
    const QString key = Settings::value(Cfg_Settings::PATIENT_KEY).toString();
    if (key.isEmpty()) {
        MessageDialog::createError(
            QStringLiteral("No Patient Selected, Please select a Patient"), QStringLiteral("ERROR!"));
        return;
    }
    auto *opened = new ReportDialog(key.toInt());
    // A report that was not installed must still be deleted: its destructor is what puts the two
    // settings back.
    if (!opened->Install(index, true))
        opened->deleteLater();
}
