#include "ReportDialog.h"

#include "MessageDialog.h"
#include "Settings.h"

ReportDialog::ReportDialog(int idKey)
    : SmartDialog(QStringLiteral("Report"), DialogField::OPAQUE, true, false), m_idKey(idKey)
{
}

void ReportDialog::openForCurrentPatient(int index)
{
    const QString key = Settings::value(Cfg_Settings::PATIENT_KEY).toString();
    if (key.isEmpty()) {
        MessageDialog::createError(
            QStringLiteral("No Patient Selected, Please select a Patient"), QStringLiteral("ERROR!"));
        return;
    }
    (new ReportDialog(key.toInt()))->Install(index, true);
}
