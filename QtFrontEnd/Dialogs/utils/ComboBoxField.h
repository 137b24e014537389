#pragma once

#include "DialogField.h"

#include <QStringList>

class LeftRightComboBox;

// A choice out of a list in a combo box stepped with Left and Right. Bound
// fields store the chosen text and, with a second setting, its index.
// (Only what the dialogs of the screen frame use so far.)
class ComboBoxField : public DialogField
{
    Q_OBJECT

public:
    ComboBoxField(Cfg_Settings::SettingId textId, Cfg_Settings::SettingId indexId, const QString &label,
                  const QStringList &items, bool enabled);

    bool contains(QWidget *widget) override;
    bool setFocus() override;
    QString value() override;
    void setEnabled(bool enabled) override;

    LeftRightComboBox *comboBox() const { return m_combo; }

Q_SIGNALS:
    void valueChanged(QString text);
    void valueChanged(int index);

public Q_SLOTS:
    void setValue(const QString &text) override;
    void RetrieveValue() override;
    void StoreValue() override;

private:
    LeftRightComboBox *m_combo;
    QString m_lastStored;
    Cfg_Settings::SettingId m_indexId;
};
