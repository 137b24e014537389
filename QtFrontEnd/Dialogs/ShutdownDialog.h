#pragma once

#include "SmartDialog.h"

class QTimer;
class StaticTextField;

// The power-off countdown: once a second, then "/sbin/shutdown -h -P now".
// The cancellable form counts 10 seconds aloud and offers "Cancel"; the other
// (an empty battery) powers off after 5 seconds. Only one runs at a time.
class ShutdownDialog : public SmartDialog
{
    Q_OBJECT

public:
    // Opens the countdown unless one is already running.
    static void draw(char const *text, bool cancellable);
    // The running countdown, or null.
    static ShutdownDialog *running() { return s_open; }

    ShutdownDialog(QString const &text, bool cancellable);
    ~ShutdownDialog() override;

    int count() const { return m_count; }
    bool isCancellable() const { return m_cancellable; }
    StaticTextField *textField() const { return m_text; }

    // Works on settings, not on an exam's picture, patient or files.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    void updateCountDown();

private:
    static ShutdownDialog *s_open;

    StaticTextField *m_text;
    int m_count;
    bool m_cancellable;
    QTimer *m_timer;
};
