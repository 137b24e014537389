/*
 * Makes one slider for each entry of a table that pairs a label with the setting it edits, so
 * another volume needs only another entry.
 */
#include "AudioOptionsDialog.h"

#include "SliderField.h"

namespace {
using S = Cfg_Settings;

struct VolumeRow {
    const char *label;
    S::SettingId id;
};

// The sliders are added in this order.
constexpr VolumeRow kRows[] = {
    {"Speaker Volume", S::SPEAKER_VOLUME},
    {"Key Click Volume", S::KEY_CLICK},
    {"System Sound Volume", S::SYSTEM_SOUNDS},
};
} // namespace

AudioOptionsDialog::AudioOptionsDialog()
    : SmartDialog(QStringLiteral("Audio Options"), DialogField::OPAQUE, false, true)
{
    for (const VolumeRow &row : kRows)
        AddField(new SliderField(row.id, QString::fromUtf8(row.label), QString()), false, Qt::AlignLeft);
}
