#pragma once

#include "SmartDialog.h"

class ComboBoxField;
class LineEditField;

// The unit settings dialog: on the first run (firstRun true) it welcomes the
// user and asks for host name, clinic name, date and time; Done sets the
// clock and marks the unit as initialised, so that it does not come again.
// Later it is the setup form of host and clinic name. Host name, clinic name
// and time format are stored as they are edited.
class WelcomeDialog : public SmartDialog
{
    Q_OBJECT

public:
    explicit WelcomeDialog(bool firstRun);

    // Works on settings, not on an exam's picture, patient or files.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    void done();

private:
    LineEditField *m_year = nullptr;
    ComboBoxField *m_month = nullptr;
    LineEditField *m_day = nullptr;
    LineEditField *m_hour = nullptr;
    LineEditField *m_minute = nullptr;
    bool m_firstRun;
};
