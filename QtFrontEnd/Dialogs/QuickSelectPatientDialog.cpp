#include "QuickSelectPatientDialog.h"

QuickSelectPatientDialog::QuickSelectPatientDialog(const QString &action, const QString &filePath)
    : SmartDialog(QStringLiteral("Select Patient"), DialogField::OPAQUE, false, false),
      m_action(action),
      m_filePath(filePath)
{
}
