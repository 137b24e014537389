#include "PresetsDialog.h"

PresetsDialog::PresetsDialog() : SmartDialog(QStringLiteral("Users"))
{
}
