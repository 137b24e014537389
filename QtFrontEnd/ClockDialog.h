#pragma once

#include "SmartDialog.h"

class ComboBoxField;
class LineEditField;

// The dialog "Clock": date and time fields filled from the current time, the
// 12/24-hour display choice, and "Update", which sets the system clock and
// both real-time clocks from the fields.
class ClockDialog : public SmartDialog
{
    Q_OBJECT

public:
    ClockDialog();

    // Works on settings, not on an exam's picture, patient or files.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    void update();

private:
    static bool twelveHour();

    LineEditField *m_year;
    ComboBoxField *m_month;
    LineEditField *m_day;
    LineEditField *m_hour;
    LineEditField *m_minute;
};
