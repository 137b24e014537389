#pragma once

#include "DialogField.h"

#include <QStringList>

class QButtonGroup;
class QRadioButton;

// An option field: one radio button per option; the checked option is stored
// on every change. (Only the radio form so far; the On/Off switch form and
// the live limits come with the choice fields.)
class EnumField : public DialogField
{
    Q_OBJECT

public:
    EnumField(Cfg_Settings::SettingId id, const QString &label, const QStringList &options);
    ~EnumField() override;

    bool contains(QWidget *widget) override;
    bool setFocus() override;
    QString value() override;
    void setEnabled(bool enabled) override;

    // The radio buttons; callers may rename, show and hide them (the drive
    // choice of the USB status code).
    QButtonGroup *buttonGroup() const { return m_group; }
    QStringList options() const { return m_options; }

Q_SIGNALS:
    void valueChanged(QString text);

public Q_SLOTS:
    void RetrieveValue() override;
    void setValue(const QString &text) override;
    void buttonToggled(bool checked);

private:
    QList<QRadioButton *> buttons() const;
    QRadioButton *firstSelectable() const;

    QButtonGroup *m_group;
    QStringList m_options;
};
