/*
 * Edits a date bound to a setting and reads it back from either an ISO date or the shown text.
 * Only finished editing stores: dates set by setValue or RetrieveValue appear in the editor
 * without being written.
 */
#include "DateEditField.h"

#include "Settings.h"

#include <QDateEdit>
#include <QHBoxLayout>

DateEditField::DateEditField(Cfg_Settings::SettingId id, const QString &label, bool enabled)
    : DialogField(id, label), m_edit(new QDateEdit)
{
    m_edit->setObjectName(label);
    m_edit->setEnabled(enabled);
    m_edit->setStyleSheet(TextProperties(true, 0));
    m_edit->setDisplayFormat(QStringLiteral("MM/dd/yy"));
    m_edit->setDate(noDate());
    auto *box = new QHBoxLayout;
    box->addWidget(m_edit);
    setFieldLayout(box);
    connect(m_edit, &QDateEdit::editingFinished, this, &DialogField::StoreValue);
}

bool DateEditField::contains(QWidget *widget)
{
    return widget == m_edit;
}

bool DateEditField::setFocus()
{
    if (!m_edit->isEnabled())
        return false;
    m_edit->setFocus(Qt::TabFocusReason);
    return true;
}

QString DateEditField::value()
{
    return m_edit->text();
}

void DateEditField::setValue(const QString &value)
{
    m_edit->setDate(date(value));
}

void DateEditField::setEnabled(bool enabled)
{
    DialogField::setEnabled(enabled);
    m_edit->setEnabled(enabled);
}

QDate DateEditField::date(const QString &text)
{
    // Blanks count as slashes, so "7 4 26" and "7/4/26" give the same three parts.
    const QStringList parts = QString(text).replace(QLatin1Char(' '), QLatin1Char('/')).split(QLatin1Char('/'));
    if (parts.size() < 3)
        return QDate();
    const int month = parts.at(0).toInt();
    const int day = parts.at(1).toInt();
    int year = parts.at(2).toInt();
    // "07/04/49" becomes 2049 and "07/04/50" becomes 1950, while a year of 100 or more is taken as
    // written.
    if (year <= 49)
        year += 2000;
    else if (year <= 99)
        year += 1900;
    return QDate(year, month, day);
}

void DateEditField::RetrieveValue()
{
    if (settingId() == Cfg_Settings::INVALID)
        return;
    // The field stores the shown "MM/dd/yy" text, so read that form back as
    // well as an ISO date.
    const QVariant stored = Settings::value(settingId());
    QDate loaded = stored.toDate();
    if (!loaded.isValid())
        loaded = date(stored.toString());
    // QDateEdit ignores an invalid date, so a stored text that cannot be read leaves the date
    // shown before.
    m_edit->setDate(loaded);
}
