/*
 * Binds one slider to each of eight settings by counting up from TGC1, so their ids must stay
 * consecutive: i = 8 gives TGC1 + 7.
 */
#include "TGCDialog.h"

#include "SliderField.h"

namespace {
constexpr int kTgcPoints = 8;
}

TGCDialog::TGCDialog() : SmartDialog(QStringLiteral("TGC Settings"), DialogField::TRANSLUCENT, false, true)
{
    for (int i = 1; i <= kTgcPoints; ++i) {
        const auto id = static_cast<Cfg_Settings::SettingId>(Cfg_Settings::TGC1 + i - 1);
        AddField(new SliderField(id, QStringLiteral("TGC %1").arg(i), QStringLiteral("dB")));
    }
}
