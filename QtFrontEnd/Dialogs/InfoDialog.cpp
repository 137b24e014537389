/*
 * Shows the unit's and the probe's identification, two running times and the state of the power
 * logs. Most rows are bound to a setting when they are built; the two times are rewritten every
 * second by a timer. The power-log tool runs once, from the constructor, and its outcome and the
 * number of logs on disk share the LTC row.
 */
#include "InfoDialog.h"

#include "ButtonField.h"
#include "CommandRunner.h"
#include "CpfLog.h"
#include "Ctl_MgrIf.h"
#include "DeviceRoot.h"
#include "StaticTextField.h"
#include "StoredFiles.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QVariant>

#include <cmath>
#include <cstdio>

namespace {
using S = Cfg_Settings;

// The system's own records, in the internal storage.
QString systemFolder()
{
    // Failure logs are written here and counted from here, so both uses must name the same folder.
    return StoredFiles::rootDir() + QStringLiteral("/.local_system");
}

const QString kDumpTool = QStringLiteral("/usr/local/bin/ltcLogDump");
constexpr int kToolTimeoutMs = 30000;

QString twoDigits(qint64 value)
{
    // Pads to at least two digits and cuts nothing: 5 gives "05", 123 gives "123".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The seconds "/proc/uptime" gives, or false when it cannot be read.
bool readUptime(double &seconds)
{
    QFile file(DeviceRoot::path(QStringLiteral("/proc/uptime")));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The line holds two numbers separated by a space; the first is the time since start.
    const QByteArray first = file.readLine(64).trimmed().split(' ').value(0);
    bool ok = false;
    seconds = first.toDouble(&ok);
    return ok && std::isfinite(seconds) && seconds >= 0;
}

// The power logs kept so far, in any folder below the system folder, their
// names in any letter case.
int countPowerLogs()
{
    int count = 0;
    // A folder that does not exist yields no entries, so the count is then 0.
    QDirIterator it(DeviceRoot::path(systemFolder()), {QStringLiteral("ltc_*.log")},
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}
} // namespace

InfoDialog::InfoDialog() : SmartDialog(QStringLiteral("Info"), DialogField::OPAQUE, false, true)
{
    const auto row = [this](DialogField *field) { return AddField(field, false, Qt::AlignLeft); };
    row(new StaticTextField(QStringLiteral("S/N"), S::SERIAL_NUMBER));
    row(new StaticTextField(QStringLiteral("MFG"), S::MFG_NUMBER));
    row(new StaticTextField(QStringLiteral("FW Version"), S::FIRMWARE_VERSION));
    row(new StaticTextField(QStringLiteral("FPGA Build"), S::FPGA_BUILD));
    row(new StaticTextField(QStringLiteral("Lua Version"), S::LUA_SCRIPT_VERSION));
    m_totalRuntime =
        static_cast<StaticTextField *>(row(new StaticTextField(QStringLiteral("Total Runtime"), QStringLiteral(" "))));
    m_uptime = static_cast<StaticTextField *>(row(new StaticTextField(QStringLiteral("Uptime"), QStringLiteral(" "))));
    row(new StaticTextField(QStringLiteral("Probe Type"), S::PROBE_TYPE));
    row(new StaticTextField(QStringLiteral("Probe PCB"), S::PROBE_PCB));
    row(new StaticTextField(QStringLiteral("Probe S/N"), S::PROBE_SERIAL_NUMBER));
    row(new StaticTextField(QStringLiteral("Probe Lua"), S::LUA_PROBE_SCRIPT_VERSION));
    m_ltc = static_cast<StaticTextField *>(row(new StaticTextField(QStringLiteral("LTC"), QStringLiteral("OK"))));
    if (auto *close = static_cast<ButtonField *>(row(new ButtonField(QStringList{QStringLiteral("Close")}, false))))
        connect(close->buttons().constFirst(), &QPushButton::clicked, this, [this] { this->close(true); });

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &InfoDialog::uptimeTick);
    m_timer->start();
    // Fills both times now; the timer's first tick comes a second later.
    uptimeTick();

    // Has to follow the LTC row, whose text it changes.
    dumpPowerLogs();
}

// Hours are not carried into days: 93784 seconds give 26 hours, 3 minutes and 4 seconds,
// "26:03:04". Negative input counts as 0.
QString InfoDialog::runTimeText(qint64 seconds)
{
    seconds = std::max<qint64>(seconds, 0);
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 - hours * 60;
    return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':')
        + twoDigits(seconds - (seconds / 60) * 60);
}

void InfoDialog::uptimeTick()
{
    // The control manager's own count, not the cached value: it runs on.
    QVariant total;
    // If the call fails or the text is no number, the row keeps its last value.
    if (Ctl_MgrIf::Instance()->get(S::TOTAL_RUNTIME, total) == CPF_OK) {
        bool ok = false;
        const qint64 seconds = total.toString().toLongLong(&ok);
        if (ok && m_totalRuntime)
            m_totalRuntime->textLabel()->setText(runTimeText(seconds));
    }

    double uptime = 0;
    if (!readUptime(uptime)) {
        std::fputs("READ EXCEPTION!\n", stdout);
        std::fflush(stdout);
        return;
    }
    if (m_uptime)
        m_uptime->textLabel()->setText(runTimeText(qint64(std::floor(uptime))));
}

void InfoDialog::dumpPowerLogs()
{
    // The tool is the unit's own; a unit without it has nothing to dump.
    if (!CommandRunner::resolve(kDumpTool).isEmpty()) {
        const CommandResult dump = CommandRunner::run(kDumpTool, {}, kToolTimeoutMs);
        // A tool that could not be started does not count as a failed dump.
        if (dump.started && !dump.ok()) {
            if (m_ltc)
                m_ltc->textLabel()->setText(QStringLiteral("F"));
            // What the tool said is kept for service, one file per failure.
            const QString folder = systemFolder();
            MakeDir(QDir(folder));
            const QString name = QStringLiteral("%1/ltc_%2.log").arg(folder).arg(QDateTime::currentSecsSinceEpoch());
            // QSaveFile puts the file in place only on commit, so a failed write leaves no partial
            // log to be counted.
            QSaveFile log(DeviceRoot::path(name));
            if (!log.open(QIODevice::WriteOnly | QIODevice::Text)
                || log.write(dump.standardOutput) != dump.standardOutput.size() || !log.commit())
                CPF_LOG(ERROR, "InfoDialog") << "cannot keep the power-log dump's output in " << name;
        }
    }

    // Runs even without the tool and replaces "OK" or "F" when logs exist. A failure log just
    // saved matches the pattern too: with one older log the row reads "2 power logs", and "F"
    // remains only if none is found.
    if (const int logs = countPowerLogs(); logs != 0 && m_ltc)
        m_ltc->textLabel()->setText(QStringLiteral("%1 power logs").arg(logs));
}
