#pragma once

#include "SmartDialog.h"

class QTimer;
class StaticTextField;

// The unit's identity and versions, the probe's, the total and current run
// times (refreshed every second) and the state of the power-log dump, which
// runs once as the dialog opens.
class InfoDialog : public SmartDialog
{
    Q_OBJECT

public:
    InfoDialog();

    StaticTextField *totalRuntimeField() const { return m_totalRuntime; }
    StaticTextField *uptimeField() const { return m_uptime; }
    StaticTextField *ltcField() const { return m_ltc; }

    // "hh:mm:ss", hours at least two digits wide.
    static QString runTimeText(qint64 seconds);

    // Works on settings, not on an exam's picture, patient or files.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    void uptimeTick();

private:
    void dumpPowerLogs();

    StaticTextField *m_totalRuntime = nullptr;
    StaticTextField *m_uptime = nullptr;
    StaticTextField *m_ltc = nullptr;
    QTimer *m_timer = nullptr;
};
