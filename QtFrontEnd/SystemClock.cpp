/*
 * Turns typed clock fields into numbers, checks them, and then runs the system tools that set the
 * clocks. The path through set() is strict: a bad field ends it before a tool runs, and a failed
 * "date" ends it before the real-time clocks are touched. Once the Linux clock has changed,
 * clockSet() is emitted even if a later step fails. The hour goes to "date" in 24-hour form, so a
 * typed "1pm" is sent as 13.
 */
#include "SystemClock.h"

#include "CommandRunner.h"
#include "CpfLog.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

namespace {
// The real-time clocks of the unit, written after the Linux clock.
const char *const kRealTimeClocks[] = {"/dev/rtc0", "/dev/rtc1"};

// Linux keeps no time before 1970.
constexpr int kFirstYear = 1970;

// Plain decimal digits only: no sign, no blanks inside, no other characters.
std::optional<int> number(const QString &text)
{
    // At most four digits, so toInt() cannot overflow; empty text does not match and gives
    // nothing.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch())
        return std::nullopt;
    return trimmed.toInt();
}

// For a result that is not ok(): the exit status is named only once a failed start and a timeout
// are ruled out.
QString describe(const CommandResult &result)
{
    if (!result.started)
        return QStringLiteral("could not be run");
    if (result.timedOut)
        return QStringLiteral("did not finish");
    return QStringLiteral("failed (exit status %1)").arg(result.exitCode);
}
} // namespace

SystemClock *SystemClock::instance()
{
    // Made on the first call and never deleted, so the pointer and connections to it last until
    // the program ends.
    static SystemClock *const clock = new SystemClock;
    return clock;
}

std::optional<int> SystemClock::hourFromText(const QString &text)
{
    QString rest = text.trimmed();
    // -1 marks a text without am or pm, read as a 24-hour value; otherwise this is what is added
    // to hours 1 to 11.
    int offset = -1;
    if (rest.contains(QLatin1String("am"), Qt::CaseInsensitive)) {
        rest.remove(QLatin1String("am"), Qt::CaseInsensitive);
        offset = 0;
    } else if (rest.contains(QLatin1String("pm"), Qt::CaseInsensitive)) {
        rest.remove(QLatin1String("pm"), Qt::CaseInsensitive);
        offset = 12;
    }
    const std::optional<int> n = number(rest);
    if (!n)
        return std::nullopt;
    if (offset < 0)
        return *n <= 23 ? n : std::nullopt;
    // With am or pm, 0 and 13 are no hours: "13pm" gives nothing, while "1pm" gives 1 + 12 = 13.
    if (*n < 1 || *n > 12)
        return std::nullopt;
    // 12am is midnight, 12pm noon.
    return *n == 12 ? offset : *n + offset;
}

QString SystemClock::hourText(const QTime &time, bool twelveHour)
{
    // The "ap" in the format makes "h" count from 1 to 12, so hour 0 shows as "12am", which
    // hourFromText() reads back as 0.
    return twelveHour ? time.toString(QStringLiteral("hap")) : QString::number(time.hour());
}

SystemClock::Result SystemClock::set(
    const QString &year, int month, const QString &day, const QString &hour, const QString &minute)
{
    Result result;
    const std::optional<int> y = number(year);
    const std::optional<int> d = number(day);
    const std::optional<int> h = hourFromText(hour);
    const std::optional<int> m = number(minute);
    // The empty checks must come first, as the later tests dereference. QDate also checks the
    // month and leap days: 2023-2-29 is refused.
    if (!y || !d || *y < kFirstYear || !QDate::isValid(*y, month, *d)) {
        result.error = QStringLiteral("Invalid date: %1-%2-%3").arg(year.trimmed()).arg(month).arg(day.trimmed());
        return result;
    }
    if (!h || !m || *m > 59) {
        result.error = QStringLiteral("Invalid time: %1:%2").arg(hour.trimmed(), minute.trimmed());
        return result;
    }

    result.valid = true;

    // The numbers as typed, without added leading zeros (2026.12.11-13:5).
    const QString when = QStringLiteral("%1.%2.%3-%4:%5")
                             .arg(year.trimmed())
                             .arg(month)
                             .arg(day.trimmed())
                             .arg(*h)
                             .arg(minute.trimmed());
    const CommandResult date = CommandRunner::run(QStringLiteral("/bin/date"), {QStringLiteral("-s"), when});
    if (!date.ok()) {
        CPF_LOG(ERROR, "SystemClock") << "/bin/date -s " << when << " " << describe(date) << ": "
                                      << date.standardError.trimmed();
        result.error = QStringLiteral("The date and time could not be set.");
        return result;
    }

    QStringList failed;
    for (const char *rtc : kRealTimeClocks) {
        // "-w" copies the Linux clock into the real-time clock, so this must follow "date". A
        // failure is noted and the loop goes on, so the other clock is still written.
        const CommandResult hwclock = CommandRunner::run(
            QStringLiteral("/sbin/hwclock"), {QStringLiteral("-f"), QLatin1String(rtc), QStringLiteral("-w")});
        if (!hwclock.ok()) {
            CPF_LOG(ERROR, "SystemClock")
                << "/sbin/hwclock -f " << rtc << " -w " << describe(hwclock) << ": " << hwclock.standardError.trimmed();
            failed << QLatin1String(rtc);
        }
    }
    Q_EMIT clockSet();
    if (!failed.isEmpty()) {
        result.error = QStringLiteral("The time was set, but the real-time clock (%1) could not be written; "
                                      "it will be lost at power-off.")
                           .arg(failed.join(QStringLiteral(", ")));
        return result;
    }
    result.ok = true;
    return result;
}
