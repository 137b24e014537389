#include "EnumField.h"

#include "Settings.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>

EnumField::EnumField(Cfg_Settings::SettingId id, const QString &label, const QStringList &options)
    : DialogField(id, label), m_group(new QButtonGroup), m_options(options)
{
    bool enabled = true;
    if (id != Cfg_Settings::INVALID) {
        enabled = Settings::limits(id).enabled();
        setVisible(enabled);
    }
    auto *box = new QHBoxLayout;
    box->setSpacing(0);
    for (int i = 0; i < options.size(); ++i) {
        auto *button = new QRadioButton(options.at(i));
        button->setStyleSheet(TextProperties(false, 0));
        button->setEnabled(enabled);
        connect(button, &QRadioButton::toggled, this, &EnumField::buttonToggled);
        m_group->addButton(button, i);
        box->addWidget(button);
    }
    setFieldLayout(box);
}

EnumField::~EnumField() { delete m_group; }

QList<QRadioButton *> EnumField::buttons() const
{
    QList<QRadioButton *> all;
    for (QAbstractButton *button : m_group->buttons())
        all.append(static_cast<QRadioButton *>(button));
    return all;
}

QRadioButton *EnumField::firstSelectable() const
{
    for (QRadioButton *button : buttons()) {
        if (button->isEnabled() && !button->isHidden())
            return button;
    }
    return nullptr;
}

bool EnumField::contains(QWidget *widget)
{
    auto *radio = qobject_cast<QRadioButton *>(widget);
    return radio && buttons().contains(radio);
}

bool EnumField::setFocus()
{
    QRadioButton *first = firstSelectable();
    if (!first)
        return false;
    auto *checked = static_cast<QRadioButton *>(m_group->checkedButton());
    if (!checked || !checked->isEnabled() || checked->isHidden()) {
        first->setChecked(true);
        checked = first;
    }
    checked->setFocus(Qt::TabFocusReason);
    return true;
}

QString EnumField::value()
{
    QAbstractButton *checked = m_group->checkedButton();
    return checked ? checked->text() : QString();
}

void EnumField::setEnabled(bool enabled)
{
    DialogField::setEnabled(enabled);
    for (QRadioButton *button : buttons())
        button->setEnabled(enabled);
}

void EnumField::setValue(const QString &text)
{
    QRadioButton *match = nullptr;
    for (QRadioButton *button : buttons()) {
        if (button->text() == text)
            match = button;
    }
    if (match && text != value())
        match->setChecked(true);
}

void EnumField::RetrieveValue()
{
    const QString text = Settings::value(settingId()).toString();
    for (QRadioButton *button : buttons()) {
        if (button->text() == text)
            button->setChecked(true);
    }
    auto *checked = static_cast<QRadioButton *>(m_group->checkedButton());
    if (!checked || !checked->isEnabled() || checked->isHidden()) {
        if (QRadioButton *first = firstSelectable())
            first->setChecked(true);
    }
}

void EnumField::buttonToggled(bool checked)
{
    auto *button = qobject_cast<QRadioButton *>(sender());
    if (!checked || !button)
        return;
    StoreValue();
    Q_EMIT valueChanged(button->text());
}
