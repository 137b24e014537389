// QtFrontEnd as the device runs it: started with its mailbox port under a
// device root, released by the video pipeline, driven by the system manager
// and the hardware monitor, ended by SHUTDOWN, the power button or a signal.
// The other processes are the stand-ins of sim/, in this process (so that
// the test sees what reached the control manager) or as veltrin-devsim.

#include "BootEnvironment.h"
#include "ControlManagerSim.h"
#include "DevSimProcess.h"
#include "FpgaSim.h"
#include "FrontEndProcess.h"
#include "HardwareMonitorSim.h"
#include "PowerButtonDriverSim.h"
#include "StubTool.h"
#include "SystemManagerSim.h"
#include "TestDeviceRoot.h"
#include "VideoPipelineSim.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include "irq_device.h"

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
using T = Ctl_MsgTypes;

// The ZOL3 model's LCD.
constexpr int kWidth = 800;
constexpr int kHeight = 600;

quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// The local address (as /proc/net/udp spells it, "0100007F" for 127.0.0.1)
// of the UDP socket bound to port; empty when none is.
QByteArray boundAddress(quint16 port)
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

bool isFifo(const QString &path)
{
    struct stat st{};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

QByteArray readShm(const QString &name, qsizetype size)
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
QByteArray yuvOf(QRgb p0, QRgb p1)
{
    const int r = (qRed(p0) + qRed(p1)) >> 1, g = (qGreen(p0) + qGreen(p1)) >> 1, b = (qBlue(p0) + qBlue(p1)) >> 1;
    const auto y = [](QRgb p) { return char(((66 * qRed(p) + 129 * qGreen(p) + 25 * qBlue(p)) >> 8) + 16); };
    const char bytes[4] = {y(p0), char(((112 * b - 74 * g - 38 * r) >> 8) + 128), y(p1),
                           char(((112 * r - 94 * g - 18 * b) >> 8) + 128)};
    return QByteArray(bytes, 4);
}

// What can go wrong with a unit.
struct Faults {
    bool noAlphaBuffer = false; // the video pipeline made only "/fb.yuv"
    bool driverRefuses = false; // the interrupt device is no driver's
};

// The unit the front end runs on: a device root with its boot environment
// (ZOL3), /tmp, the LCD framebuffer the front end mirrors its screen into,
// the data folder, the tools it runs; the FPGA with its clock chip (unless
// the unit is to have none), the control manager and the video pipeline.
class Unit
{
public:
    explicit Unit(bool clockChip = true, Faults faults = {})
        : m_clockChip(clockChip), m_faults(faults), m_pipeline(kWidth, kHeight)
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
        if (!boot.install() || !boot.set(QStringLiteral("modelId"), QStringLiteral("ZOL3")))
            return false;
        if (!m_root.writeFile(QStringLiteral("/dev/fb1"), QByteArray(kWidth * kHeight * 4, '\0'))
            || !QDir().mkpath(m_root.file(QStringLiteral("/tmp")))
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
        const QDeadlineTimer deadline(60000);
        for (;;) {
            m_cm = std::make_unique<sim::ControlManagerSim>();
            if (m_cm->start() == CPF_OK)
                break;
            if (deadline.hasExpired())
                return false;
            QThread::msleep(100);
        }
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
    sim::VideoPipelineSim &videoPipeline() { return m_pipeline; }
    sim::PowerButtonDriverSim &driver() { return *m_driver; }

    // The front end's screen as it mirrors it into the LCD framebuffer.
    QImage screen() const
    {
        const QByteArray bytes = m_root.readFile(QStringLiteral("/dev/fb1"));
        if (bytes.size() != kWidth * kHeight * 4)
            return QImage();
        return QImage(reinterpret_cast<const uchar *>(bytes.constData()), kWidth, kHeight, QImage::Format_ARGB32)
            .copy();
    }

    // The overlay's alpha of a pixel in the video pipeline's buffer.
    int overlayAlpha(int x, int y) const
    {
        const QByteArray alpha = readShm(m_pipeline.alphaName(), kWidth * kHeight);
        return alpha.isEmpty() ? -1 : uchar(alpha.at(y * kWidth + x));
    }

    // Whether the shared buffers hold the screen: every alpha, and the colour
    // of every pair of pixels that are each opaque or clear (the screen is
    // mirrored as straight colour, which is exact for those). The first
    // difference goes to why.
    bool overlayHoldsTheScreen(QString *why) const
    {
        const QImage shown = screen();
        const QByteArray yuv = readShm(m_pipeline.yuvName(), 2 * kWidth * kHeight);
        const QByteArray alpha = readShm(m_pipeline.alphaName(), kWidth * kHeight);
        if (shown.isNull() || yuv.isEmpty() || alpha.isEmpty()) {
            *why = QStringLiteral("screen or buffers missing");
            return false;
        }
        for (int y = 0; y < kHeight; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
            for (int x = 0; x < kWidth; x += 2) {
                const int a0 = qAlpha(line[x]), a1 = qAlpha(line[x + 1]);
                const qsizetype at = qsizetype(y) * kWidth + x;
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
        const qsizetype at = (qsizetype(y) * kWidth + x) * 4 + 3; // straight ARGB32, little endian
        return at < screen.size() ? uchar(screen.at(at)) : -1;
    }

    bool received(int kind, const std::function<bool(const Ctl_Msg &)> &match = nullptr) const
    {
        for (const Ctl_Msg &message : m_cm->received()) {
            if (message.type == kind && (!match || match(message)))
                return true;
        }
        return false;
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
    std::unique_ptr<sim::FpgaSim> m_fpga;
    std::unique_ptr<sim::ControlManagerSim> m_cm;
    std::unique_ptr<sim::PowerButtonDriverSim> m_driver;
    sim::VideoPipelineSim m_pipeline;
};

QList<int> exchange(sim::SystemManagerSim &manager, Cpf_IpcMsgType kind, int answers, int timeoutMs = 10000)
{
    manager.send(kind);
    return manager.answers(answers, timeoutMs);
}
} // namespace

class TestFrontEnd : public QObject
{
    Q_OBJECT

    // A front end released and answering its mailbox; false when it never
    // opened it.
    bool runUntilMailbox(Unit &unit, FrontEndProcess &frontEnd, quint16 port)
    {
        frontEnd.start({QString::number(port)});
        unit.videoPipeline().releaseStartup();
        const QDeadlineTimer deadline(20000);
        while (boundAddress(port).isEmpty()) {
            if (deadline.hasExpired() || !frontEnd.running())
                return false;
            QThread::msleep(10);
        }
        return true;
    }

    // A front end that has built its screen on START.
    bool runStarted(Unit &unit, FrontEndProcess &frontEnd, sim::SystemManagerSim &manager, quint16 port)
    {
        return runUntilMailbox(unit, frontEnd, port) && manager.open() == CPF_OK
               && exchange(manager, CPF_IPC_MSG_START, 2, 30000) == QList<int>({7, CPF_IPC_MSG_START_COMP});
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The video pipeline's buffers of this test, apart from any other's.
        qputenv("VELTRIN_SHM_PREFIX", "tst_frontend_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
    }

    void usageWithoutAMailboxPort_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no argument") << QStringList();
        QTest::newRow("port no number") << QStringList{QStringLiteral("mailbox")};
    }

    void usageWithoutAMailboxPort()
    {
        QFETCH(QStringList, arguments);
        FrontEndProcess frontEnd;
        frontEnd.start(arguments);
        QCOMPARE(frontEnd.waitForExit(), 255);
        const QByteArray output = frontEnd.output();
        QVERIFY2(output.contains("TRACE: Missing required argument:\n"), output);
        QVERIFY(output.contains("TRACE: Usage:\n"));
        QVERIFY(output.contains("TRACE:     " FRONTEND_PATH " <mboxPort>\n"));
        QVERIFY(output.contains("TRACE:   where mboxPort is the IP port used by the mailbox\n"));
    }

    void lifeCycleAsTheSystemManagerDrivesIt()
    {
        Unit unit;
        QVERIFY(unit.start());
        const quint16 port = freeUdpPort();
        FrontEndProcess frontEnd;
        frontEnd.start({QString::number(port)});

        // It waits for the video pipeline: the FIFO is there, the mailbox is not.
        QTRY_VERIFY_WITH_TIMEOUT(isFifo(unit.path(QStringLiteral("/tmp/qtstartup"))), 20000);
        QVERIFY(frontEnd.running());
        QVERIFY(boundAddress(port).isEmpty());
        unit.videoPipeline().releaseStartup();
        QVERIFY(unit.videoPipeline().waitReleased(5000));
        QTRY_VERIFY_WITH_TIMEOUT(!boundAddress(port).isEmpty(), 20000);
        // Only processes of this unit reach its mailbox and its keypad port.
        QCOMPARE(boundAddress(port), QByteArray("0100007F"));
        QCOMPARE(boundAddress(5678), QByteArray("0100007F"));

        sim::SystemManagerSim manager(port);
        QCOMPARE(manager.open(), CPF_OK);
        QCOMPARE(exchange(manager, CPF_IPC_MSG_INIT, 2), QList<int>({3, CPF_IPC_MSG_INIT_COMP}));
        QCOMPARE(exchange(manager, CPF_IPC_MSG_PING, 1), QList<int>{CPF_IPC_MSG_PING_ACK});
        // Until START only the main window is up, transparent.
        QCOMPARE(unit.screenAlpha(5, kHeight - 5), 0);

        QCOMPARE(exchange(manager, CPF_IPC_MSG_START, 2, 30000), QList<int>({7, CPF_IPC_MSG_START_COMP}));
        // The screen: top bar and soft-key bar opaque, the image area clear.
        QTRY_COMPARE_WITH_TIMEOUT(unit.screenAlpha(5, kHeight - 5), 255, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(unit.screenAlpha(5, 5), 255, 10000);
        QCOMPARE(unit.screenAlpha(kWidth / 3, kHeight / 2), 0);
        QVERIFY(unit.received(T::CTL_MSG_SET_SOURCE));

        QCOMPARE(exchange(manager, CPF_IPC_MSG_START, 1, 500), QList<int>());
        QCOMPARE(exchange(manager, CPF_IPC_MSG_PING, 1), QList<int>{CPF_IPC_MSG_PING_ACK});
        // Kinds it does not know get nothing.
        QCOMPARE(exchange(manager, CPF_IPC_MSG_PAYLOAD, 1, 300), QList<int>());

        QCOMPARE(exchange(manager, CPF_IPC_MSG_SHUTDOWN, 1), QList<int>{CPF_IPC_MSG_SHUTDOWN_COMP});
        QElapsedTimer sinceAnswer;
        sinceAnswer.start();
        QCOMPARE(frontEnd.waitForExit(), 0);
        // The power-off notice stays 500 ms before the end.
        QVERIFY2(sinceAnswer.elapsed() >= 450, QByteArray::number(sinceAnswer.elapsed()));
        const QByteArray output = frontEnd.output();
        QVERIFY2(output.contains("TRACE: QtFrontEnd: shutting down as directed by sys"), output);
        QVERIFY(output.contains("QT SHUTDOWN SIGNAL: 15"));
    }

    void keysAndRecordsFromTheHardwareMonitor()
    {
        Unit unit;
        QVERIFY(unit.start());
        const quint16 port = freeUdpPort();
        FrontEndProcess frontEnd;
        sim::SystemManagerSim manager(port);
        QVERIFY2(runStarted(unit, frontEnd, manager, port), frontEnd.output());
        sim::HardwareMonitorSim monitor;

        // A key code is a key press of the keypad: the soft-key bar takes
        // it, and the key click is requested.
        unit.controlManager().clearReceived();
        QVERIFY(monitor.sendKey(Qt::Key_F1));
        QTRY_VERIFY_WITH_TIMEOUT(unit.received(T::CTL_MSG_AUDIO_USER_NOTIFICATION,
                                               [](const Ctl_Msg &m) {
                                                   return Ctl_Args::decode<Ctl_Args::Sound>(m).sound == AUDIO_KEY_CLICK;
                                               }),
                                 10000);

        // A record: the lid closed.
        QVERIFY(monitor.sendRecord(0, 1));
        QTRY_VERIFY_WITH_TIMEOUT(unit.received(T::CFG_MSG_SET,
                                               [](const Ctl_Msg &m) {
                                                   const auto write = Ctl_Args::decode<Ctl_Args::SettingWrite>(m);
                                                   return write.id == Cfg_Settings::LID_OPEN
                                                          && write.value == QByteArray("false");
                                               }),
                                 10000);

        // Malformed and unknown datagrams are logged and change nothing.
        unit.controlManager().clearReceived();
        QVERIFY(monitor.sendRaw(QByteArray(12, '\x01')));
        QVERIFY(frontEnd.waitForOutput("udpSocket->readDatagram() returned 12 bytes, expected 4 or 8"));
        QVERIFY(monitor.sendRecord(22, 1));
        QVERIFY(frontEnd.waitForOutput("from unknown sender"));
        QCOMPARE(exchange(manager, CPF_IPC_MSG_PING, 1), QList<int>{CPF_IPC_MSG_PING_ACK});
        QCOMPARE(unit.controlManager().receivedKinds(), QList<int>());

        frontEnd.signal(SIGTERM);
        QCOMPARE(frontEnd.waitForExit(), 0);
    }

    // The device keys as the hardware monitor sends them, on a unit that
    // scans with a probe (the control manager pushes back every write, as the
    // unit does): the key path through the soft-key bar to the dispatcher.
    void deviceKeysFromTheHardwareMonitor()
    {
        // The keypad's codes of the keys used here.
        constexpr int kFreeze = Qt::Key_F17;
        constexpr int kDepthPlus = '=';
        constexpr int kGainPlus = Qt::Key_PageUp;
        constexpr int kAudioError = 1;

        Unit unit;
        QVERIFY(unit.start());
        const quint16 port = freeUdpPort();
        FrontEndProcess frontEnd;
        sim::SystemManagerSim manager(port);
        QVERIFY2(runStarted(unit, frontEnd, manager, port), frontEnd.output());
        sim::ControlManagerSim &cm = unit.controlManager();
        sim::HardwareMonitorSim monitor;
        const auto wrote = [&unit](int id) {
            return unit.received(T::CFG_MSG_SET, [id](const Ctl_Msg &m) {
                return Ctl_Args::decode<Ctl_Args::SettingWrite>(m).id == id;
            });
        };

        // Freeze: the key sets the freeze button, the window follows it and
        // freezes the live image.
        QVERIFY(monitor.sendKey(kFreeze));
        QTRY_COMPARE_WITH_TIMEOUT(cm.value(Cfg_Settings::SCANNING_FROZEN), QByteArray("2"), 10000);
        QCOMPARE(cm.value(Cfg_Settings::FREEZE_BUTTON), QByteArray("true"));

        // Depth on a frozen image: the error beep, no depth change.
        cm.clearReceived();
        QVERIFY(monitor.sendKey(kDepthPlus));
        QTRY_VERIFY_WITH_TIMEOUT(unit.received(T::CTL_MSG_AUDIO_USER_NOTIFICATION,
                                               [](const Ctl_Msg &m) {
                                                   return Ctl_Args::decode<Ctl_Args::Sound>(m).sound == kAudioError;
                                               }),
                                 10000);
        QVERIFY(!wrote(Cfg_Settings::DEPTH_INDEX));

        // Freeze again: live; now depth plus shows more, one index less.
        QVERIFY(monitor.sendKey(kFreeze));
        QTRY_COMPARE_WITH_TIMEOUT(cm.value(Cfg_Settings::SCANNING_FROZEN), QByteArray("0"), 10000);
        QCOMPARE(cm.value(Cfg_Settings::FREEZE_BUTTON), QByteArray("false"));
        QVERIFY(monitor.sendKey(kDepthPlus));
        QTRY_COMPARE_WITH_TIMEOUT(cm.value(Cfg_Settings::DEPTH_INDEX), QByteArray("2"), 10000);

        // Gain: manual gain ends automatic gain, one step up.
        cm.setValue(Cfg_Settings::AUTO, "true", true);
        QVERIFY(monitor.sendKey(kGainPlus));
        QTRY_COMPARE_WITH_TIMEOUT(cm.value(Cfg_Settings::GAIN), QByteArray("28"), 10000);
        QCOMPARE(cm.value(Cfg_Settings::AUTO), QByteArray("false"));

        // The hidden sequence Left, Right, Up, Down, Select on the home menu.
        for (const int key : {int(Qt::Key_Left), int(Qt::Key_Right), int(Qt::Key_Up), int(Qt::Key_Down),
                              int(Qt::Key_Return)})
            QVERIFY(monitor.sendKey(key));
        QVERIFY2(frontEnd.waitForOutput("TRACE: 3-key sequence: bring up info menu"), frontEnd.output());

        // The probe pulled out: the banner covers the middle of the image.
        QCOMPARE(unit.screenAlpha(kWidth / 3, kHeight / 2), 0);
        cm.changeProbe("No Probe");
        QVERIFY(frontEnd.waitForOutput("TRACE: Probe name change received. No Probe"));
        QTRY_COMPARE_WITH_TIMEOUT(unit.screenAlpha(kWidth / 3, kHeight / 2), 255, 10000);
        cm.changeProbe("C5-2");
        QTRY_COMPARE_WITH_TIMEOUT(unit.screenAlpha(kWidth / 3, kHeight / 2), 0, 10000);

        frontEnd.signal(SIGTERM);
        QCOMPARE(frontEnd.waitForExit(), 0);
    }

    // What the front end draws reaches the video pipeline: the shared
    // buffers hold the screen, and every drawn rectangle reaches the control
    // manager.
    void overlayReachesTheVideoPipeline()
    {
        Unit unit;
        QVERIFY(unit.start());
        const quint16 port = freeUdpPort();
        FrontEndProcess frontEnd;
        sim::SystemManagerSim manager(port);
        QVERIFY2(runStarted(unit, frontEnd, manager, port), frontEnd.output());

        // Top bar, side bar and soft keys opaque; the image area clear.
        QTRY_VERIFY_WITH_TIMEOUT(unit.overlayAlpha(5, 5) == 255 && unit.overlayAlpha(kWidth - 5, kHeight / 2) == 255
                                     && unit.overlayAlpha(5, kHeight - 5) == 255,
                                 10000);
        QCOMPARE(unit.overlayAlpha(kWidth / 3, kHeight / 2), 0);
        QString why;
        QTRY_VERIFY2_WITH_TIMEOUT(unit.overlayHoldsTheScreen(&why), qPrintable(why), 10000);

        // Following the setting at start-up exported the whole screen, before
        // anything was drawn; each drawing since was reported.
        QCOMPARE(exchange(manager, CPF_IPC_MSG_PING, 1), QList<int>{CPF_IPC_MSG_PING_ACK});
        const QList<QRect> reports = unit.reports();
        QVERIFY(reports.size() > 1);
        QCOMPARE(reports.first(), QRect(0, 0, kWidth, kHeight));
        std::vector<bool> reported(size_t(kWidth) * kHeight, false);
        for (const QRect &rect : reports.mid(1)) {
            const QRect on = rect.intersected(QRect(0, 0, kWidth, kHeight));
            for (int y = on.top(); y <= on.bottom(); ++y)
                std::fill_n(reported.begin() + qsizetype(y) * kWidth + on.left(), on.width(), true);
        }
        const QImage shown = unit.screen();
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (qAlpha(shown.pixel(x, y)) && !reported[size_t(y) * kWidth + x])
                    QFAIL(qPrintable(QStringLiteral("%1,%2 was drawn but never reported").arg(x).arg(y)));
            }
        }

        frontEnd.signal(SIGTERM);
        QCOMPARE(frontEnd.waitForExit(), 0);
    }

    // Switched off, what is drawn stays out of the buffers and unreported;
    // switched on, the whole screen goes out once.
    void exportFollowsTheSetting()
    {
        Unit unit;
        QVERIFY(unit.start());
        const quint16 port = freeUdpPort();
        FrontEndProcess frontEnd;
        sim::SystemManagerSim manager(port);
        QVERIFY2(runStarted(unit, frontEnd, manager, port), frontEnd.output());
        QString why;
        QTRY_VERIFY2_WITH_TIMEOUT(unit.overlayHoldsTheScreen(&why), qPrintable(why), 10000);

        unit.controlManager().setValue(Cfg_Settings::UPDATE_YUVA_BUFFERS, "false", true);
        QVERIFY(frontEnd.waitForOutput("Frame buffer update enabled false"));
        unit.controlManager().clearReceived();
        const QImage before = unit.screen();
        // The top bar shows the new patient.
        unit.controlManager().setValue(Cfg_Settings::PATIENT_NAME, "Bella", true);
        QTRY_VERIFY_WITH_TIMEOUT(unit.screen() != before, 10000);
        QVERIFY(!unit.overlayHoldsTheScreen(&why));

        unit.controlManager().setValue(Cfg_Settings::UPDATE_YUVA_BUFFERS, "true", true);
        QTRY_VERIFY_WITH_TIMEOUT(unit.reports().contains(QRect(0, 0, kWidth, kHeight)), 10000);
        // Nothing was reported while off (the front end sends in order).
        QCOMPARE(unit.reports().first(), QRect(0, 0, kWidth, kHeight));
        QTRY_VERIFY2_WITH_TIMEOUT(unit.overlayHoldsTheScreen(&why), qPrintable(why), 10000);
        QCOMPARE(unit.reports().count(QRect(0, 0, kWidth, kHeight)), 1);

        frontEnd.signal(SIGTERM);
        QCOMPARE(frontEnd.waitForExit(), 0);
    }

    // Without "/fb.alpha" nothing is exported, and with a device that is no
    // driver's there are no interrupts: the front end runs on all the same.
    void runsOnWithoutAlphaBufferAndDriver()
    {
        Faults faults;
        faults.noAlphaBuffer = true;
        faults.driverRefuses = true;
        Unit unit(true, faults);
        QVERIFY(unit.start());
        const quint16 port = freeUdpPort();
        FrontEndProcess frontEnd;
        sim::SystemManagerSim manager(port);
        QVERIFY2(runStarted(unit, frontEnd, manager, port), frontEnd.output());
        QTRY_COMPARE_WITH_TIMEOUT(unit.screenAlpha(5, 5), 255, 10000);

        frontEnd.waitForOutput("Failed to open shared YUV buffer " + unit.videoPipeline().alphaName().toLatin1());
        const QByteArray output = frontEnd.output();
        QVERIFY2(output.contains("Failed to open shared YUV buffer " + unit.videoPipeline().alphaName().toLatin1()
                                 + ", No such file or directory"),
                 output);
        QVERIFY(output.contains("Failed to register with power button driver!"));
        QVERIFY(!output.contains("Frame buffer update enabled"));
        QCOMPARE(exchange(manager, CPF_IPC_MSG_PING, 1), QList<int>{CPF_IPC_MSG_PING_ACK});
        QCOMPARE(unit.reports(), QList<QRect>());

        frontEnd.signal(SIGTERM);
        QCOMPARE(frontEnd.waitForExit(), 0);
    }

    // The driver's SIGUSR1 with the lid closed reaches the control manager;
    // the processor's temperature line shows its notice over the image.
    void interruptsFromThePowerButtonDriver()
    {
        Unit unit;
        QVERIFY(unit.start());
        const quint16 port = freeUdpPort();
        FrontEndProcess frontEnd;
        sim::SystemManagerSim manager(port);
        QVERIFY2(runStarted(unit, frontEnd, manager, port), frontEnd.output());
        QCOMPARE(unit.driver().registeredProcesses(), QList<qint64>{frontEnd.pid()});

        QCOMPARE(unit.overlayAlpha(kWidth / 3, kHeight / 2), 0);
        QVERIFY(unit.driver().setAlarmLines(0xFF & ~IRQ_ALARM_CPU_TEMPERATURE));
        QTRY_VERIFY_WITH_TIMEOUT(unit.overlayAlpha(kWidth / 3, kHeight / 2) > 0, 10000);
        QVERIFY(unit.screenAlpha(kWidth / 3, kHeight / 2) > 0);
        QVERIFY(unit.driver().setAlarmLines(sim::PowerButtonDriverSim::kLinesIdle));

        QCOMPARE(unit.driver().raise(irq_make_word(IRQ_WORD_LID, 1)), 1);
        QTRY_VERIFY_WITH_TIMEOUT(unit.receivedSetting(Cfg_Settings::LID_OPEN, "false"), 10000);
        QVERIFY2(frontEnd.waitForOutput("Received LID IRQ, value: 0x00000001"), frontEnd.output());

        frontEnd.signal(SIGTERM);
        QCOMPARE(frontEnd.waitForExit(), 0);
    }

    void sigtermEndsWithStatusZero_data()
    {
        QTest::addColumn<bool>("released");
        QTest::newRow("waiting for RUN") << false;
        QTest::newRow("event loop") << true;
    }

    void sigtermEndsWithStatusZero()
    {
        QFETCH(bool, released);
        Unit unit;
        QVERIFY(unit.start());
        const quint16 port = freeUdpPort();
        FrontEndProcess frontEnd;
        if (released) {
            QVERIFY2(runUntilMailbox(unit, frontEnd, port), frontEnd.output());
        } else {
            frontEnd.start({QString::number(port)});
            QVERIFY(frontEnd.waitForOutput("Waiting for framebuffer OMX initialization..."));
        }
        frontEnd.signal(SIGTERM);
        QCOMPARE(frontEnd.waitForExit(), 0);
        QVERIFY2(frontEnd.output().contains("QT SHUTDOWN SIGNAL: 15"), frontEnd.output());
        QCOMPARE(frontEnd.output().contains("event loop exited with code 0"), released);
    }

    void sigsegvAppendsOneCrashRecord()
    {
        Unit unit;
        QVERIFY(unit.start());
        const quint16 port = freeUdpPort();
        FrontEndProcess frontEnd;
        sim::SystemManagerSim manager(port);
        QVERIFY2(runStarted(unit, frontEnd, manager, port), frontEnd.output());
        frontEnd.signal(SIGSEGV);
        QCOMPARE(frontEnd.waitForExit(), 1);

        QFile record(unit.path(QStringLiteral("/home/root/veltrin_data/.local_system/qt_stack_trace")));
        QVERIFY(record.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(record.readAll());
        QCOMPARE(text.count(QStringLiteral("QT CRASH signal=")), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("QT CRASH signal=SIGSEGV pid=0x[0-9a-f]{8} pc=0x[0-9a-f]{8} "
                                                   "addr=0x[0-9a-f]{8}\nRaw backtrace:\n"))
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
    }

    void powerButton_data()
    {
        QTest::addColumn<int>("savePercent"); // -1: the control manager does not answer
        QTest::addColumn<bool>("powersOff");
        QTest::newRow("save running") << 99 << false;
        QTest::newRow("save complete") << 100 << true;
        QTest::newRow("save completion unanswered") << -1 << true;
    }

    void powerButton()
    {
        QFETCH(int, savePercent);
        QFETCH(bool, powersOff);
        Unit unit;
        QVERIFY(unit.start());
        unit.controlManager().setHandler(T::CTL_MSG_SAVE_COMPLETION_PERCENTAGE,
                                         [savePercent](const Ctl_Msg &request) -> std::optional<Ctl_Msg> {
                                             if (savePercent < 0)
                                                 return std::nullopt;
                                             Ctl_Msg reply = request;
                                             reply.status = CPF_OK;
                                             Ctl_Args::encode(Ctl_Args::SaveProgress{savePercent}, reply);
                                             return reply;
                                         });
        const quint16 port = freeUdpPort();
        FrontEndProcess frontEnd;
        sim::SystemManagerSim manager(port);
        QVERIFY2(runStarted(unit, frontEnd, manager, port), frontEnd.output());

        sim::HardwareMonitorSim monitor;
        QVERIFY(monitor.sendRecord(5, 0)); // released: nothing
        QVERIFY(monitor.sendRecord(5, 1));
        if (powersOff) {
            QCOMPARE(frontEnd.waitForExit(), 0);
            QVERIFY2(frontEnd.output().contains("Power button pressed, shutting down!"), frontEnd.output());
            QCOMPARE(frontEnd.output().contains("the save completion is unknown"), savePercent < 0);
            return;
        }
        // Refused: the front end answers on once it has handled the record.
        QTRY_VERIFY_WITH_TIMEOUT(unit.received(T::CTL_MSG_SAVE_COMPLETION_PERCENTAGE), 10000);
        QCOMPARE(exchange(manager, CPF_IPC_MSG_PING, 1), QList<int>{CPF_IPC_MSG_PING_ACK});
        QVERIFY(frontEnd.running());
        QVERIFY(!frontEnd.output().contains("Power button pressed"));
        frontEnd.signal(SIGTERM);
        QCOMPARE(frontEnd.waitForExit(), 0);
    }

    void withoutTheClockChipTheScreenShowsTheHardwareFailure()
    {
        Unit unit(false);
        QVERIFY(unit.start());
        const quint16 port = freeUdpPort();
        FrontEndProcess frontEnd;
        sim::SystemManagerSim manager(port);
        QVERIFY2(runUntilMailbox(unit, frontEnd, port), frontEnd.output());
        // The window, made before it opened its mailbox, would poll from now.
        QElapsedTimer sinceMade;
        sinceMade.start();
        QCOMPARE(manager.open(), CPF_OK);
        QCOMPARE(exchange(manager, CPF_IPC_MSG_START, 2, 30000), QList<int>({7, CPF_IPC_MSG_START_COMP}));
        QVERIFY(frontEnd.waitForOutput("SI5332 not available!"));
        // The notice covers the image area, which is clear otherwise.
        QTRY_VERIFY_WITH_TIMEOUT(unit.screenAlpha(kWidth / 3, kHeight / 2) > 0, 10000);
        // Registered, but the alarm lines are not polled: nothing has read
        // them a poll's period (4096 ms) on.
        QCOMPARE(unit.driver().registeredProcesses(), QList<qint64>{frontEnd.pid()});
        QTest::qWait(int(qMax<qint64>(0, 4096 + 1000 - sinceMade.elapsed())));
        QCOMPARE(unit.driver().reads(), 0);
        frontEnd.signal(SIGTERM);
        QCOMPARE(frontEnd.waitForExit(), 0);
    }

    // veltrin-devsim as the unit: it releases the front end, plays the
    // system manager, and at its own end shuts the front end down.
    // It also shows, and on SIGUSR2 writes to its --png file, the display
    // as its video pipeline composes it.
    void theSimulatorRunsTheFrontEnd()
    {
        TestDeviceRoot root;
        const quint16 port = freeUdpPort();
        DevSimProcess devsim(QStringLiteral(DEVSIM_PATH));
        const QString picture = root.file(QStringLiteral("/display.png"));
        QVERIFY2(devsim.start(root.path(), {QStringLiteral("--frontend-port"), QString::number(port),
                                            QStringLiteral("--png"), picture}),
                 devsim.output());
        FrontEndProcess frontEnd;
        frontEnd.start({QString::number(port)});

        const QByteArray answered = "to port " + QByteArray::number(port) + " answered with ";
        QTRY_VERIFY_WITH_TIMEOUT(devsim.output().contains("system manager: START " + answered + "7 5"), 30000);
        QVERIFY2(devsim.output().contains("system manager: INIT " + answered + "3 1"), devsim.output());

        // The same buffers composed here, with the scan in the ZOL3 model's
        // image area: the picture devsim writes must be this one.
        sim::VideoPipelineSim pipeline(kWidth, kHeight);
        pipeline.setImageArea(QRect(0, 30, 720, 540));
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.compose().pixel(5, kHeight - 5) != pipeline.ultrasoundImage().pixel(5, kHeight - 5), 10000);
        int written = 0;
        QImage composed;
        QImage saved;
        // The screen may change (the clock) between the two compositions.
        for (int attempt = 0; attempt < 3 && (saved.isNull() || saved != composed); ++attempt) {
            devsim.signal(SIGUSR2);
            ++written;
            QTRY_COMPARE_WITH_TIMEOUT(devsim.output().count("display written to " + picture.toLocal8Bit()), written, 10000);
            composed = pipeline.compose();
            saved = QImage(picture).convertToFormat(composed.format());
        }
        QCOMPARE(saved.size(), QSize(kWidth, kHeight));
        QVERIFY(saved == composed);
        // The scan shows where the overlay is clear.
        QCOMPARE(saved.pixel(360, 300), pipeline.ultrasoundImage().pixel(360, 300));
        QCOMPARE(devsim.stop(), 0);
        QVERIFY2(devsim.output().contains("system manager: SHUTDOWN " + answered + "9"), devsim.output());
        QCOMPARE(frontEnd.waitForExit(), 0);
    }
};

QTEST_GUILESS_MAIN(TestFrontEnd)
#include "tst_frontend.moc"
