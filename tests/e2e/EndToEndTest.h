#pragma once

// The base of every end-to-end test program: the front end on its unit,
// which the program makes to its needs (most in initTestCase), and the ways
// a test drives it and reads what reached the control manager.

#include "FrontEndOnUnit.h"
#include "RequestText.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace e2e {

class EndToEndTest : public QObject
{
    Q_OBJECT

protected Q_SLOTS:
    // After a test function that failed: the end of what the front end
    // printed, which tells what it did.
    void cleanup()
    {
        if (QTest::currentTestFailed() && m_run)
            qWarning().noquote() << "The front end's last output:\n" << m_run->frontEnd.output().right(4000);
    }

protected:
    std::unique_ptr<FrontEndOnUnit> m_run;

    sim::ControlManagerSim &cm() { return m_run->unit.controlManager(); }
    const sim::ControlManagerSim &cm() const { return m_run->unit.controlManager(); }

    // FrontEndOnUnit's keys: a key handled and what it set off arrived;
    // several keys; letters.
    bool press(int key, int times = 1) { return m_run->press(key, times); }
    bool pressAll(std::initializer_list<int> keys) { return m_run->pressAll(keys); }
    bool type(const QByteArray &letters) { return m_run->type(letters); }

    // The requests of the kinds given that the control manager received
    // since its last clear, as log lines (requestLog): setting writes only
    // of the settings logsSetting takes, when given.
    QStringList requests(const QList<int> &kinds, const std::function<bool(int settingId)> &logsSetting = {}) const
    {
        return requestLog(cm().received(), kinds, logsSetting);
    }

    // How long after since the first request of kind that match takes
    // reached the control manager, in milliseconds; -1 when none has. The
    // stand-in marks each request as it comes in, so a test that takes since
    // before the keys that set a delay of the front end off measures that
    // delay whole, however late the test itself gets round to looking.
    qint64 arrivedAfterMs(std::chrono::steady_clock::time_point since, int kind,
        const std::function<bool(const Ctl_Msg &)> &match = {}) const
    {
        const QList<Ctl_Msg> received = cm().received();
        const QList<std::chrono::steady_clock::time_point> arrivals = cm().arrivals();
        for (qsizetype i = 0; i < received.size() && i < arrivals.size(); ++i) {
            if (received.at(i).type == kind && (!match || match(received.at(i))))
                return std::chrono::duration_cast<std::chrono::milliseconds>(arrivals.at(i) - since).count();
        }
        return -1;
    }
};

} // namespace e2e
