#include "ReportDialog.h"

ReportDialog::ReportDialog(int idKey)
    : SmartDialog(QStringLiteral("Report"), DialogField::OPAQUE, true, false), m_idKey(idKey)
{
}
