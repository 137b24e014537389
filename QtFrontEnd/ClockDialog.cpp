/*
 * Fills a form from the current time and, on "Update", hands the fields to SystemClock, which
 * reports success or an error text. The month travels as a position in a fixed list of names, the
 * other parts as the values their fields return. The hour is written in 12- or 24-hour form after
 * the stored setting, which is read afresh each time an hour is shown.
 */
#include "ClockDialog.h"

#include "ButtonField.h"
#include "ComboBoxField.h"
#include "EnumField.h"
#include "LeftRightComboBox.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "Settings.h"
#include "SystemClock.h"

#include <QDateTime>
#include <QLocale>
#include <QPushButton>

namespace {
// The C locale gives English names whatever the unit's language. They run from January, so a list
// position plus one is the month number.
QStringList monthNames()
{
    QStringList names;
    for (int month = 1; month <= 12; ++month)
        names << QLocale::c().monthName(month, QLocale::LongFormat);
    return names;
}
} // namespace

ClockDialog::ClockDialog() : SmartDialog(QStringLiteral("Clock"), DialogField::OPAQUE, false, true)
{
    // Read once, so that all fields show the same moment even if midnight passes while they are
    // built.
    const QDateTime now = QDateTime::currentDateTime();
    m_year = AddField(new LineEditField(QStringLiteral("Year"), QString::number(now.date().year())));
    m_month = AddField(
        new ComboBoxField(Cfg_Settings::INVALID, Cfg_Settings::INVALID, QStringLiteral("Month"), monthNames(), true));
    // The name comes from the same locale as the list, or it would match no entry.
    if (m_month)
        m_month->setValue(QLocale::c().monthName(now.date().month(), QLocale::LongFormat));
    m_day = AddField(new LineEditField(QStringLiteral("Day"), QString::number(now.date().day())));
    m_hour = AddField(new LineEditField(QStringLiteral("Hour"), SystemClock::hourText(now.time(), twelveHour())));
    m_minute = AddField(new LineEditField(QStringLiteral("Min"), QString::number(now.time().minute())));
    AddField(new EnumField(
        Cfg_Settings::TIME_FORMAT, QStringLiteral("Display Format"), {QStringLiteral("12"), QStringLiteral("24")}));
    if (auto *updateButton = AddField(new ButtonField({QStringLiteral("Update")}, false)))
        connect(updateButton->buttons().constFirst(), &QPushButton::clicked, this, &ClockDialog::update);
}

bool ClockDialog::twelveHour()
{
    return Settings::value(Cfg_Settings::TIME_FORMAT).toString().contains(QLatin1String("12"));
}

void ClockDialog::update()
{
    // Positions count from 0: March is at position 2 and gives month 3.
    const int month = m_month->comboBox()->currentIndex() + 1;
    const SystemClock::Result result =
        SystemClock::instance()->set(m_year->value(), month, m_day->value(), m_hour->value(), m_minute->value());
    if (!result.ok)
        MessageDialog::createError(result.error, QStringLiteral("ERROR!"));
    // Runs after success and failure alike, so the hour shows the present time in the display
    // format now in force.
    m_hour->setValue(SystemClock::hourText(QTime::currentTime(), twelveHour()));
}
