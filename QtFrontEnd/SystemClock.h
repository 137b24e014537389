#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QTime;

// Sets the system clock from the values a user typed into the clock fields
// (the clock dialog, the first-run welcome dialog): the Linux clock with
// "/bin/date", then both real-time clocks with "/sbin/hwclock". Typed values
// are checked before anything runs, and a tool that fails is reported.
// Everything that shows the time follows clockSet().
class SystemClock : public QObject
{
    Q_OBJECT

public:
    struct Result {
        bool ok = false;
        // The typed values were a valid date and time, so the tools ran (a
        // failed tool leaves ok false all the same).
        bool valid = false;
        // What went wrong, for the user; empty on success.
        QString error;
    };

    static SystemClock *instance();

    // year, day, hour and minute as typed; month 1 to 12. The hour may be
    // 12-hour ("1pm", "12am", any case) or 24-hour ("13").
    Result set(const QString &year, int month, const QString &day, const QString &hour, const QString &minute);

    // The hour of a typed text in 0..23, or nothing when it is not an hour.
    static std::optional<int> hourFromText(const QString &text);
    // The hour as the clock fields show it: "13", or "1pm" in 12-hour form.
    static QString hourText(const QTime &time, bool twelveHour);

Q_SIGNALS:
    // The clock was set (also when only a real-time clock failed).
    void clockSet();

private:
    SystemClock() = default;
};
