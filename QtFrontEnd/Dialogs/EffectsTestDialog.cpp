#include "EffectsTestDialog.h"

EffectsTestDialog::EffectsTestDialog() : SmartDialog(QStringLiteral("GUI Effects"))
{
}
