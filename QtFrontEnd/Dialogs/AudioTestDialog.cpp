#include "AudioTestDialog.h"

AudioTestDialog::AudioTestDialog() : SmartDialog(QStringLiteral("Audio Testing"))
{
}
