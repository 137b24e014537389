#include "ImageVideoOptionsDialog.h"

#include "Cpf_Trace.h"
#include "EnumField.h"
#include "Settings.h"

namespace {
using S = Cfg_Settings;

// The longest split a recording may have.
constexpr int kMaxSplitSeconds = 1800;

const QString kMp4 = QStringLiteral("MP4");

// The split choices: each minute value up to the longest split, then "off".
QStringList splitOptions()
{
    QStringList options;
    for (const QString &minutes :
        {QStringLiteral("5 min"), QStringLiteral("10 min"), QStringLiteral("15 min"), QStringLiteral("30 min")}) {
        if (minutes.section(QLatin1Char(' '), 0, 0).toInt() * 60 <= kMaxSplitSeconds)
            options << minutes;
    }
    options << QStringLiteral("off");
    return options;
}
} // namespace

ImageVideoOptionsDialog::ImageVideoOptionsDialog()
    : SmartDialog(QStringLiteral("Image/Video Options"), DialogField::OPAQUE, false, true),
      m_lengths{QStringLiteral("2 sec"), QStringLiteral("4 sec"), QStringLiteral("8 sec"), QStringLiteral("Start/Stop")}
{
    Settings::monitor(S::RECORDING_SPLIT, this, SLOT(splitChanged(QString)), true);

    auto *length = AddField(
        new EnumField(S::RECORDING_LENGTH, QStringLiteral("Saved Loop Length"), m_lengths), false, Qt::AlignLeft);
    m_split = AddField(
        new EnumField(S::RECORDING_SPLIT, QStringLiteral("Split Loop After"), splitOptions()), false, Qt::AlignLeft);
    // Connected once both rows are there: loading the length row must not
    // reach a split row that does not exist yet.
    if (length) {
        connect(length, &EnumField::valueChanged, this, &ImageVideoOptionsDialog::recLenChanged);
        recLenChanged(length->value());
    }

    AddField(new EnumField(S::QUICK_STORE, QStringLiteral("Quick Store"), DialogField::offOn()), false, Qt::AlignLeft);
    AddField(new EnumField(S::IMAGE_FORMAT, QStringLiteral("Image Format"),
                 {QStringLiteral("JPEG"), QStringLiteral("Bitmap (no metadata)")}),
        false, Qt::AlignLeft);
    AddField(new EnumField(S::VIDEO_FORMAT, QStringLiteral("Video Format"), {kMp4, QStringLiteral("AVI")}), false,
        Qt::AlignLeft);
    // Registered after the format row and run at once, so that the format
    // rule has the last word when the dialog opens.
    Settings::monitor(S::VIDEO_FORMAT, this, SLOT(formatSplitHidden(QString)), true);
    AddField(new EnumField(S::EXPORT_FORMAT, QStringLiteral("Export Format"),
                 {QStringLiteral("Standard"), QStringLiteral("DICOM")}),
        false, Qt::AlignLeft);
}

void ImageVideoOptionsDialog::recLenChanged(QString length)
{
    if (m_split)
        m_split->setEnabled(length == m_lengths.last());
}

void ImageVideoOptionsDialog::formatSplitHidden(QString format)
{
    // The unit's file, not the cache: the cache holds the "off" written
    // here while MP4 was chosen, the file the split the user chose.
    m_lastSplit = Cfg_Settings::value(S::RECORDING_SPLIT).toString();
    const bool mp4 = format == kMp4;
    const QString split = mp4 ? QStringLiteral("off") : m_lastSplit;
    Settings::setValue(S::RECORDING_SPLIT, split, Ctl_MsgPayload::APPLY_NORMAL);
    if (!m_split)
        return;
    // The row shows what is now stored (a choice row does not follow the
    // setting by itself).
    m_split->setValue(split);
    m_split->setEnabled(!mp4);
}

void ImageVideoOptionsDialog::splitChanged(QString split)
{
    m_lastSplit = split;
    cpf_trace(0, "TRACE: Split = %s\n", split.toUtf8().constData());
}
