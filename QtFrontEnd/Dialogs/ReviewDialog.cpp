#include "ReviewDialog.h"

ReviewDialog::ReviewDialog(ExportOrReview mode)
    : SmartDialog(QStringLiteral("Review - Patient Search"), DialogField::OPAQUE, true, true), m_mode(mode)
{
}
