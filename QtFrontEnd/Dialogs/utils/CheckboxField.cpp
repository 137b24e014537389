/*
 * Ties a check box to a setting kept as the text "true" or "false". Each change of the box, by the
 * user or by a load, reaches buttonToggled, which stores the text and then passes the new state
 * on.
 */
#include "CheckboxField.h"

#include "Settings.h"

#include <QCheckBox>
#include <QHBoxLayout>

CheckboxField::CheckboxField(Cfg_Settings::SettingId id, const QString &label)
    : DialogField(id, label), m_box(new QCheckBox)
{
    m_box->setStyleSheet(TextProperties(true, 0));
    auto *box = new QHBoxLayout;
    box->setSpacing(0);
    box->addWidget(m_box);
    setFieldLayout(box);
    connect(m_box, &QCheckBox::toggled, this, &CheckboxField::buttonToggled);
}

bool CheckboxField::contains(QWidget *widget)
{
    return widget == m_box;
}

bool CheckboxField::setFocus()
{
    if (!m_box->isEnabled())
        return false;
    m_box->setFocus(Qt::TabFocusReason);
    return true;
}

QString CheckboxField::value()
{
    return m_box->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
}

// Overload resolution picks this version on a const field, the text version on a non-const one.
bool CheckboxField::value() const
{
    return m_box->isChecked();
}

bool CheckboxField::ivalue() const
{
    return m_box->isChecked();
}

void CheckboxField::setValue(const QString &value)
{
    m_box->setChecked(value.toLower().contains(u"true"));
    // A box already in the wanted state sends no toggled signal, so the store is made here too.
    StoreValue();
}

void CheckboxField::setEnabled(bool enabled)
{
    DialogField::setEnabled(enabled);
    m_box->setEnabled(enabled);
}

void CheckboxField::RetrieveValue()
{
    m_box->setChecked(Settings::value(settingId()).toString().toLower() == u"true");
}

void CheckboxField::buttonToggled(bool checked)
{
    StoreValue();
    Q_EMIT toggled(checked);
}
