#include "PresetsDialog.h"

#include "ComboBoxField.h"
#include "LeftRightComboBox.h"
#include "LineEditField.h"
#include "Settings.h"

#include <QLineEdit>

namespace {
using S = Cfg_Settings;
} // namespace

PresetsDialog::PresetsDialog() : SmartDialog(QStringLiteral("Users"), DialogField::OPAQUE, false, true)
{
    QStringList names;
    for (int user = 0; user < kUsers; ++user) {
        auto *field =
            new LineEditField(S::SettingId(S::PRESET_0 + user), QStringLiteral("Preset%1").arg(user + 1), true);
        // A name stored longer than the vet may type here (the control
        // manager keeps the names it is given) shows whole: cut to the
        // field's length, it would be stored cut as soon as the vet left
        // the field.
        const int stored = int(Settings::value(S::SettingId(S::PRESET_0 + user)).toString().size());
        field->lineEdit()->setMaxLength(qMax(kMaxNameLength, stored));
        // Connected after the field's own store, so it sees the stored text.
        connect(field->lineEdit(), &QLineEdit::editingFinished, this, [this, user] { editingFinished(user); });
        AddField(field, false, Qt::AlignLeft);
        m_names << field;
        names << field->value();
    }
    names << QStringLiteral("Last User");
    m_default = AddField(
        new ComboBoxField(S::INVALID, S::DEFAULT_USER, QStringLiteral("Default"), names, true), false, Qt::AlignLeft);
    if (!m_default)
        return;
    // Users may share a name: the field, which compares a choice by its text
    // with the text it stored last, would drop the choice of the second one.
    // The entry's position is the value; it is stored when it changes.
    LeftRightComboBox *combo = m_default->comboBox();
    disconnect(combo, &QComboBox::textActivated, m_default, &ComboBoxField::setValue);
    connect(combo, &QComboBox::activated, this, [](int index) {
        if (index >= 0)
            Settings::setValue(S::DEFAULT_USER, index, Ctl_MsgPayload::APPLY_NORMAL);
    });
}

void PresetsDialog::editingFinished(int index)
{
    LineEditField *field = m_names.value(index);
    if (!field)
        return;
    // A name of blanks would leave a blank key just as an empty one would.
    if (field->value().trimmed().isEmpty()) {
        field->setValue(QStringLiteral("User%1").arg(index + 1));
        field->StoreValue();
    }
    if (m_default)
        m_default->comboBox()->setItemText(index, field->value());
}
