#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace sim {

// The radio test tools of the unit under a device root, as recording stubs:
// - the Bluetooth stack's command tool "SS1Tool", one run per HCI command;
//   the receive poll ("cmd 0x3f 0x113") answers with scripted text on both
//   output streams;
// - the WiFi calibrator's receive and transmit test scripts, which run until
//   the clean-up script ends them, or, given a time-out (their fourth
//   argument, in seconds), end by themselves after it;
// - the clean-up script, and the "calibrator" that prints receive
//   statistics.
// VELTRIN_RADIO_TIME_PERCENT shortens the scripts' time-outs as it does the
// dialogs' pauses.
class RadioTestSim
{
public:
    explicit RadioTestSim(const QString &root);

    bool install() const;
    // What the receive poll prints on standard output and standard error.
    bool setPollAnswer(const QByteArray &standardOutput, const QByteArray &standardError) const;
    // What the calibrator's statistics command prints.
    bool setStatistics(const QByteArray &text) const;

    // The argument lists of the command tool's runs so far, without the
    // leading "cmd", each joined with blanks.
    QStringList hciCommands() const;
    QList<QStringList> rxTestCalls() const;
    QList<QStringList> txTestCalls() const;
    int cleanupCount() const;
    int statisticsCount() const;
    // Whether a test script is running now.
    bool testRunning() const;
    // The running test script ends by itself (its time is up); false when
    // none runs.
    bool endTest() const;

    static const char *const kSS1Tool;
    static const char *const kRxTest;
    static const char *const kTxTest;
    static const char *const kCleanup;
    static const char *const kCalibrator;

private:
    QString m_root;
};

} // namespace sim
