#include "ComboBoxField.h"

#include "LeftRightComboBox.h"
#include "Settings.h"

#include <QHBoxLayout>

ComboBoxField::ComboBoxField(Cfg_Settings::SettingId textId, Cfg_Settings::SettingId indexId, const QString &label,
                             const QStringList &items, bool enabled)
    : DialogField(textId, label), m_combo(new LeftRightComboBox), m_indexId(indexId)
{
    m_combo->setStyleSheet(TextProperties(true, 0));
    m_combo->addItems(items);
    m_combo->setEnabled(enabled);
    auto *box = new QHBoxLayout;
    box->setSpacing(0);
    box->addWidget(m_combo);
    setFieldLayout(box);
    connect(m_combo, &QComboBox::textActivated, this, &ComboBoxField::setValue);
    connect(m_combo, &QComboBox::currentTextChanged, this, qOverload<QString>(&ComboBoxField::valueChanged));
    connect(m_combo, &QComboBox::currentIndexChanged, this, qOverload<int>(&ComboBoxField::valueChanged));
}

bool ComboBoxField::contains(QWidget *widget) { return widget == m_combo; }

bool ComboBoxField::setFocus()
{
    if (!m_combo->isEnabled())
        return false;
    m_combo->setFocus(Qt::TabFocusReason);
    return true;
}

QString ComboBoxField::value() { return m_combo->currentText(); }

void ComboBoxField::setEnabled(bool enabled)
{
    DialogField::setEnabled(enabled);
    m_combo->setEnabled(enabled);
}

void ComboBoxField::setValue(const QString &text)
{
    if (text != m_combo->currentText())
        m_combo->setCurrentIndex(m_combo->findText(text));
    if (text != m_lastStored) {
        m_lastStored = text;
        StoreValue();
    }
}

void ComboBoxField::RetrieveValue()
{
    if (m_indexId != Cfg_Settings::INVALID)
        m_combo->setCurrentIndex(Settings::value(m_indexId).toInt());
    else if (settingId() != Cfg_Settings::INVALID)
        m_combo->setCurrentIndex(m_combo->findText(Settings::value(settingId()).toString()));
    else
        m_combo->setCurrentIndex(0);
}

void ComboBoxField::StoreValue()
{
    Settings::setValue(settingId(), QVariant(value()), Ctl_MsgPayload::APPLY_NORMAL);
    Settings::setValue(m_indexId, QVariant(m_combo->currentIndex()), Ctl_MsgPayload::APPLY_NORMAL);
}
