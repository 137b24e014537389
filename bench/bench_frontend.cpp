// The built QtFrontEnd as a whole, against the stand-ins of sim/ in this
// process: how long a power-on takes from the process's start until START is
// answered, how much memory the process holds once its screen is built
// (against an empty Qt Widgets application on the same platform,
// bench_empty_window, in the same run), and
// how long a key code takes from the hardware monitor's port 5678 to the
// setting written at the control manager, and the home menu's "Freq" key from
// port 5678 to its request on the wire against a bare loopback round trip,
// and the private memory a long run of keys leaves behind (a leak check),
// with the stored-file road in the run: saves, clips, exports to a stand-in
// stick, backups, moves to a patient and renames.
//
// It binds the device's fixed ports (35815 and 5678): run it alone.
// VELTRIN_BENCH_FRONTEND=<path> measures another build of QtFrontEnd, so
// that two builds are compared in one run. VELTRIN_BENCH_ROAD_TRACE=1 tells
// of each errand of the stored-file road that failed (its screen as
// road_<errand>_<turn>.png in the temporary folder).
#include "Cpf_IpcMbox.h"
#include "Ctl_Msg.h"
#include "FrontEndOnUnit.h"
#include "HardwareMonitorSim.h"
#include "PartitionSim.h"
#include "PatientDatabase.h"
#include "PatientInsert.h"
#include "PatientQuery.h"
#include "ShellTools.h"
#include "UsbStickSim.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <iterator>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using namespace e2e;

constexpr int kGainPlus = Qt::Key_PageUp;
constexpr int kGainMinus = Qt::Key_PageDown;
constexpr int kFreq = Qt::Key_F4; // the one-row home menu's frequency key

// A process's resident memory in KiB.
long residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The front end's process on a unit: the build beside this benchmark, or the
// one VELTRIN_BENCH_FRONTEND names.
struct BenchRun : FrontEndOnUnit {
    BenchRun()
    {
        const QString other = qEnvironmentVariable("VELTRIN_BENCH_FRONTEND");
        if (!other.isEmpty())
            frontEnd.setProgram(other);
    }
    ~BenchRun()
    {
        if (frontEnd.running())
            end();
    }

    long residentKiB() const { return ::residentKiB(frontEnd.pid()); }

    // The stand-ins with an image area, then the front end up to START;
    // false, with the benchmark skipped and told why, when either fails.
    bool startOnImageArea(benchmark::State &state)
    {
        if (!startUnit()) {
            state.SkipWithError("the stand-ins did not start");
            return false;
        }
        unit.seedImageArea();
        if (!start(FrontEndOnUnit::Started)) {
            state.SkipWithError(why());
            return false;
        }
        return true;
    }
};

// The resident memory of the yardstick, an empty Qt Widgets application on
// the same platform and device root, once its window is shown and the same
// settling time has passed; -1 when it did not show its window.
long emptyWindowResidentKiB()
{
    QProcess empty;
    empty.setProcessChannelMode(QProcess::MergedChannels);
    empty.start(QStringLiteral(EMPTY_WINDOW_PATH), QStringList());
    const QDeadlineTimer deadline(20000);
    QByteArray output;
    while (!output.contains("shown") && !deadline.hasExpired() && empty.state() != QProcess::NotRunning) {
        empty.waitForReadyRead(50);
        output += empty.readAll();
    }
    long kib = -1;
    if (output.contains("shown")) {
        QThread::msleep(300);
        kib = residentKiB(empty.processId());
    }
    empty.kill();
    empty.waitForFinished(5000);
    return kib;
}

// The front end's resident memory after START, and the yardstick's in the
// same run: goal at most 1.5 times the yardstick's.
void BM_StartUpToStartAnswered(benchmark::State &state)
{
    double rss = 0;
    double emptyRss = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchRun run;
        if (!run.startUnit()) {
            state.SkipWithError("the stand-ins did not start");
            return;
        }
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        const bool started = run.start(FrontEndOnUnit::Started);
        const double seconds = clock.nsecsElapsed() / 1e9;
        state.PauseTiming();
        if (!started) {
            state.SkipWithError(run.why());
            return;
        }
        state.SetIterationTime(seconds);
        // Let the first paint and the delayed start-up timers settle.
        QThread::msleep(300);
        rss += run.residentKiB();
        const long empty = emptyWindowResidentKiB();
        if (empty < 0) {
            state.SkipWithError("the empty window did not show");
            return;
        }
        emptyRss += empty;
        state.ResumeTiming();
    }
    state.counters["rss_kib"] = benchmark::Counter(rss / state.iterations());
    state.counters["empty_rss_kib"] = benchmark::Counter(emptyRss / state.iterations());
    state.counters["rss_ratio"] = rss / std::max(emptyRss, 1.0);
}
BENCHMARK(BM_StartUpToStartAnswered)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Gain + and gain - in turn, each timed from the key code leaving for port
// 5678 until the control manager holds the new gain.
void BM_KeyToSettingWritten(benchmark::State &state)
{
    BenchRun run;
    if (!run.start(FrontEndOnUnit::Started)) {
        state.SkipWithError(run.why());
        return;
    }
    sim::ControlManagerSim &cm = run.unit.controlManager();
    cm.setValue(Cfg_Settings::AUTO, "false", true);
    QThread::msleep(500);
    sim::HardwareMonitorSim monitor;
    bool up = true;
    for (auto _ : state) {
        const QByteArray before = cm.value(Cfg_Settings::GAIN);
        QElapsedTimer clock;
        clock.start();
        monitor.sendKey(up ? kGainPlus : kGainMinus);
        while (cm.value(Cfg_Settings::GAIN) == before) {
            if (clock.elapsed() > 5000) {
                state.SkipWithError("the gain was not written");
                return;
            }
        }
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        up = !up;
        // Let the value pop-up and the redraws of this key settle first.
        state.PauseTiming();
        run.frontEnd.output(); // drained, so its log never blocks it
        QThread::msleep(120);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KeyToSettingWritten)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);

// A datagram sent to an echoing socket on loopback and its echo received:
// the floor under any request that crosses a socket twice.
class LoopbackEcho
{
public:
    LoopbackEcho()
    {
        m_echo = ::socket(AF_INET, SOCK_DGRAM, 0);
        m_client = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_echo, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::getsockname(m_echo, reinterpret_cast<sockaddr *>(&address), &length) != 0
            || ::connect(m_client, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            return;
        m_ok = true;
        m_thread = std::thread([this] {
            char bytes[64];
            sockaddr_in from{};
            for (;;) {
                socklen_t size = sizeof from;
                const ssize_t n =
                    ::recvfrom(m_echo, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr *>(&from), &size);
                if (n <= 0 || bytes[0] == 'q')
                    return;
                ::sendto(m_echo, bytes, size_t(n), 0, reinterpret_cast<sockaddr *>(&from), size);
            }
        });
    }
    ~LoopbackEcho()
    {
        if (m_thread.joinable()) {
            ::send(m_client, "q", 1, 0);
            m_thread.join();
        }
        ::close(m_client);
        ::close(m_echo);
    }
    bool ok() const { return m_ok; }

    // One round trip of a key-sized datagram, in nanoseconds; -1 on failure.
    qint64 roundTrip()
    {
        const int32_t word = kFreq;
        char back[64];
        QElapsedTimer clock;
        clock.start();
        if (::send(m_client, &word, sizeof word, 0) != sizeof word || ::recv(m_client, back, sizeof back, 0) <= 0)
            return -1;
        return clock.nsecsElapsed();
    }

private:
    int m_echo = -1;
    int m_client = -1;
    bool m_ok = false;
    std::thread m_thread;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// The home menu's "Freq" key as a key code to port 5678 until its
// CFG_MSG_SET of FREQUENCY_INDEX reaches the control manager, in turns with
// a bare loopback round trip; p50 and p99 of both in milliseconds, and the
// key's p99 over the round trip's.
void BM_FreqKeyToWire(benchmark::State &state)
{
    BenchRun run;
    if (!run.startOnImageArea(state))
        return;
    sim::ControlManagerSim &cm = run.unit.controlManager();
    using S = Cfg_Settings;
    cm.setValue(S::FREQUENCY_OPTIONS, "2500,5000,7500", true);
    cm.setLimits(S::FREQUENCY_INDEX, S::SettingLimits(QVariant(QByteArray("0")), 0, 2, 1, true), true);
    QThread::msleep(500);
    LoopbackEcho echo;
    if (!echo.ok()) {
        state.SkipWithError("no loopback echo");
        return;
    }
    sim::HardwareMonitorSim monitor;
    const auto written = [&cm] {
        for (const Ctl_Msg &m : cm.received())
            if (m.type == Ctl_MsgTypes::CFG_MSG_SET
                && Ctl_Args::decode<Ctl_Args::SettingWrite>(m).id == S::FREQUENCY_INDEX)
                return true;
        return false;
    };
    std::vector<double> keys;
    std::vector<double> loopback;
    for (auto _ : state) {
        const qint64 bare = echo.roundTrip();
        cm.clearReceived();
        QElapsedTimer clock;
        clock.start();
        monitor.sendKey(kFreq);
        while (!written()) {
            if (clock.elapsed() > 5000) {
                state.SkipWithError("the frequency was not written");
                return;
            }
        }
        const qint64 key = clock.nsecsElapsed();
        state.SetIterationTime(key / 1e9);
        keys.push_back(key / 1e6);
        loopback.push_back(bare / 1e6);
        // Let the value pop-up and the redraws of this key settle first.
        state.PauseTiming();
        run.frontEnd.output(); // drained, so its log never blocks it
        QThread::msleep(120);
        state.ResumeTiming();
    }
    state.counters["key_p50_ms"] = percentile(keys, 0.50);
    state.counters["key_p99_ms"] = percentile(keys, 0.99);
    state.counters["loopback_p50_ms"] = percentile(loopback, 0.50);
    state.counters["loopback_p99_ms"] = percentile(loopback, 0.99);
    state.counters["p99_ratio"] = percentile(keys, 0.99) / std::max(percentile(loopback, 0.99), 1e-6);
}
BENCHMARK(BM_FreqKeyToWire)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

// A request that awaits its answer, sent to a second control-manager stand-in
// of this process and its answer received: what each awaited request of the
// front end costs at least on this machine in this run. (The unit's own
// stand-in pushes to whoever spoke to it last, so it stays the front end's.)
class StandInRoundTrip
{
public:
    StandInRoundTrip() : m_cm(0), m_box(0, CPF_LOOPBACK_HOST)
    {
        m_ok = m_cm.start() == CPF_OK && m_box.open() == CPF_OK;
    }
    ~StandInRoundTrip()
    {
        m_box.close();
        m_cm.stop();
    }
    bool ok() const { return m_ok; }

    // One exchange in nanoseconds; -1 on failure.
    qint64 roundTrip()
    {
        Cpf_IpcMsg<Ctl_Msg> request(CPF_IPC_MSG_PAYLOAD);
        Ctl_Msg payload{};
        payload.type = Ctl_MsgTypes::CFG_MSG_GET_USER;
        request.payloadSet(payload);
        Cpf_IpcMsg<Ctl_Msg> answer;
        QElapsedTimer clock;
        clock.start();
        if (m_box.send(request, CPF_LOOPBACK_HOST, m_cm.port()) != CPF_OK || m_box.receive(answer, 2000) != CPF_OK)
            return -1;
        return clock.nsecsElapsed();
    }

private:
    sim::ControlManagerSim m_cm;
    Cpf_IpcMbox<Ctl_Msg> m_box;
    bool m_ok = false;
};

// A mode entry from its keypad key at port 5678 until the entry's last
// request reaches the control manager: colour Doppler from the Doppler key
// (the colour box's region request), B+M from the B/B+M key over the home
// menu (M_MODE 1, applied). Each entry starts from the home menu in B mode.
// Against an awaited round trip to a stand-in in turns: p50 and p99 of both,
// the awaited requests an entry makes, and what the entry's p99 takes above
// that many round trips (goal: one display frame, 16.7 ms).
void BM_ModeEntry(benchmark::State &state)
{
    const bool colour = state.range(0) == 0;
    BenchRun run;
    if (!run.startUnit()) {
        state.SkipWithError("the stand-ins did not start");
        return;
    }
    run.unit.seedImageArea();
    sim::ControlManagerSim &cm = run.unit.controlManager();
    using S = Cfg_Settings;
    cm.setLimits(S::CFM, S::SettingLimits(QVariant(QByteArray("0")), 0, 1, 1, true));
    if (!run.start(FrontEndOnUnit::Started)) {
        state.SkipWithError(run.why());
        return;
    }
    StandInRoundTrip standIn;
    if (!standIn.ok()) {
        state.SkipWithError("no second stand-in");
        return;
    }
    sim::HardwareMonitorSim monitor;
    constexpr int kDoppler = Qt::Key_ScrollLock;
    constexpr int kBMode = Qt::Key_Semicolon;
    constexpr int kHome = Qt::Key_Home;
    const auto entered = [&cm, colour] {
        for (const Ctl_Msg &m : cm.received()) {
            if (colour && m.type == Ctl_MsgTypes::CTL_MSG_SET_ROI)
                return true;
            if (!colour && m.type == Ctl_MsgTypes::CFG_MSG_SET) {
                const Ctl_Args::SettingWrite write = Ctl_Args::decode<Ctl_Args::SettingWrite>(m);
                if (write.id == S::M_MODE && write.value.value_or(QByteArray()) == "1")
                    return true;
            }
        }
        return false;
    };
    // Into the mode once, so that the home key of every turn lands on the
    // home menu (over the home menu itself it would open the super menu).
    monitor.sendKey(colour ? kDoppler : kBMode);
    run.unit.waitQuiet(300);
    std::vector<double> entries;
    std::vector<double> trips;
    int awaited = 0;
    for (auto _ : state) {
        state.PauseTiming();
        monitor.sendKey(kHome);
        run.unit.waitQuiet(200);
        run.frontEnd.output(); // drained, so its log never blocks it
        const qint64 trip = standIn.roundTrip();
        cm.clearReceived();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        monitor.sendKey(colour ? kDoppler : kBMode);
        while (!entered()) {
            if (clock.elapsed() > 5000) {
                state.SkipWithError("the entry's last request did not come");
                return;
            }
        }
        const qint64 entry = clock.nsecsElapsed();
        state.SetIterationTime(entry / 1e9);
        entries.push_back(entry / 1e6);
        trips.push_back(trip / 1e6);
        int n = 0;
        for (const Ctl_Msg &m : cm.received())
            n += Ctl_MsgAwaitsReply(m.type) ? 1 : 0;
        awaited = std::max(awaited, n);
    }
    const double tripP99 = percentile(trips, 0.99);
    state.counters["entry_p50_ms"] = percentile(entries, 0.50);
    state.counters["entry_p99_ms"] = percentile(entries, 0.99);
    state.counters["trip_p50_ms"] = percentile(trips, 0.50);
    state.counters["trip_p99_ms"] = tripP99;
    state.counters["awaited"] = awaited;
    state.counters["above_trips_p99_ms"] = percentile(entries, 0.99) - awaited * tripP99;
}
BENCHMARK(BM_ModeEntry)
    ->ArgName("bmode")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(150)
    ->Unit(benchmark::kMicrosecond);

// The front end's own process: the one started, or, when a wrapper started
// it (a heap profiler), the QtFrontEnd below it.
qint64 frontEndPid(qint64 pid)
{
    for (int depth = 0; depth < 4 && pid > 0; ++depth) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "QtFrontEnd")
            return pid;
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
        if (!children.open(QIODevice::ReadOnly))
            return -1;
        const QList<QByteArray> ids = children.readAll().simplified().split(' ');
        qint64 found = -1;
        for (const QByteArray &id : ids) {
            QFile childComm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(id)));
            if (childComm.open(QIODevice::ReadOnly) && childComm.readAll().trimmed() == "QtFrontEnd")
                return id.toLongLong();
            if (found < 0)
                found = id.toLongLong();
        }
        pid = found;
    }
    return -1;
}

// A process's private memory in KiB: its anonymous pages (heap, stacks,
// mappings of its own, the copies of relocated data). Pages of files it only
// reads (libraries, fonts) count as private only while no other process maps
// them, so that figure moves by 10 MB or more with whatever else runs on the
// machine; they are left out.
long privateKiB(qint64 pid)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : rollup.readAll().split('\n'))
        if (line.startsWith("Anonymous:"))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLong();
    return -1;
}

// A run of device keys through the menus, dialogs, calipers, review and
// saving, drawn from a fixed seed so that two builds meet the same run: the
// soft keys (Back among them) twice as often as the keypad's others. Neither
// the power key nor the record key (each clip a file of its own) is among
// them.
class KeyRun
{
public:
    int next()
    {
        static constexpr int kKeys[] = {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6,
            Qt::Key_F7, Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7,
            Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Return, Qt::Key_Home, '[', ']', '+',
            Qt::Key_Delete, Qt::Key_ScrollLock, ';', '\'', '=', '-', Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_F17,
            Qt::Key_Pause, Qt::Key_Alt, Qt::Key_Control, Qt::Key_End};
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return kKeys[(m_state >> 33) % std::size(kKeys)];
    }

private:
    quint64 m_state = 49;
};

// The stored-file road through the keys, one errand at a time in turn:
// an image saved, the browser's highlighted file (or folder) renamed, a
// clip recorded and saved, the browser's Export of the highlighted file onto
// the stand-in stick, a backup of the internal storage onto the stick, the
// files saved without a patient moved to Bella ("Add Files To Patient").
// Each errand starts from the home menu, whatever screen the random keys
// left, and counts as done when its file shows where it belongs; one the
// screens refuse (a recording while an export runs, say) counts as tried.
// The unit is a one-row ZOL3.
class StoredFileRoad
{
public:
    // In this order: a rename finds the image just saved, and the move,
    // which empties the folders saved without a patient, comes last.
    enum Errand { Save, Rename, Clip, Export, Backup, Move, kErrands };

    explicit StoredFileRoad(FrontEndOnUnit &run) : m_run(run) { }

    // Before the front end starts: the stick's and the partitions' tools,
    // "mv" and "cp", and the patient the moves go to.
    bool prepare()
    {
        const QString root = m_run.unit.path(QString());
        sim::PartitionSim partitions(root);
        if (!sim::UsbStickSim(root).install() || !partitions.install()
            || !sim::ShellTools::installFileTools(root))
            return false;
        for (const char *device : {"/dev/mtdblock7", "/dev/mmcblk0p1"}) {
            QFile file(partitions.fixture(QString::fromLatin1(device)) + QStringLiteral("/settings.cfg"));
            if (!QDir().mkpath(QFileInfo(file).path()) || !file.open(QIODevice::WriteOnly)
                || file.write("gain=40\n") != 8)
                return false;
        }
        PatientDatabase::setWeightUnitsSource([] { return QStringLiteral("kg"); });
        PatientDatabase::Instance();
        return addBella();
    }

    // Once the front end runs: the stick in, exports to it without PACS.
    bool plugStick()
    {
        sim::ControlManagerSim &cm = m_run.unit.controlManager();
        cm.setValue(Cfg_Settings::PACS_UPLOAD, "Off", true);
        cm.setValue(Cfg_Settings::EXPORT_FORMAT, "Standard", true);
        const qsizetype mark = m_run.frontEnd.outputMark();
        return sim::UsbStickSim(m_run.unit.path(QString()))
                   .plug(QStringLiteral("/dev/sda1"), QStringLiteral("STICK"), QStringLiteral("1234-ABCD"))
            && m_run.waitForMountedDrive(QStringLiteral("/media/sda1"), mark);
    }

    // The next errand; the keys it sent.
    int next()
    {
        m_keys = 0;
        // What the control manager heard so far is of no use to the road,
        // and every wait for quiet copies it: kept, it makes each key of an
        // errand slower as the run goes on.
        m_run.unit.controlManager().clearReceived();
        const Errand errand = Errand(m_turn++ % kErrands);
        ++m_tried[errand];
        const qsizetype mark = m_run.frontEnd.outputMark();
        if (run(errand))
            ++m_done[errand];
        else if (qEnvironmentVariableIsSet("VELTRIN_BENCH_ROAD_TRACE")) {
            // Why it failed: the screen it ended on, what the front end
            // printed meanwhile and the first stored files.
            m_run.unit.screen().save(QDir::temp().filePath(QStringLiteral("road_%1_%2.png").arg(int(errand)).arg(m_turn)));
            qWarning("errand %d (turn %d) failed; output:\n%s", int(errand), m_turn,
                m_run.frontEnd.output().mid(mark).right(6000).constData());
            QDirIterator it(data(), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            for (int shown = 0; it.hasNext() && shown < 40; ++shown)
                qWarning("  %s", qPrintable(it.next().mid(data().size())));
        }
        return m_keys;
    }

    int tried(Errand errand) const { return m_tried[errand]; }
    int done(Errand errand) const { return m_done[errand]; }

private:
    static constexpr int kSave = '[';
    static constexpr int kRecord = '\\';
    static constexpr int kReview = '+';
    static constexpr int kPatient = Qt::Key_Alt;
    static constexpr int kHome = Qt::Key_Home;
    static constexpr int kSelect = Qt::Key_Return;
    static constexpr int kSoftKey0 = Qt::Key_F1;

    QString data() const { return m_run.unit.path(QStringLiteral("/home/root/veltrin_data")); }
    QString stick() const { return m_run.unit.path(QStringLiteral("/media/sda1")); }

    // A key, handled; what it set off given its time to reach the control
    // manager (a screen that keeps talking to it does not stop the errand).
    bool press(int key)
    {
        ++m_keys;
        if (!m_run.sendKey(key) || !m_run.roundTrip())
            return false;
        m_run.unit.waitQuiet();
        return true;
    }
    bool pressAll(std::initializer_list<int> keys)
    {
        for (const int key : keys)
            if (!press(key))
                return false;
        return true;
    }
    bool covered() const
    {
        return QTest::qWaitFor([this] { return m_run.unit.overlayCoveredShare() > 0.9; }, 5000);
    }
    static int count(const QString &folder, const QString &suffix) { return int(filesUnder(folder, suffix).size()); }

    // The home menu from any screen: the Patient key puts its search (or,
    // where that is refused, whatever refused it) on top, and Home over
    // anything but the home menu clears the screens down to the home menu.
    bool home() { return pressAll({kPatient, kHome}); }

    // Bella in the patients' database, again when the random keys deleted
    // her (the search's Delete and Yes are among them).
    static bool addBella()
    {
        if (PatientQuery(QStringLiteral("TAGBella")).next())
            return true;
        PatientInsert bella(QStringLiteral("Bella"), QStringLiteral("Hill Farm"), QStringLiteral("ID-Bella"),
            QStringLiteral("Bovine"), QStringLiteral("03/01/2022"), QStringLiteral("TAGBella"), QStringLiteral("F"),
            QStringLiteral("N"), QStringLiteral("450"));
        return !bella.hasError();
    }

    // An image saved from the home menu; its path, empty when none came.
    QString saveImage()
    {
        // The stand-in writes one file at a time: one the random keys
        // started is finished first.
        m_run.unit.controlManager().waitForSave();
        const QStringList before = filesUnder(data(), QStringLiteral(".jpg"));
        QString saved;
        // The first opens the save dialog, the second saves.
        if (!pressAll({kSave, kSave}) || !QTest::qWaitFor([&] {
                for (const QString &file : filesUnder(data(), QStringLiteral(".jpg")))
                    if (!before.contains(file)) {
                        saved = file;
                        return true;
                    }
                return false;
            },
                10000))
            return QString();
        m_lastSaved = saved;
        return saved;
    }

    // The browser opened beside a stored image, the one saved last while it
    // is still there: the browser opens where the file last loaded lay, and
    // the road points that setting at the image as a load of it would. The
    // folder then highlights its first file. One is saved when none is left.
    bool openBrowserAtStoredImage()
    {
        QString image = m_lastSaved;
        if (image.isEmpty() || !QFileInfo::exists(image))
            image = filesUnder(data(), QStringLiteral(".jpg")).value(0);
        if (image.isEmpty() && ((image = saveImage()).isEmpty() || !home()))
            return false;
        const QByteArray device = image.mid(m_run.unit.path(QString()).size()).toUtf8();
        m_run.unit.controlManager().setValue(Cfg_Settings::LAST_LOAD_DIR, device, true);
        return m_run.frontEndHas(Cfg_Settings::LAST_LOAD_DIR, device, 10000) && press(kReview) && covered();
    }

    bool run(Errand errand)
    {
        if (!home())
            return false;
        switch (errand) {
        case Save: return !saveImage().isEmpty();
        case Clip: {
            const int before = count(data(), QStringLiteral(".mp4")) + count(data(), QStringLiteral(".avi"));
            sim::ControlManagerSim &cm = m_run.unit.controlManager();
            if (!press(kRecord) || !QTest::qWaitFor([&] { return cm.recording(); }, 5000) || !press(kRecord))
                return false;
            cm.waitForSave();
            return press(kSave) && QTest::qWaitFor([&] {
                       return count(data(), QStringLiteral(".mp4")) + count(data(), QStringLiteral(".avi")) > before;
                   },
                       30000);
        }
        case Export: {
            // A stick emptied by someone else: the copy is new each time.
            const QStringList copies{stick() + QStringLiteral("/Patients"), stick() + QStringLiteral("/Unassigned")};
            for (const QString &folder : copies)
                QDir(folder).removeRecursively();
            return openBrowserAtStoredImage() && press(kSoftKey0 + 3) && QTest::qWaitFor([&] {
                return count(copies[0], QString()) + count(copies[1], QString()) > 0;
            },
                15000);
        }
        case Backup: {
            const QString backup = stick() + QStringLiteral("/quendal.backup");
            QDir(backup).removeRecursively();
            // Home over the home menu: the super menu; Setup, USB; the
            // third row, "Backup all to USB"; Backup.
            return pressAll({kHome, kSoftKey0 + 1, kSoftKey0, Qt::Key_Down, Qt::Key_Down, kSelect, kSoftKey0})
                && QTest::qWaitFor([&] { return QFileInfo::exists(backup + QStringLiteral("/mtd/settings.cfg")); },
                    30000);
        }
        case Move: {
            // Saves go to the current patient's folder (the random keys start
            // exams too), and the search would show her in its fields: the
            // exam is ended first (End Exam, Yes), and an image saved when
            // nothing waits for a patient.
            sim::ControlManagerSim &cm = m_run.unit.controlManager();
            if (!cm.value(Cfg_Settings::PATIENT_NAME).isEmpty()
                && (!press(kPatient) || !covered() || !pressAll({kSoftKey0 + 1, kSoftKey0})
                    || !QTest::qWaitFor([&] { return cm.value(Cfg_Settings::PATIENT_NAME).isEmpty(); }, 10000)
                    || !home()))
                return false;
            const QString unassigned = data() + QStringLiteral("/Unassigned");
            if (count(unassigned, QString()) == 0 && (saveImage().isEmpty() || !home()))
                return false;
            const int before = count(unassigned, QString());
            if (!addBella())
                return false;
            // The search narrowed to Bella; "Add Files To Patient"; the
            // folders saved without a patient, the first checked; Add Files.
            return press(kPatient) && covered() && pressAll({'b', 'e', 'l'})
                && pressAll({Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, kSelect, kSelect, kSoftKey0})
                && QTest::qWaitFor([&] { return count(unassigned, QString()) < before; }, 15000);
        }
        case Rename: {
            // Letters no stored name holds (not in a month's), then the turn.
            const QByteArray mark = "qz" + QByteArray::number(m_turn);
            // The browser at a stored image; Rename; the mark typed after the
            // name the field shows; Rename. (On the stick when the random
            // keys left the browser there.)
            if (!openBrowserAtStoredImage() || !press(kSoftKey0 + 6))
                return false;
            for (const char letter : mark)
                if (!press(letter))
                    return false;
            const QRegularExpression renamed(QStringLiteral("%1(\\.[a-z0-9]+)?$").arg(QLatin1String(mark)));
            return press(kSoftKey0) && QTest::qWaitFor([&] {
                for (const QString &folder : {data(), stick()}) {
                    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
                    while (it.hasNext())
                        if (renamed.match(it.next()).hasMatch())
                            return true;
                }
                return false;
            },
                10000);
        }
        case kErrands: break;
        }
        return false;
    }

    FrontEndOnUnit &m_run;
    QString m_lastSaved;
    int m_turn = 0;
    int m_keys = 0;
    int m_tried[kErrands] = {};
    int m_done[kErrands] = {};
};

// Private memory of the front end after the first 2,000 keys of a run and
// after 20,000 (VELTRIN_BENCH_KEYS sets the second; the first is a tenth of
// it): what a unit keyed all day keeps. After every kRoadEvery random keys
// one errand of the stored-file road runs (its keys count among the keys).
// Each random key is followed by a question to the command server, so that
// the run waits for the front end rather than a clock. Goal: the growth
// within 0.5 MB. Counters: the errands of each kind done, of those tried.
void BM_PrivateMemoryOverKeys(benchmark::State &state)
{
    constexpr int kRoadEvery = 100;
    const int total = qEnvironmentVariableIntValue("VELTRIN_BENCH_KEYS") > 0
        ? qEnvironmentVariableIntValue("VELTRIN_BENCH_KEYS")
        : 20000;
    const int first = total / 10;
    for (auto _ : state) {
        BenchRun run;
        StoredFileRoad road(run);
        if (!run.startUnit() || !road.prepare()) {
            state.SkipWithError("the stand-ins or the stored-file road's tools did not start");
            return;
        }
        run.unit.seedImageArea();
        if (!run.start(FrontEndOnUnit::Started)) {
            state.SkipWithError(run.why());
            return;
        }
        if (!road.plugStick()) {
            state.SkipWithError("the stand-in stick was not mounted");
            return;
        }
        const qint64 pid = frontEndPid(run.frontEnd.pid());
        sim::HardwareMonitorSim monitor;
        KeyRun keys;
        // Measured on the home menu with every screen closed (the home key
        // twice, then quiet), so that what a screen open at that moment holds
        // is not counted.
        // Read at the home menu once the front end has given its free heap
        // back (300 ms after the screens settle, on its own clock): a
        // reading before that counts what the last errand's dialogs freed
        // and swings by megabytes from one reading to the next.
        const auto atHome = [&] {
            monitor.sendKey(Qt::Key_Home);
            monitor.sendKey(Qt::Key_Home);
            run.unit.waitQuiet(500);
            run.waitForFrontEndTime(1000);
            return privateKiB(pid);
        };
        const long atStart = atHome();
        long afterFirst = 0;
        QElapsedTimer clock;
        clock.start();
        int random = 0;
        for (int i = 1; i <= total;) {
            int sent = 1;
            if (random > 0 && random % kRoadEvery == 0) {
                sent = std::max(1, road.next());
                ++random;
            } else {
                monitor.sendKey(keys.next());
                ++random;
                IpcTestClient client;
                if (!client.connectTo(kCommandServerPort)
                    || client
                           .ask(QStringLiteral("tool;get;")
                               + QLatin1String(Cfg_Settings::settingName(Cfg_Settings::GAIN)))
                           .isEmpty()) {
                    state.SkipWithError(QByteArray("the front end stopped answering after key " + QByteArray::number(i)
                        + "; its output:\n" + run.frontEnd.output().right(4000))
                                            .constData());
                    return;
                }
            }
            for (int k = i; k < i + sent; ++k) {
                if (k % 200 == 0)
                    run.frontEnd.output(); // drained, so its log never blocks it
                if (k == first)
                    afterFirst = atHome();
            }
            i += sent;
        }
        const long afterAll = atHome();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        state.counters["private_start_kib"] = atStart;
        state.counters["private_first_kib"] = afterFirst;
        state.counters["private_all_kib"] = afterAll;
        state.counters["growth_kib"] = afterAll - afterFirst;
        state.counters["growth_b_per_key"] = 1024.0 * (afterAll - afterFirst) / (total - first);
        static const char *const kNames[] = {"saves", "renames", "clips", "exports", "backups", "moves"};
        for (int e = 0; e < StoredFileRoad::kErrands; ++e) {
            const auto errand = StoredFileRoad::Errand(e);
            state.counters[kNames[e]] = road.done(errand);
            state.counters[std::string(kNames[e]) + "_tried"] = road.tried(errand);
        }
    }
}
BENCHMARK(BM_PrivateMemoryOverKeys)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("VELTRIN_SHM_PREFIX", "bench_frontend_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
