#pragma once

// The unit an end-to-end run of the built QtFrontEnd needs, and the front end
// on it: the stand-ins of sim/ in this process (so that a test sees what
// reached the control manager), the front end as a process on a mailbox port
// of its own, and the system manager that drives it. Shared by the
// end-to-end tests and the front end's benchmark.

#include "BootEnvironment.h"
#include "ControlManagerSim.h"
#include "FpgaSim.h"
#include "FrontEndProcess.h"
#include "HardwareMonitorSim.h"
#include "InternalStoreSim.h"
#include "IpcTestClient.h"
#include "PowerButtonDriverSim.h"
#include "ProcessControl.h"
#include "StubTool.h"
#include "SystemManagerSim.h"
#include "TestDeviceRoot.h"
#include "VideoPipelineSim.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QTest>
#include <QUdpSocket>

#include "irq_device.h"

// The files with suffix under folder (a path under the root), sorted.
inline QStringList filesUnder(const QString &folder, const QString &suffix)
{
    QStringList files;
    QDirIterator it(folder, QStringList{QStringLiteral("*") + suffix}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>

namespace e2e {
using T = Ctl_MsgTypes;

// The front end's command server on the unit.
constexpr quint16 kCommandServerPort = 49152;

// The ZOL3 model's LCD.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
// The image area the tests' control manager reports, in screen pixels.
inline const QRect kImageArea(0, 30, 720, 540);

// A free UDP port for the front end's mailbox, below the kernel's ephemeral
// range: every other test binds port 0, so a port the kernel handed out here
// and released could be handed to a test running beside this one before the
// front end binds it, and START would go to that test's socket.
inline quint16 freeUdpPort()
{
    constexpr int kFirst = 20000;
    constexpr int kCount = 12000;
    const int start = int(QCoreApplication::applicationPid() % kCount);
    for (int i = 0; i < kCount; ++i) {
        const quint16 port = quint16(kFirst + (start + i) % kCount);
        QUdpSocket probe;
        if (probe.bind(QHostAddress::LocalHost, port))
            return port;
    }
    return 0;
}

// The local address (as /proc/net/udp spells it, "0100007F" for 127.0.0.1)
// of the UDP socket bound to port; empty when none is.
inline QByteArray boundAddress(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return {};
    const QByteArray wanted = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 1 && fields[1].endsWith(wanted))
            return fields[1].left(fields[1].indexOf(':'));
    }
    return {};
}

// The bytes waiting in the receive queue of the UDP socket bound to port, as
// /proc/net/udp gives them; -1 when no socket is bound to it.
inline int udpReceiveQueue(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray wanted = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : table.readAll().split('\n')) {
        // sl, local address, remote address, state, "tx_queue:rx_queue", ...
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 4 && fields[1].endsWith(wanted)) {
            bool ok = false;
            const int queued = fields[4].mid(fields[4].indexOf(':') + 1).toInt(&ok, 16);
            return ok ? queued : -1;
        }
    }
    return -1;
}

inline QByteArray readShm(const QString &name, qsizetype size)
{
    const int fd = ::shm_open(name.toLocal8Bit().constData(), O_RDONLY, 0);
    if (fd < 0)
        return {};
    QByteArray bytes(size, '\0');
    const ssize_t n = ::pread(fd, bytes.data(), size_t(size), 0);
    ::close(fd);
    return n == size ? bytes : QByteArray();
}

// The overlay's bytes of a pixel pair of straight colour: Y0, U, Y1, V.
inline QByteArray yuvOf(QRgb p0, QRgb p1)
{
    const int r = (qRed(p0) + qRed(p1)) >> 1, g = (qGreen(p0) + qGreen(p1)) >> 1, b = (qBlue(p0) + qBlue(p1)) >> 1;
    const auto y = [](QRgb p) { return char(((66 * qRed(p) + 129 * qGreen(p) + 25 * qBlue(p)) >> 8) + 16); };
    const char bytes[4] = {
        y(p0), char(((112 * b - 74 * g - 38 * r) >> 8) + 128), y(p1), char(((112 * r - 94 * g - 18 * b) >> 8) + 128)};
    return QByteArray(bytes, 4);
}

// The share of kImageArea that an overlay's alpha plane (of a screen width
// pixels wide) covers; -1 without a plane.
inline double coveredShare(const QByteArray &alpha, int width)
{
    if (alpha.isEmpty())
        return -1;
    int covered = 0;
    for (int y = kImageArea.top(); y <= kImageArea.bottom(); ++y)
        for (int x = kImageArea.left(); x <= kImageArea.right(); ++x)
            covered += alpha.at(qsizetype(y) * width + x) != 0;
    return double(covered) / (kImageArea.width() * kImageArea.height());
}

// A key through the keypad's port 5678, as the hardware monitor sends it;
// true once the front end has taken it off its socket. The front end takes
// one datagram a pass of its event loop, so keys sent one after another this
// way each meet the screen the one before made, and never pile up beyond
// what the socket holds, however slow the machine.
inline bool sendKey(int key)
{
    sim::HardwareMonitorSim monitor;
    return monitor.sendKey(key)
        && QTest::qWaitFor([] { return udpReceiveQueue(sim::HardwareMonitorSim::PORT) == 0; }, 60000);
}

// Keys through port 5678 one right after the other, as a quick hand sends
// them, without waiting for the front end between them; true once it has
// taken them all off its socket. For what depends on keys coming close
// together (one delayed write after several quick moves): keys sent one by
// one with sendKey each wait for the front end, and on a busy machine come
// farther apart than the delay the front end writes with.
inline bool sendKeys(std::initializer_list<int> keys)
{
    sim::HardwareMonitorSim monitor;
    for (const int key : keys)
        if (!monitor.sendKey(key))
            return false;
    return QTest::qWaitFor([] { return udpReceiveQueue(sim::HardwareMonitorSim::PORT) == 0; }, 60000);
}

// Waits until the front end's event loop has come round: its command server,
// which that loop serves, answers a request. Whatever was queued there before
// (a key's events, a dialog a key opened, a request still waiting for the
// control manager's answer) has been handled by then.
inline bool roundTrip(int timeoutMs = 60000)
{
    return QTest::qWaitFor(
        [] {
            IpcTestClient client;
            return client.connectTo(kCommandServerPort)
                && client.ask(QStringLiteral("tool;get;SCANNING_FROZEN"), 30000).startsWith(QLatin1String("OK"));
        },
        timeoutMs);
}

// Waits until the front end has handled every drive scan that the mount-table
// changes made before the call set off, for changes after which some drive is
// listed (each scan then logs a line per drive). Once a round trip is over,
// the front end has taken in every change made before it. A scan runs blkid
// as a child process of the front end, its child from the fork until the
// front end takes its end; in that step the front end logs the scan's drive
// lines and, when a change came in meanwhile, starts the one scan that
// follows. So once the front end has no child process after two round trips
// in a row, with no drive line between them, at most the step that took the
// last end is still running, and it starts no further scan.
inline bool waitForDriveScansOver(FrontEndProcess &frontEnd, int timeoutMs = 60000)
{
    const QDeadlineTimer deadline(timeoutMs);
    const auto remaining = [&deadline] { return int(qMax<qint64>(deadline.remainingTime(), 1)); };
    const auto childless = [&frontEnd] { return ProcessControl::children(frontEnd.pid()).isEmpty(); };
    bool quietBefore = false;
    qsizetype linesBefore = -1;
    while (!deadline.hasExpired()) {
        if (!roundTrip(remaining()))
            return false;
        const bool quiet = childless();
        const qsizetype lines = frontEnd.output().count("mounted at [");
        if (quiet && quietBefore && lines == linesBefore)
            return true;
        quietBefore = quiet;
        linesBefore = lines;
        if (!quiet && !QTest::qWaitFor(childless, remaining()))
            return false;
    }
    return false;
}

// A unit's model: its id in the boot environment and its LCD's size.
struct UnitModel {
    const char *id = "ZOL3";
    int width = kWidth;
    int height = kHeight;
};
// A model with two rows of six soft keys.
inline constexpr UnitModel kTwoRowModel{"DEVEVADE2", 1024, 768};

// What can go wrong with a unit.
struct Faults {
    bool noAlphaBuffer = false; // the video pipeline made only "/fb.yuv"
    bool driverRefuses = false; // the interrupt device is no driver's
};

// The unit the front end runs on: a device root with its boot environment
// (ZOL3 unless told), /tmp, the LCD framebuffer the front end mirrors its screen into,
// the internal store (mounted, about 10 % used) and its data folder, the tools it runs; the FPGA with its clock chip
// (unless the unit is to have none), the control manager and the video pipeline.
class Unit
{
public:
    explicit Unit(bool clockChip = true, Faults faults = {}, UnitModel model = {})
        : m_clockChip(clockChip), m_faults(faults), m_model(model), m_pipeline(model.width, model.height)
    {
    }
    ~Unit()
    {
        if (m_cm)
            m_cm->stop();
        if (m_fpga)
            m_fpga->stop();
        if (m_driver)
            m_driver->stop();
        m_pipeline.removeBuffers();
    }

    bool start()
    {
        const sim::BootEnvironment boot(m_root.path());
        if (!boot.install() || !boot.set(QStringLiteral("modelId"), QString::fromLatin1(m_model.id)))
            return false;
        if (!m_root.writeFile(QStringLiteral("/dev/fb1"), QByteArray(m_model.width * m_model.height * 4, '\0'))
            || !QDir().mkpath(m_root.file(QStringLiteral("/tmp"))) || !sim::InternalStoreSim(m_root.path()).install()
            || !QDir().mkpath(m_root.file(QStringLiteral("/home/root/veltrin_data/.local_system")))
            || !sim::StubTool::install(m_root.path(), QStringLiteral("/usr/sbin/i2cget"), "0x0000\n"))
            return false;
        if (m_clockChip) {
            m_fpga = std::make_unique<sim::FpgaSim>(m_root.path());
            if (!m_fpga->ensureBitstream(sim::FpgaSim::packTimestamp(1, 1, 24, 12, 0, 0)) || !m_fpga->start())
                return false;
        }
        // The port is the device's fixed one; a test of another build on this
        // machine may hold it for a moment.
        if (!QTest::qWaitFor(
                [this] {
                    m_cm = std::make_unique<sim::ControlManagerSim>();
                    return m_cm->start() == CPF_OK;
                },
                60000))
            return false;
        // Saved images and clips show the display the pipeline composes.
        m_cm->setScreen(QSize(m_model.width, m_model.height), [this] { return m_pipeline.compose(); });
        if (m_faults.driverRefuses) {
            if (!m_root.writeFile(QStringLiteral(IRQ_DEVICE_PATH), QByteArray()))
                return false;
        } else {
            m_driver = std::make_unique<sim::PowerButtonDriverSim>(m_root.path());
            if (!m_driver->start())
                return false;
        }
        if (!m_pipeline.createBuffers())
            return false;
        return !m_faults.noAlphaBuffer || ::shm_unlink(m_pipeline.alphaName().toLocal8Bit().constData()) == 0;
    }

    QString path(const QString &devicePath) const { return m_root.file(devicePath); }
    sim::ControlManagerSim &controlManager() { return *m_cm; }

    // A scan over kImageArea with the needle guide off, as the image-area
    // tests start from: nothing but their own figures over the image.
    void seedImageArea()
    {
        m_cm->setValue(Cfg_Settings::ULTRASOUND_X1, QByteArray::number(kImageArea.left()));
        m_cm->setValue(Cfg_Settings::ULTRASOUND_Y1, QByteArray::number(kImageArea.top()));
        m_cm->setValue(Cfg_Settings::ULTRASOUND_X2, QByteArray::number(kImageArea.right()));
        m_cm->setValue(Cfg_Settings::ULTRASOUND_Y2, QByteArray::number(kImageArea.bottom()));
        m_cm->setValue(Cfg_Settings::NEEDLE_GUIDE, "Off");
    }
    sim::VideoPipelineSim &videoPipeline() { return m_pipeline; }
    sim::PowerButtonDriverSim &driver() { return *m_driver; }

    // The front end's screen as it mirrors it into the LCD framebuffer.
    QImage screen() const
    {
        const QByteArray bytes = m_root.readFile(QStringLiteral("/dev/fb1"));
        if (bytes.size() != m_model.width * m_model.height * 4)
            return QImage();
        return QImage(reinterpret_cast<const uchar *>(bytes.constData()), m_model.width, m_model.height, QImage::Format_ARGB32)
            .copy();
    }

    // The overlay's alpha plane in the video pipeline's buffer.
    QByteArray overlayAlpha() const { return readShm(m_pipeline.alphaName(), m_model.width * m_model.height); }
    // The share of the image area that the overlay covers: all of it under a
    // full-size dialog, next to nothing over a scan or a shown file; -1
    // without an overlay.
    double overlayCoveredShare() const { return coveredShare(overlayAlpha(), m_model.width); }

    // The overlay's alpha of a pixel in the video pipeline's buffer.
    int overlayAlpha(int x, int y) const
    {
        const QByteArray alpha = readShm(m_pipeline.alphaName(), m_model.width * m_model.height);
        return alpha.isEmpty() ? -1 : uchar(alpha.at(y * m_model.width + x));
    }

    // Whether the shared buffers hold the screen: every alpha, and the colour
    // of every pair of pixels that are each opaque or clear (the screen is
    // mirrored as straight colour, which is exact for those). The first
    // difference goes to why.
    bool overlayHoldsTheScreen(QString *why) const
    {
        const QImage shown = screen();
        const QByteArray yuv = readShm(m_pipeline.yuvName(), 2 * m_model.width * m_model.height);
        const QByteArray alpha = readShm(m_pipeline.alphaName(), m_model.width * m_model.height);
        if (shown.isNull() || yuv.isEmpty() || alpha.isEmpty()) {
            *why = QStringLiteral("screen or buffers missing");
            return false;
        }
        for (int y = 0; y < m_model.height; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
            for (int x = 0; x < m_model.width; x += 2) {
                const int a0 = qAlpha(line[x]), a1 = qAlpha(line[x + 1]);
                const qsizetype at = qsizetype(y) * m_model.width + x;
                if (uchar(alpha.at(at)) != a0 || uchar(alpha.at(at + 1)) != a1) {
                    *why = QStringLiteral("alpha at %1,%2").arg(x).arg(y);
                    return false;
                }
                const bool exact = (a0 == 0 || a0 == 255) && (a1 == 0 || a1 == 255);
                if (exact && yuv.mid(2 * at, 4) != yuvOf(line[x], line[x + 1])) {
                    *why = QStringLiteral("colour at %1,%2").arg(x).arg(y);
                    return false;
                }
            }
        }
        return true;
    }

    // The rectangles the front end reported as changed, in order.
    QList<QRect> reports() const
    {
        QList<QRect> rects;
        for (const Ctl_Msg &m : m_cm->received())
            if (m.type == T::CTL_MSG_UPDATE_SCREEN)
                rects << Ctl_Args::decode<Ctl_Args::Area>(m).rect();
        return rects;
    }

    // The alpha of a pixel of the front end's screen.
    int screenAlpha(int x, int y) const
    {
        const QByteArray screen = m_root.readFile(QStringLiteral("/dev/fb1"));
        const qsizetype at = (qsizetype(y) * m_model.width + x) * 4 + 3; // straight ARGB32, little endian
        return at < screen.size() ? uchar(screen.at(at)) : -1;
    }

    // Waits until the control manager has heard nothing new for quietMs:
    // what a key or record set off (redraws, reads, writes) has arrived, so
    // that what comes after it can be told apart. False when it never fell
    // quiet within timeoutMs.
    bool waitQuiet(int quietMs = 300, int timeoutMs = 10000) const
    {
        const QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            // The next message, or quietMs without one.
            if (!m_cm->waitForReceived(int(m_cm->received().size()) + 1, quietMs))
                return true;
            if (deadline.hasExpired())
                return false;
        }
    }

    // The sounds the front end asked the control manager for, in order.
    QList<int> sounds() const
    {
        QList<int> sounds;
        for (const Ctl_Msg &message : m_cm->received()) {
            if (message.type == T::CTL_MSG_AUDIO_USER_NOTIFICATION)
                sounds << Ctl_Args::decode<Ctl_Args::Sound>(message).sound;
        }
        return sounds;
    }

    // How many requests of kind the control manager received.
    int receivedCount(int kind) const
    {
        int n = 0;
        for (const Ctl_Msg &message : m_cm->received())
            n += message.type == kind;
        return n;
    }

    bool received(int kind, const std::function<bool(const Ctl_Msg &)> &match = nullptr) const
    {
        for (const Ctl_Msg &message : m_cm->received()) {
            if (message.type == kind && (!match || match(message)))
                return true;
        }
        return false;
    }

    // The values of the writes of id the control manager received, in order.
    QList<QByteArray> writtenValues(int id) const
    {
        QList<QByteArray> values;
        for (const Ctl_Msg &message : m_cm->received()) {
            if (message.type != T::CFG_MSG_SET)
                continue;
            const Ctl_Args::SettingWrite write = Ctl_Args::decode<Ctl_Args::SettingWrite>(message);
            if (write.id == id)
                values << write.value.value_or(QByteArray());
        }
        return values;
    }

    bool receivedSetting(int id, const QByteArray &value) const
    {
        return received(T::CFG_MSG_SET, [&](const Ctl_Msg &m) {
            const Ctl_Args::SettingWrite write = Ctl_Args::decode<Ctl_Args::SettingWrite>(m);
            return write.id == id && write.value == value;
        });
    }

private:
    TestDeviceRoot m_root;
    bool m_clockChip;
    Faults m_faults;
    UnitModel m_model;
    std::unique_ptr<sim::FpgaSim> m_fpga;
    std::unique_ptr<sim::ControlManagerSim> m_cm;
    std::unique_ptr<sim::PowerButtonDriverSim> m_driver;
    sim::VideoPipelineSim m_pipeline;
};

inline QList<int> exchange(sim::SystemManagerSim &manager, Cpf_IpcMsgType kind, int answers, int timeoutMs = 10000)
{
    manager.send(kind);
    return manager.answers(answers, timeoutMs);
}

// The front end on a unit, as every test of it runs: the unit's stand-ins,
// the front end on a mailbox port of its own, brought as far as the test
// needs, and the system manager on that port. Whatever still runs at the end
// is stopped: the front end first, then the stand-ins.
class FrontEndOnUnit
{
public:
    // How far start() brings the front end.
    enum Stage {
        Launched, // running, waiting for the video pipeline's "RUN"
        MailboxOpen, // released, its mailbox bound
        Started, // START answered: the screen is built
    };

    explicit FrontEndOnUnit(bool clockChip = true, Faults faults = {}, UnitModel model = {})
        : unit(clockChip, faults, model), port(freeUdpPort()), manager(port)
    {
    }

    // Starts the unit's stand-ins, unless a test did so first (to script
    // them before the front end runs).
    bool startUnit()
    {
        if (!m_unitStarted)
            m_unitStarted = unit.start();
        return m_unitStarted;
    }

    // The stand-ins and the front end up to stage; false, with why(), when a
    // step failed.
    bool start(Stage stage = Started)
    {
        if (!startUnit())
            return fail("the unit's stand-ins did not start");
        frontEnd.start({QString::number(port)});
        if (stage == Launched)
            return true;
        unit.videoPipeline().releaseStartup();
        if (!QTest::qWaitFor([this] { return !boundAddress(port).isEmpty() || !frontEnd.running(); }, 20000)
            || boundAddress(port).isEmpty())
            return fail("the front end never opened its mailbox");
        if (stage == MailboxOpen)
            return true;
        if (manager.open() != CPF_OK
            || exchange(manager, CPF_IPC_MSG_START, 2, 30000) != QList<int>({7, CPF_IPC_MSG_START_COMP}))
            return fail("the front end did not answer START");
        return true;
    }

    // Ends the front end as the unit's system does: SIGTERM. Its exit status,
    // -1 when it did not end normally.
    int end()
    {
        frontEnd.signal(SIGTERM);
        return frontEnd.waitForExit();
    }

    // Why start() failed, and what the front end printed.
    const char *why() const { return m_why.constData(); }

    // Waits until the front end's settings hold value for id, as its command
    // server's "get" reads them. A value the control manager pushes crosses
    // into the front end by a way of its own, which a key sent next may
    // overtake on a loaded machine; once this holds, the key meets the value.
    // False when it never does.
    bool frontEndHas(int id, const QByteArray &value, int timeoutMs = 60000)
    {
        const QString request = QStringLiteral("tool;get;") + QLatin1String(Cfg_Settings::settingName(id));
        const QString wanted = QStringLiteral("OK: ") + QString::fromUtf8(value);
        return QTest::qWaitFor(
            [&] {
                IpcTestClient client;
                return client.connectTo(kCommandServerPort) && client.ask(request) == wanted;
            },
            timeoutMs);
    }

    // e2e::sendKey, e2e::sendKeys and e2e::roundTrip, for the front end on
    // this unit.
    bool sendKey(int key) { return e2e::sendKey(key); }
    bool sendKeys(std::initializer_list<int> keys) { return e2e::sendKeys(keys); }
    bool roundTrip(int timeoutMs = 60000) { return e2e::roundTrip(timeoutMs); }

    // A key (sendKey), handled (roundTrip), and what it set off arrived at
    // the control manager (Unit::waitQuiet); times presses of the same key.
    // False when a step failed. The quiet only keeps one key's requests
    // apart from the next's: a check that a key asked nothing never rests on
    // it, but waits for a request a later key makes (the front end takes
    // keys in turn and sends in order). A key that sets off requests for as
    // long as something runs (a save's progress polled) is sent with
    // sendKey and roundTrip instead.
    bool press(int key, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            if (!sendKey(key) || !roundTrip() || !unit.waitQuiet())
                return false;
        return true;
    }
    bool pressAll(std::initializer_list<int> keys)
    {
        for (const int key : keys)
            if (!press(key))
                return false;
        return true;
    }
    // Letters typed on the keypad, one key each.
    bool type(const QByteArray &letters)
    {
        for (const char letter : letters)
            if (!press(letter))
                return false;
        return true;
    }

    // Waits until the front end has run its delayed start-up (5 s after the
    // window): from then on it listens to the RFID reader, and it has told
    // the Bluetooth daemon what it tells it at start. That start-up ends by
    // asking the control manager for the RFID tag setting, which nothing
    // asks before; the round trip after the question shows it ended. Call it
    // before clearing what the control manager received.
    bool waitForDelayedStartup()
    {
        const auto asked = [this] {
            return unit.received(T::CFG_MSG_GET, [](const Ctl_Msg &m) {
                return Ctl_Args::decode<Ctl_Args::Setting>(m).id == Cfg_Settings::NEW_RFID_TEMP;
            });
        };
        return QTest::qWaitFor(asked, 60000) && roundTrip();
    }

    // Waits until a drive scan of the front end lists a drive mounted at
    // mountPoint ("/media/sda1"), as its log line of each scan says; lines
    // before mark (FrontEndProcess::outputMark) do not count.
    bool waitForMountedDrive(const QString &mountPoint, qsizetype mark)
    {
        return frontEnd.waitForOutput("mounted at [" + mountPoint.toUtf8() + ']', 60000, mark);
    }

    // e2e::waitForDriveScansOver for the front end on this unit.
    bool waitForDriveScansOver(int timeoutMs = 60000) { return e2e::waitForDriveScansOver(frontEnd, timeoutMs); }

    // Waits until the front end's event loop has run the timers that fall
    // due ms from now or earlier, so that a check that something did not
    // happen before a timer of the front end fired cannot pass early. Its
    // battery status is polled every 2048 ms and, on a unit without a
    // battery, each poll logs its failed read. The first line after now may
    // be of a poll that fell due up to one period before now; each later
    // poll falls due one period after the one before. So the poll of the
    // (ceil(ms / 2048) + 2)th line falls due later than ms from now, and Qt
    // runs due timers in the order they fall due.
    bool waitForFrontEndTime(int ms)
    {
        constexpr int kBatteryPollMs = 2048;
        const int polls = (ms + kBatteryPollMs - 1) / kBatteryPollMs + 2;
        return frontEnd.waitForOutputCount("LTC4100 present read failure", polls, ms + 60000, frontEnd.outputMark());
    }

    // The parts, for the test to drive and look at; destroyed in reverse.
    Unit unit;
    const quint16 port;
    FrontEndProcess frontEnd;
    sim::SystemManagerSim manager;

private:
    bool fail(const QByteArray &what)
    {
        m_why = what + "; its output:\n" + frontEnd.output();
        return false;
    }

    bool m_unitStarted = false;
    QByteArray m_why;
};
} // namespace e2e
