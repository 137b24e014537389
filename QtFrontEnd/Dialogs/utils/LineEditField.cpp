#include "LineEditField.h"

#include "Settings.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {
constexpr int kMaxLength = 64;
} // namespace

LineEditField::LineEditField(Cfg_Settings::SettingId id, const QString &label, bool enabled)
    : DialogField(id, label), m_edit(new QLineEdit)
{
    m_edit->setObjectName(label);
    m_edit->setEnabled(enabled);
    m_edit->setStyleSheet(TextProperties(true, 0));
    m_edit->setMaxLength(kMaxLength);
    auto *box = new QHBoxLayout;
    box->addWidget(m_edit);
    setFieldLayout(box);
    connect(m_edit, &QLineEdit::editingFinished, this, &DialogField::StoreValue);
}

LineEditField::LineEditField(const QString &label, const QString &text)
    : LineEditField(Cfg_Settings::INVALID, label, true)
{
    m_edit->setText(text);
}

bool LineEditField::contains(QWidget *widget)
{
    return widget == m_edit;
}

bool LineEditField::setFocus()
{
    if (!m_edit->isEnabled())
        return false;
    m_edit->setFocus(Qt::TabFocusReason);
    m_edit->end(false);
    m_edit->deselect();
    return true;
}

QString LineEditField::value()
{
    return m_edit->text();
}

void LineEditField::setValue(const QString &value)
{
    m_edit->setText(value);
}

void LineEditField::setEnabled(bool enabled)
{
    DialogField::setEnabled(enabled);
    m_edit->setEnabled(enabled);
}

void LineEditField::setInpFilterRex(const QString &pattern)
{
    m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), this));
}

void LineEditField::RetrieveValue()
{
    if (settingId() != Cfg_Settings::INVALID)
        m_edit->setText(Settings::value(settingId()).toString());
}
