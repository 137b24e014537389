#pragma once

#include "DialogField.h"

class QCheckBox;

// A check box storing "true" or "false" each time it is toggled.
class CheckboxField : public DialogField
{
    Q_OBJECT

public:
    CheckboxField(Cfg_Settings::SettingId id, const QString &label);

    bool contains(QWidget *widget) override;
    bool setFocus() override;
    QString value() override;
    bool value() const;
    // Checks the box when value contains "true" (any case), and stores.
    void setValue(const QString &value) override;
    void setEnabled(bool enabled) override;

    bool ivalue() const;
    QCheckBox *checkBox() const { return m_box; }

Q_SIGNALS:
    void toggled(bool checked);

public Q_SLOTS:
    void RetrieveValue() override;
    void buttonToggled(bool checked);

private:
    QCheckBox *m_box;
};
