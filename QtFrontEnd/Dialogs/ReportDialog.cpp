#include "ReportDialog.h"

ReportDialog::ReportDialog(int) : SmartDialog(QStringLiteral("Report"), DialogField::OPAQUE, true, false)
{
}
