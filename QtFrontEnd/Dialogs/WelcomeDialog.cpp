#include "WelcomeDialog.h"

#include "ButtonField.h"
#include "ComboBoxField.h"
#include "EnumField.h"
#include "LeftRightComboBox.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "OemConfig.h"
#include "Settings.h"
#include "StaticTextField.h"
#include "SystemClock.h"

#include <QDateTime>
#include <QLocale>
#include <QPushButton>

namespace {
QStringList monthNames()
{
    QStringList names;
    for (int month = 1; month <= 12; ++month)
        names << QLocale::c().monthName(month, QLocale::LongFormat);
    return names;
}
} // namespace

WelcomeDialog::WelcomeDialog(bool firstRun)
    : SmartDialog(firstRun ? OemConfig::Instance()->getWelcomeTitle() : OemConfig::Instance()->getSetupTitle(),
        DialogField::OPAQUE, false, !firstRun),
      m_firstRun(firstRun)
{
    if (firstRun)
        AddField(new StaticTextField(title(),
            QStringLiteral("Please take a moment to initialize some\n"
                           "unit-specific settings.")));
    AddField(new LineEditField(Cfg_Settings::SAMBA_HOSTNAME, QStringLiteral("Hostname:"), true));
    AddField(new LineEditField(Cfg_Settings::CLINIC_NAME, QStringLiteral("Clinic Name:"), true));
    if (firstRun) {
        const QDateTime now = QDateTime::currentDateTime();
        m_year = AddField(new LineEditField(QStringLiteral("Year"), QString::number(now.date().year())));
        m_month = AddField(new ComboBoxField(
            Cfg_Settings::INVALID, Cfg_Settings::INVALID, QStringLiteral("Month"), monthNames(), true));
        if (m_month)
            m_month->setValue(QLocale::c().monthName(now.date().month(), QLocale::LongFormat));
        m_day = AddField(new LineEditField(QStringLiteral("Day"), QString::number(now.date().day())));
        // Always the 24-hour form here; 12-hour texts ("2pm") are understood
        // all the same.
        m_hour = AddField(new LineEditField(QStringLiteral("Hour"), QString::number(now.time().hour())));
        m_minute = AddField(new LineEditField(QStringLiteral("Min"), QString::number(now.time().minute())));
        AddField(new EnumField(
            Cfg_Settings::TIME_FORMAT, QStringLiteral("Display Format"), {QStringLiteral("12"), QStringLiteral("24")}));
    }
    if (auto *doneButton = AddField(new ButtonField({QStringLiteral("Done")}, false)))
        connect(doneButton->buttons().constFirst(), &QPushButton::clicked, this, &WelcomeDialog::done);
}

void WelcomeDialog::done()
{
    if (m_firstRun) {
        const int month = m_month->comboBox()->currentIndex() + 1;
        const SystemClock::Result result =
            SystemClock::instance()->set(m_year->value(), month, m_day->value(), m_hour->value(), m_minute->value());
        if (!result.valid) {
            // Nothing was set: the user corrects the fields and presses Done
            // again, and the unit stays uninitialised until then.
            MessageDialog::createError(result.error, QStringLiteral("ERROR!"));
            return;
        }
        // A clock tool that failed is reported, but the unit is set up all
        // the same: the clock dialog can set the time again at any time.
        if (!result.ok)
            MessageDialog::createError(result.error, QStringLiteral("ERROR!"));
        Settings::setValue(Cfg_Settings::SYSTEM_INITIALIZED, true);
    }
    deleteLater();
}
