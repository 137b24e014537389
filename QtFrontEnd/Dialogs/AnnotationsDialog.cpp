/*
 * Builds a grid line by line: first the check boxes side by side, then one line for each text
 * position, running across the rows. The boxes are kept in a list whose order gives each one its
 * bit in the stored mask, both when loading and when saving.
 */
#include "AnnotationsDialog.h"

#include "CheckboxField.h"
#include "LineEditField.h"
#include "Settings.h"

#include <QCheckBox>

namespace {
using S = Cfg_Settings;

constexpr int kStoredTexts = 30;
// The mask is an int: rows past its bits cannot be stored.
constexpr int kMaskBits = 31;
} // namespace

AnnotationsDialog::AnnotationsDialog() : SmartDialog(QStringLiteral("Annotations"), DialogField::OPAQUE, false, true)
{
    const int rows = S::AnnotationRowCount();
    const int perRow = S::AnnotationsPerRow();
    const int mask = Settings::value(S::ANNOTATION_ROWS_ENABLED).toInt();

    for (int row = 0; row < rows; ++row) {
        auto *box = AddField(new CheckboxField(S::INVALID, QString()), row > 0, Qt::AlignLeft);
        if (!box)
            continue;
        // The range is tested before the shift, which would be undefined for a row past the int's
        // width. A mask of 5 checks rows 0 and 2.
        const bool enabled = row < kMaskBits && (mask & (1 << row));
        box->setValue(enabled ? QStringLiteral("true") : QStringLiteral("false"));
        // Connected once loaded: loading must store no half-built mask.
        connect(box->checkBox(), &QCheckBox::stateChanged, this, &AnnotationsDialog::rowCheck);
        m_rowBoxes << box;
    }

    for (int position = 0; position < perRow; ++position) {
        for (int row = 0; row < rows; ++row) {
            // Texts are stored row after row: with 5 per row, position 1 of row 2 is index 11.
            // This relies on the setting ids following ANNOTATION1 without gaps.
            const int index = row * perRow + position;
            if (index >= kStoredTexts)
                continue;
            AddField(new LineEditField(S::SettingId(S::ANNOTATION1 + index), QString(), true), row > 0, Qt::AlignLeft);
        }
    }
}

void AnnotationsDialog::rowCheck(int)
{
    // Rebuilt from all boxes instead of flipping one bit, so the sender does not matter.
    int mask = 0;
    for (int row = 0; row < m_rowBoxes.size() && row < kMaskBits; ++row) {
        if (m_rowBoxes.at(row)->ivalue())
            mask |= 1 << row;
    }
    Settings::setValue(S::ANNOTATION_ROWS_ENABLED, mask, Ctl_MsgPayload::APPLY_NORMAL);
}
