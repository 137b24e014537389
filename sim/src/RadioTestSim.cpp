/*
 * Installs shell stubs for the radio test tools under a device root and steers them through files
 * in one state folder. The SS1Tool and calibrator stubs print texts that the setters store there,
 * so an answer can change between runs. A test stub leaves its process id in test.pid and waits;
 * the clean-up stub, testRunning() and endTest() all find the test through that file. The call
 * queries read what StubTool recorded.
 */
#include "RadioTestSim.h"

#include "StubTool.h"

#include <QDir>
#include <QFile>

#include <csignal>

namespace sim {

const char *const RadioTestSim::kSS1Tool = "/usr/local/veltrin/bin/SS1Tool";
const char *const RadioTestSim::kRxTest = "/usr/local/bin/calibrator_rx_test.sh";
const char *const RadioTestSim::kTxTest = "/usr/local/bin/calibrator_tx_test.sh";
const char *const RadioTestSim::kCleanup = "/usr/local/bin/calibrator_cleanup.sh";
const char *const RadioTestSim::kCalibrator = "/usr/bin/calibrator";

namespace {
const char kState[] = "/var/lib/radio-standin";

// Makes a path one literal shell word. A single quote cannot be escaped inside single quotes, so
// it closes them, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
QByteArray shellQuote(const QString &text)
{
    QByteArray quoted = QFile::encodeName(text);
    quoted.replace('\'', "'\\''");
    return '\'' + quoted + '\'';
}

const QByteArray kDefaultPoll = "HCI command complete: opcode 0xfd13\n"
                                "  status: 0x00 (success)\n"
                                "  received packets: 1000, bit errors: 12, packet errors: 1\n";
const QByteArray kDefaultPollErrors = "SS1Tool: 1 command sent\n";
const QByteArray kDefaultStatistics = "Total Received Packets: 1000\n"
                                      "FCS Errors:             12\n"
                                      "MAC Mismatch:           0\n"
                                      "Good Packets:           988\n"
                                      "Average Data Rssi:      -48\n"
                                      "PER:                    1.2%\n";

// A test script: keeps its process id for the clean-up script, then waits.
// With timed, a positive whole fourth argument is the time-out in seconds
// (scaled by VELTRIN_RADIO_TIME_PERCENT), after which the script ends.
QByteArray testBody(const QByteArray &state, bool timed)
{
    // $$ is the script's own process id. It stays valid after exec, which replaces the program but
    // keeps the process, so test.pid names the waiting sleep.
    QByteArray body = "state=" + state + "\necho $$ > \"$state/test.pid\"\n";
    if (timed) {
        // An empty or non-numeric time-out becomes 0, which means waiting without one. Shell
        // arithmetic has whole numbers only, hence the detour over milliseconds: 3 seconds at 50
        // percent give 3 * 50 * 10 = 1500, and the script sleeps "1.500".
        body += "t=$4\n"
                "case \"$t\" in ''|*[!0-9]*) t=0 ;; esac\n"
                "if [ \"$t\" -gt 0 ]; then\n"
                "  ms=$((t * ${VELTRIN_RADIO_TIME_PERCENT:-100} * 10))\n"
                "  exec sleep \"$((ms / 1000)).$(printf %03d $((ms % 1000)))\"\n"
                "fi\n";
    }
    // exec: the process the front end kills is the waiting one itself.
    body += "exec sleep 86400\n";
    return body;
}

bool alive(const QString &pidText)
{
    bool ok = false;
    const int pid = pidText.trimmed().toInt(&ok);
    // Text that is no number, or not a positive one, counts as no process.
    if (!ok || pid <= 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) S ...": a zombie has ended.
    const QByteArray line = stat.readAll();
    // The name may itself contain ")", so the last one ends it. The state letter follows after one
    // space: in "123 (sleep) S" it is two places after the bracket.
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.size() > close + 2 && line.at(close + 2) != 'Z';
}

bool writeState(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}
} // namespace

RadioTestSim::RadioTestSim(const QString &root) : m_root(root)
{
}

bool RadioTestSim::install() const
{
    const QString state = m_root + QLatin1String(kState);
    if (!QDir().mkpath(state))
        return false;
    const QByteArray quotedState = shellQuote(state);
    // Answers already in the state folder are kept, so a setter may be called before install() and
    // a second install() does not undo it.
    if (!QFile::exists(state + QStringLiteral("/poll.out")) && !setPollAnswer(kDefaultPoll, kDefaultPollErrors))
        return false;
    if (!QFile::exists(state + QStringLiteral("/statistics")) && !setStatistics(kDefaultStatistics))
        return false;
    // Only this exact argument list gets an answer; other commands print nothing. The files are
    // read at each run, standard output and standard error separately.
    const QByteArray ss1 = "state=" + quotedState
        + "\nif [ \"$*\" = 'cmd 0x3f 0x113' ]; then\n"
          "  cat \"$state/poll.out\"\n"
          "  cat \"$state/poll.err\" >&2\n"
          "fi\n";
    // The kernel separates the arguments in cmdline with NUL bytes; tr turns them into spaces, so
    // the waiting test reads "sleep 86400 " and matches the pattern. test.pid is removed whether
    // or not a process was killed.
    const QByteArray cleanup = "state=" + quotedState
        + "\nif [ -f \"$state/test.pid\" ]; then\n"
          "  pid=$(cat \"$state/test.pid\")\n"
          // Only the waiting test script itself: the number may have been
          // given to another process since that script ended.
          "  case \"$(tr '\\000' ' ' < \"/proc/$pid/cmdline\" 2>/dev/null)\" in\n"
          "    'sleep '*) kill \"$pid\" 2>/dev/null ;;\n"
          "  esac\n"
          "  rm -f \"$state/test.pid\"\n"
          "fi\n";
    // Any other argument list is refused with exit status 1 and a message on standard error.
    const QByteArray calibrator = "state=" + quotedState
        + "\nif [ \"$*\" != 'wlan0 wl18xx_plt get_rx_stats' ]; then\n"
          "  echo 'calibrator: unknown command' >&2\n"
          "  exit 1\n"
          "fi\n"
          "cat \"$state/statistics\"\n";
    return StubTool::installScript(m_root, QLatin1String(kSS1Tool), ss1)
        && StubTool::installScript(m_root, QLatin1String(kRxTest), testBody(quotedState, false))
        && StubTool::installScript(m_root, QLatin1String(kTxTest), testBody(quotedState, true))
        && StubTool::installScript(m_root, QLatin1String(kCleanup), cleanup)
        && StubTool::installScript(m_root, QLatin1String(kCalibrator), calibrator);
}

bool RadioTestSim::setPollAnswer(const QByteArray &standardOutput, const QByteArray &standardError) const
{
    const QString state = m_root + QLatin1String(kState);
    return QDir().mkpath(state) && writeState(state + QStringLiteral("/poll.out"), standardOutput)
        && writeState(state + QStringLiteral("/poll.err"), standardError);
}

bool RadioTestSim::setStatistics(const QByteArray &text) const
{
    const QString state = m_root + QLatin1String(kState);
    return QDir().mkpath(state) && writeState(state + QStringLiteral("/statistics"), text);
}

QStringList RadioTestSim::hciCommands() const
{
    QStringList commands;
    // Each call is a copy, as the leading "cmd" is taken off: a call with "cmd", "0x3f", "0x113"
    // is listed as "0x3f 0x113". Calls without "cmd" are listed whole.
    for (QStringList call : StubTool::calls(m_root, QLatin1String(kSS1Tool))) {
        if (!call.isEmpty() && call.first() == QLatin1String("cmd"))
            call.removeFirst();
        commands << call.join(QLatin1Char(' '));
    }
    return commands;
}

QList<QStringList> RadioTestSim::rxTestCalls() const
{
    return StubTool::calls(m_root, QLatin1String(kRxTest));
}

QList<QStringList> RadioTestSim::txTestCalls() const
{
    return StubTool::calls(m_root, QLatin1String(kTxTest));
}

int RadioTestSim::cleanupCount() const
{
    return int(StubTool::calls(m_root, QLatin1String(kCleanup)).size());
}

int RadioTestSim::statisticsCount() const
{
    // Counts every recorded run of the calibrator stub, whatever its arguments were.
    return int(StubTool::calls(m_root, QLatin1String(kCalibrator)).size());
}

bool RadioTestSim::testRunning() const
{
    // A test that timed out or was killed leaves test.pid behind, so the file alone proves nothing
    // and the process is checked too.
    QFile pid(m_root + QLatin1String(kState) + QStringLiteral("/test.pid"));
    return pid.open(QIODevice::ReadOnly) && alive(QString::fromLatin1(pid.readAll()));
}

bool RadioTestSim::endTest() const
{
    QFile file(m_root + QLatin1String(kState) + QStringLiteral("/test.pid"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // alive() must come first: it rejects text that toInt() would turn into 0, and kill() with 0
    // would signal the caller's whole process group. test.pid stays until the clean-up script
    // removes it.
    const QString pid = QString::fromLatin1(file.readAll()).trimmed();
    // The script waits as "sleep" (it replaced itself): a normal end.
    return alive(pid) && ::kill(pid.toInt(), SIGTERM) == 0;
}

} // namespace sim
