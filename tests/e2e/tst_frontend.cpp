// QtFrontEnd as the device runs it: started with its mailbox port under a
// device root, released by the video pipeline, driven by the system manager
// and the hardware monitor, ended by SHUTDOWN, the power button or a signal.
// The other processes are the stand-ins of sim/, in this process (so that
// the test sees what reached the control manager) or as veltrin-devsim.

#include "BootEnvironment.h"
#include "ControlManagerSim.h"
#include "DevSimProcess.h"
#include "FpgaSim.h"
#include "FrontEndOnUnit.h"
#include "FrontEndProcess.h"
#include "HardwareMonitorSim.h"
#include "PowerButtonDriverSim.h"
#include "SavedMedia.h"
#include "StubTool.h"
#include "SystemManagerSim.h"
#include "TestDeviceRoot.h"
#include "UsbStickSim.h"
#include "VideoPipelineSim.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using namespace e2e;

bool isFifo(const QString &path)
{
    struct stat st {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// The heaps glibc has made for threads of the process pid beside the main
// one, as /proc shows them; -1 when it cannot be read. Each such heap is one
// reservation of 64 MiB (twice the largest mmap threshold of a 64-bit
// glibc), aligned to its size so that a chunk finds its heap by its address:
// an anonymous mapping at a multiple of 64 MiB, readable and writable as far
// as the heap has grown, the rest up to the next multiple reserved without
// access. The main heap ("[heap]") and thread stacks (their guard below
// them) look otherwise.
int threadHeaps(qint64 pid)
{
    constexpr quint64 kHeapSize = quint64(64) << 20;
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    struct Mapping {
        quint64 start = 0;
        quint64 end = 0;
        QByteArray access;
        bool anonymous = false;
    };
    QList<Mapping> mappings;
    // start-end access offset device inode [path]
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 5)
            continue;
        const QList<QByteArray> range = fields.at(0).split('-');
        if (range.size() != 2)
            continue;
        mappings << Mapping{range.at(0).toULongLong(nullptr, 16), range.at(1).toULongLong(nullptr, 16), fields.at(1),
            fields.size() == 5 && fields.at(4) == "0"};
    }
    int heaps = 0;
    for (qsizetype i = 0; i < mappings.size(); ++i) {
        const Mapping &first = mappings.at(i);
        if (!first.anonymous || first.access != "rw-p" || first.start % kHeapSize != 0)
            continue;
        quint64 reached = first.end;
        for (qsizetype j = i + 1; j < mappings.size() && reached < first.start + kHeapSize; ++j) {
            const Mapping &next = mappings.at(j);
            if (next.start != reached || !next.anonymous || next.access != "---p")
                break;
            reached = next.end;
        }
        heaps += reached >= first.start + kHeapSize ? 1 : 0;
    }
    return heaps;
}
} // namespace

class TestFrontEnd : public QObject
{
    Q_OBJECT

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
        FrontEndOnUnit run;
        QVERIFY2(run.start(FrontEndOnUnit::Launched), run.why());

        // It waits for the video pipeline: the FIFO is there, the mailbox is not.
        QTRY_VERIFY_WITH_TIMEOUT(isFifo(run.unit.path(QStringLiteral("/tmp/qtstartup"))), 20000);
        QVERIFY(run.frontEnd.running());
        QVERIFY(boundAddress(run.port).isEmpty());
        run.unit.videoPipeline().releaseStartup();
        QVERIFY(run.unit.videoPipeline().waitReleased(5000));
        QTRY_VERIFY_WITH_TIMEOUT(!boundAddress(run.port).isEmpty(), 20000);
        // Only processes of this unit reach its mailbox and its keypad port.
        QCOMPARE(boundAddress(run.port), QByteArray("0100007F"));
        QCOMPARE(boundAddress(5678), QByteArray("0100007F"));

        QCOMPARE(run.manager.open(), CPF_OK);
        QCOMPARE(exchange(run.manager, CPF_IPC_MSG_INIT, 2), QList<int>({3, CPF_IPC_MSG_INIT_COMP}));
        QCOMPARE(exchange(run.manager, CPF_IPC_MSG_PING, 1), QList<int>{CPF_IPC_MSG_PING_ACK});
        // Until START only the main window is up, transparent.
        QCOMPARE(run.unit.screenAlpha(5, kHeight - 5), 0);

        QCOMPARE(exchange(run.manager, CPF_IPC_MSG_START, 2, 30000), QList<int>({7, CPF_IPC_MSG_START_COMP}));
        // The screen: top bar and soft-key bar opaque, the image area clear.
        QTRY_COMPARE_WITH_TIMEOUT(run.unit.screenAlpha(5, kHeight - 5), 255, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(run.unit.screenAlpha(5, 5), 255, 10000);
        QCOMPARE(run.unit.screenAlpha(kWidth / 3, kHeight / 2), 0);
        QVERIFY(run.unit.received(T::CTL_MSG_SET_SOURCE));

        QCOMPARE(exchange(run.manager, CPF_IPC_MSG_START, 1, 500), QList<int>());
        QCOMPARE(exchange(run.manager, CPF_IPC_MSG_PING, 1), QList<int>{CPF_IPC_MSG_PING_ACK});
        // Kinds it does not know get nothing.
        QCOMPARE(exchange(run.manager, CPF_IPC_MSG_PAYLOAD, 1, 300), QList<int>());

        QCOMPARE(exchange(run.manager, CPF_IPC_MSG_SHUTDOWN, 1), QList<int>{CPF_IPC_MSG_SHUTDOWN_COMP});
        QCOMPARE(run.frontEnd.waitForExit(), 0);
        const QByteArray output = run.frontEnd.output();
        QVERIFY2(output.contains("TRACE: QtFrontEnd: shutting down as directed by sys"), output);
        QVERIFY(output.contains("QT SHUTDOWN SIGNAL: 15"));
        // The power-off notice stays 500 ms before the end, by the front
        // end's own clock (its log's time stamps): when the test reads the
        // answer says nothing of when it was sent.
        const auto stampOf = [&output](const QByteArray &text) {
            for (const QByteArray &line : output.split('\n')) {
                if (line.contains(text))
                    return line.left(line.indexOf(' ')).toDouble();
            }
            return 0.0;
        };
        const double answered = stampOf("shutting down as directed by sys");
        const double ended = stampOf("QT SHUTDOWN SIGNAL: 15");
        QVERIFY2(answered > 0 && ended - answered >= 0.5, qPrintable(QStringLiteral("%1 s").arg(ended - answered)));
    }

    void keysAndRecordsFromTheHardwareMonitor()
    {
        FrontEndOnUnit run;
        QVERIFY2(run.start(), run.why());
        sim::HardwareMonitorSim monitor;

        // A key code is a key press of the keypad: the soft-key bar takes
        // it, and the key click is requested.
        run.unit.controlManager().clearReceived();
        QVERIFY(monitor.sendKey(Qt::Key_F1));
        QTRY_VERIFY_WITH_TIMEOUT(
            run.unit.received(T::CTL_MSG_AUDIO_USER_NOTIFICATION,
                [](const Ctl_Msg &m) { return Ctl_Args::decode<Ctl_Args::Sound>(m).sound == AUDIO_KEY_CLICK; }),
            10000);

        // A record: the lid closed.
        QVERIFY(monitor.sendRecord(0, 1));
        QTRY_VERIFY_WITH_TIMEOUT(run.unit.received(T::CFG_MSG_SET,
                                     [](const Ctl_Msg &m) {
                                         const auto write = Ctl_Args::decode<Ctl_Args::SettingWrite>(m);
                                         return write.id == Cfg_Settings::LID_OPEN
                                             && write.value == QByteArray("false");
                                     }),
            10000);

        // Malformed and unknown datagrams are logged and change nothing. What
        // the lid set off must have arrived first: on a loaded machine its
        // redraws and reads can still be on their way.
        QVERIFY(run.unit.waitQuiet());
        run.unit.controlManager().clearReceived();
        QVERIFY(monitor.sendRaw(QByteArray(12, '\x01')));
        QVERIFY(run.frontEnd.waitForOutput("udpSocket->readDatagram() returned 12 bytes, expected 4 or 8"));
        QVERIFY(monitor.sendRecord(22, 1));
        QVERIFY(run.frontEnd.waitForOutput("from unknown sender"));
        QCOMPARE(exchange(run.manager, CPF_IPC_MSG_PING, 1), QList<int>{CPF_IPC_MSG_PING_ACK});
        QCOMPARE(run.unit.controlManager().receivedKinds(), QList<int>());

        QCOMPARE(run.end(), 0);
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

        FrontEndOnUnit run;
        QVERIFY2(run.start(), run.why());
        sim::ControlManagerSim &cm = run.unit.controlManager();
        sim::HardwareMonitorSim monitor;
        const auto wrote = [&run](int id) {
            return run.unit.received(T::CFG_MSG_SET,
                [id](const Ctl_Msg &m) { return Ctl_Args::decode<Ctl_Args::SettingWrite>(m).id == id; });
        };

        // Freeze: the key sets the freeze button, the window follows it and
        // freezes the live image.
        QVERIFY(monitor.sendKey(kFreeze));
        QTRY_COMPARE_WITH_TIMEOUT(cm.value(Cfg_Settings::SCANNING_FROZEN), QByteArray("2"), 10000);
        QCOMPARE(cm.value(Cfg_Settings::FREEZE_BUTTON), QByteArray("true"));

        // Depth on a frozen image: the error beep, no depth change.
        cm.clearReceived();
        QVERIFY(monitor.sendKey(kDepthPlus));
        QTRY_VERIFY_WITH_TIMEOUT(
            run.unit.received(T::CTL_MSG_AUDIO_USER_NOTIFICATION,
                [](const Ctl_Msg &m) { return Ctl_Args::decode<Ctl_Args::Sound>(m).sound == kAudioError; }),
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
        QVERIFY(run.frontEndHas(Cfg_Settings::AUTO, "true"));
        QVERIFY(monitor.sendKey(kGainPlus));
        QTRY_COMPARE_WITH_TIMEOUT(cm.value(Cfg_Settings::GAIN), QByteArray("28"), 10000);
        QCOMPARE(cm.value(Cfg_Settings::AUTO), QByteArray("false"));

        // The hidden sequence Left, Right, Up, Down, Select on the home menu.
        for (const int key :
            {int(Qt::Key_Left), int(Qt::Key_Right), int(Qt::Key_Up), int(Qt::Key_Down), int(Qt::Key_Return)})
            QVERIFY(monitor.sendKey(key));
        QVERIFY2(run.frontEnd.waitForOutput("TRACE: 3-key sequence: bring up info menu"), run.frontEnd.output());

        // The probe pulled out: the banner covers the middle of the image.
        QCOMPARE(run.unit.screenAlpha(kWidth / 3, kHeight / 2), 0);
        cm.changeProbe("No Probe");
        QVERIFY(run.frontEnd.waitForOutput("TRACE: Probe name change received. No Probe"));
        QTRY_COMPARE_WITH_TIMEOUT(run.unit.screenAlpha(kWidth / 3, kHeight / 2), 255, 10000);
        cm.changeProbe("C5-2");
        QTRY_COMPARE_WITH_TIMEOUT(run.unit.screenAlpha(kWidth / 3, kHeight / 2), 0, 10000);

        QCOMPARE(run.end(), 0);
    }

    // What the front end draws reaches the video pipeline: the shared
    // buffers hold the screen, and every drawn rectangle reaches the control
    // manager.
    void overlayReachesTheVideoPipeline()
    {
        FrontEndOnUnit run;
        QVERIFY2(run.start(), run.why());

        // Top bar, side bar and soft keys opaque; the image area clear.
        QTRY_VERIFY_WITH_TIMEOUT(run.unit.overlayAlpha(5, 5) == 255
                && run.unit.overlayAlpha(kWidth - 5, kHeight / 2) == 255
                && run.unit.overlayAlpha(5, kHeight - 5) == 255,
            10000);
        QCOMPARE(run.unit.overlayAlpha(kWidth / 3, kHeight / 2), 0);
        QString why;
        QTRY_VERIFY2_WITH_TIMEOUT(run.unit.overlayHoldsTheScreen(&why), qPrintable(why), 10000);

        // Following the setting at start-up exported the whole screen, before
        // anything was drawn; each drawing since was reported.
        QCOMPARE(exchange(run.manager, CPF_IPC_MSG_PING, 1), QList<int>{CPF_IPC_MSG_PING_ACK});
        const QList<QRect> reports = run.unit.reports();
        QVERIFY(reports.size() > 1);
        QCOMPARE(reports.first(), QRect(0, 0, kWidth, kHeight));
        std::vector<bool> reported(size_t(kWidth) * kHeight, false);
        for (const QRect &rect : reports.mid(1)) {
            const QRect on = rect.intersected(QRect(0, 0, kWidth, kHeight));
            for (int y = on.top(); y <= on.bottom(); ++y)
                std::fill_n(reported.begin() + qsizetype(y) * kWidth + on.left(), on.width(), true);
        }
        const QImage shown = run.unit.screen();
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (qAlpha(shown.pixel(x, y)) && !reported[size_t(y) * kWidth + x])
                    QFAIL(qPrintable(QStringLiteral("%1,%2 was drawn but never reported").arg(x).arg(y)));
            }
        }

        QCOMPARE(run.end(), 0);
    }

    // Switched off, what is drawn stays out of the buffers and unreported;
    // switched on, the whole screen goes out once.
    void exportFollowsTheSetting()
    {
        FrontEndOnUnit run;
        QVERIFY2(run.start(), run.why());
        QString why;
        QTRY_VERIFY2_WITH_TIMEOUT(run.unit.overlayHoldsTheScreen(&why), qPrintable(why), 10000);

        run.unit.controlManager().setValue(Cfg_Settings::UPDATE_YUVA_BUFFERS, "false", true);
        QVERIFY(run.frontEnd.waitForOutput("Frame buffer update enabled false"));
        run.unit.controlManager().clearReceived();
        const QImage before = run.unit.screen();
        // The top bar shows the new patient.
        run.unit.controlManager().setValue(Cfg_Settings::PATIENT_NAME, "Bella", true);
        QTRY_VERIFY_WITH_TIMEOUT(run.unit.screen() != before, 10000);
        QVERIFY(!run.unit.overlayHoldsTheScreen(&why));

        run.unit.controlManager().setValue(Cfg_Settings::UPDATE_YUVA_BUFFERS, "true", true);
        QTRY_VERIFY_WITH_TIMEOUT(run.unit.reports().contains(QRect(0, 0, kWidth, kHeight)), 10000);
        // Nothing was reported while off (the front end sends in order).
        QCOMPARE(run.unit.reports().first(), QRect(0, 0, kWidth, kHeight));
        QTRY_VERIFY2_WITH_TIMEOUT(run.unit.overlayHoldsTheScreen(&why), qPrintable(why), 10000);
        QCOMPARE(run.unit.reports().count(QRect(0, 0, kWidth, kHeight)), 1);

        QCOMPARE(run.end(), 0);
    }

    // Without "/fb.alpha" nothing is exported, and with a device that is no
    // driver's there are no interrupts: the front end runs on all the same.
    void runsOnWithoutAlphaBufferAndDriver()
    {
        Faults faults;
        faults.noAlphaBuffer = true;
        faults.driverRefuses = true;
        FrontEndOnUnit run(true, faults);
        QVERIFY2(run.start(), run.why());
        QTRY_COMPARE_WITH_TIMEOUT(run.unit.screenAlpha(5, 5), 255, 10000);

        const QByteArray alphaName = run.unit.videoPipeline().alphaName().toLatin1();
        run.frontEnd.waitForOutput("Failed to open shared YUV buffer " + alphaName);
        const QByteArray output = run.frontEnd.output();
        QVERIFY2(
            output.contains("Failed to open shared YUV buffer " + alphaName + ", No such file or directory"), output);
        QVERIFY(output.contains("Failed to register with power button driver!"));
        QVERIFY(!output.contains("Frame buffer update enabled"));
        QCOMPARE(exchange(run.manager, CPF_IPC_MSG_PING, 1), QList<int>{CPF_IPC_MSG_PING_ACK});
        QCOMPARE(run.unit.reports(), QList<QRect>());

        QCOMPARE(run.end(), 0);
    }

    // The driver's SIGUSR1 with the lid closed reaches the control manager;
    // the processor's temperature line shows its notice over the image.
    void interruptsFromThePowerButtonDriver()
    {
        FrontEndOnUnit run;
        QVERIFY2(run.start(), run.why());
        QCOMPARE(run.unit.driver().registeredProcesses(), QList<qint64>{run.frontEnd.pid()});

        QCOMPARE(run.unit.overlayAlpha(kWidth / 3, kHeight / 2), 0);
        QVERIFY(run.unit.driver().setAlarmLines(0xFF & ~IRQ_ALARM_CPU_TEMPERATURE));
        QTRY_VERIFY_WITH_TIMEOUT(run.unit.overlayAlpha(kWidth / 3, kHeight / 2) > 0, 10000);
        QVERIFY(run.unit.screenAlpha(kWidth / 3, kHeight / 2) > 0);
        QVERIFY(run.unit.driver().setAlarmLines(sim::PowerButtonDriverSim::kLinesIdle));

        QCOMPARE(run.unit.driver().raise(irq_make_word(IRQ_WORD_LID, 1)), 1);
        QTRY_VERIFY_WITH_TIMEOUT(run.unit.receivedSetting(Cfg_Settings::LID_OPEN, "false"), 10000);
        QVERIFY2(run.frontEnd.waitForOutput("Received LID IRQ, value: 0x00000001"), run.frontEnd.output());

        QCOMPARE(run.end(), 0);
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
        FrontEndOnUnit run;
        QVERIFY2(run.start(released ? FrontEndOnUnit::MailboxOpen : FrontEndOnUnit::Launched), run.why());
        if (!released)
            QVERIFY(run.frontEnd.waitForOutput("Waiting for framebuffer OMX initialization..."));
        QCOMPARE(run.end(), 0);
        QVERIFY2(run.frontEnd.output().contains("QT SHUTDOWN SIGNAL: 15"), run.frontEnd.output());
        QCOMPARE(run.frontEnd.output().contains("event loop exited with code 0"), released);
    }

    // Every thread of the front end allocates from the main thread's heap,
    // bounded so before any thread starts: what a short-lived worker frees
    // is given back with the rest when the screens settle, instead of staying
    // at the top of a heap of its own. Seen from outside, the started front
    // end runs threads and glibc made no heap for any of them.
    void everyThreadAllocatesFromTheMainHeap()
    {
        // The reading finds the heap of a thread that allocates beside the
        // main one where nothing bounds the heaps, as in this process.
        std::thread([] {
            std::unique_ptr<char[]> bytes(new char[4096]);
            bytes[0] = 1;
        }).join();
        QVERIFY2(threadHeaps(QCoreApplication::applicationPid()) > 0,
            "this process's threads share one heap (MALLOC_ARENA_MAX or GLIBC_TUNABLES?): the reading cannot tell");
        // Only the front end's own start bounds its heaps.
        qunsetenv("MALLOC_ARENA_MAX");
        qunsetenv("GLIBC_TUNABLES");

        FrontEndOnUnit run;
        QVERIFY2(run.start(), run.why());
        // Its threads have run: the screen is built, and the event loop
        // answers the command server.
        QVERIFY(run.roundTrip());
        const QStringList threads =
            QDir(QStringLiteral("/proc/%1/task").arg(run.frontEnd.pid())).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QVERIFY2(threads.size() > 1, qPrintable(threads.join(u' ')));
        QCOMPARE(threadHeaps(run.frontEnd.pid()), 0);
        QCOMPARE(run.end(), 0);
    }

    void sigsegvAppendsOneCrashRecord()
    {
        FrontEndOnUnit run;
        QVERIFY2(run.start(), run.why());
        run.frontEnd.signal(SIGSEGV);
        QCOMPARE(run.frontEnd.waitForExit(), 1);

        QFile record(run.unit.path(QStringLiteral("/home/root/veltrin_data/.local_system/qt_stack_trace")));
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
        FrontEndOnUnit run;
        QVERIFY(run.startUnit());
        run.unit.controlManager().setHandler(
            T::CTL_MSG_SAVE_COMPLETION_PERCENTAGE, [savePercent](const Ctl_Msg &request) -> std::optional<Ctl_Msg> {
                if (savePercent < 0)
                    return std::nullopt;
                Ctl_Msg reply = request;
                reply.status = CPF_OK;
                Ctl_Args::encode(Ctl_Args::SaveProgress{savePercent}, reply);
                return reply;
            });
        QVERIFY2(run.start(), run.why());

        sim::HardwareMonitorSim monitor;
        QVERIFY(monitor.sendRecord(5, 0)); // released: nothing
        QVERIFY(monitor.sendRecord(5, 1));
        if (powersOff) {
            // Unanswered, the question takes the front end's reply timeout.
            QCOMPARE(run.frontEnd.waitForExit(FrontEndProcess::kReplyTimeoutMs + 60000), 0);
            QVERIFY2(run.frontEnd.output().contains("Power button pressed, shutting down!"), run.frontEnd.output());
            QCOMPARE(run.frontEnd.output().contains("the save completion is unknown"), savePercent < 0);
            return;
        }
        // Refused: the front end answers on once it has handled the record.
        QTRY_VERIFY_WITH_TIMEOUT(run.unit.received(T::CTL_MSG_SAVE_COMPLETION_PERCENTAGE), 10000);
        QCOMPARE(exchange(run.manager, CPF_IPC_MSG_PING, 1), QList<int>{CPF_IPC_MSG_PING_ACK});
        QVERIFY(run.frontEnd.running());
        QVERIFY(!run.frontEnd.output().contains("Power button pressed"));
        QCOMPARE(run.end(), 0);
    }

    void withoutTheClockChipTheScreenShowsTheHardwareFailure()
    {
        FrontEndOnUnit run(false);
        QVERIFY2(run.start(FrontEndOnUnit::MailboxOpen), run.why());
        QCOMPARE(run.manager.open(), CPF_OK);
        QCOMPARE(exchange(run.manager, CPF_IPC_MSG_START, 2, 30000), QList<int>({7, CPF_IPC_MSG_START_COMP}));
        QVERIFY(run.frontEnd.waitForOutput("SI5332 not available!"));
        // The notice covers the image area, which is clear otherwise.
        QTRY_VERIFY_WITH_TIMEOUT(run.unit.screenAlpha(kWidth / 3, kHeight / 2) > 0, 10000);
        // Registered, but the alarm lines are not polled: nothing has read
        // them once the front end has run its timers of the next poll period
        // (4096 ms), when a poll started with the window would have come.
        QCOMPARE(run.unit.driver().registeredProcesses(), QList<qint64>{run.frontEnd.pid()});
        QVERIFY2(run.waitForFrontEndTime(4096), run.frontEnd.output().right(3000).constData());
        QCOMPARE(run.unit.driver().reads(), 0);
        QCOMPARE(run.end(), 0);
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
        QVERIFY2(devsim.start(root.path(),
                     {QStringLiteral("--frontend-port"), QString::number(port), QStringLiteral("--png"), picture}),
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
        QTRY_VERIFY_WITH_TIMEOUT(
            pipeline.compose().pixel(5, kHeight - 5) != pipeline.ultrasoundImage().pixel(5, kHeight - 5), 10000);
        int written = 0;
        QImage composed;
        QImage saved;
        // The screen may change (the clock) between the two compositions.
        for (int attempt = 0; attempt < 3 && (saved.isNull() || saved != composed); ++attempt) {
            devsim.signal(SIGUSR2);
            ++written;
            QTRY_COMPARE_WITH_TIMEOUT(
                devsim.output().count("display written to " + picture.toLocal8Bit()), written, 10000);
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

    // Under veltrin-devsim, as scripts/run starts it, the charger and the
    // battery's gas gauge answer as the unit's drivers do: the side bar's
    // gauge shows the battery's charge at its first poll, and the front
    // end's log holds no failed read of them.
    void theSimulatorPlaysTheChargerAsTheUnitHasIt()
    {
        TestDeviceRoot root;
        const quint16 port = freeUdpPort();
        DevSimProcess devsim(QStringLiteral(DEVSIM_PATH));
        QVERIFY2(devsim.start(root.path(), {QStringLiteral("--frontend-port"), QString::number(port)}),
            devsim.output());
        FrontEndProcess frontEnd;
        frontEnd.start({QString::number(port)});
        const QByteArray answered = "to port " + QByteArray::number(port) + " answered with ";
        QTRY_VERIFY_WITH_TIMEOUT(devsim.output().contains("system manager: START " + answered + "7 5"), 60000);

        // The gauge's segments are the only dark green on the screen the
        // front end mirrors into the LCD framebuffer.
        auto segmentPixels = [&] {
            const QByteArray bytes = root.readFile(QStringLiteral("/dev/fb1"));
            if (bytes.size() != kWidth * kHeight * 4)
                return 0;
            const QImage screen(
                reinterpret_cast<const uchar *>(bytes.constData()), kWidth, kHeight, QImage::Format_ARGB32);
            int pixels = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    pixels += QColor(screen.pixel(x, y)) == QColor(Qt::darkGreen) ? 1 : 0;
            return pixels;
        };
        QTRY_VERIFY_WITH_TIMEOUT(segmentPixels() > 100 || frontEnd.output().contains("read failure"), 60000);
        QVERIFY2(!frontEnd.output().contains("read failure"),
            ("dark green pixels: " + QByteArray::number(segmentPixels()) + "; " + frontEnd.output().right(3000))
                .constData());
        QVERIFY(segmentPixels() > 100);
        QCOMPARE(devsim.stop(), 0);
        QCOMPARE(frontEnd.waitForExit(), 0);
    }

    // Under veltrin-devsim, as scripts/run starts it, a stand-in stick
    // plugged by a request to the simulator is found by the front end's
    // drive service, and the browser's Export puts the highlighted stored
    // image onto it: under the root's /media/sda1 while it is in, kept for
    // it once it is pulled.
    void theSimulatorsStickTakesAnExport()
    {
        TestDeviceRoot root;
        const quint16 port = freeUdpPort();
        const QString relative = QStringLiteral("/Patients/Bella/2024Mar05_10.00/scan_0001.jpg");
        const QByteArray jpeg =
            sim::SavedMedia::encodeJpeg(sim::SavedMedia::syntheticScan(QSize(800, 600)), QByteArray());
        QVERIFY(root.writeFile(QStringLiteral("/home/root/veltrin_data") + relative, jpeg));
        DevSimProcess devsim(QStringLiteral(DEVSIM_PATH));
        QVERIFY2(devsim.start(root.path(),
                     {QStringLiteral("--frontend-port"), QString::number(port), QStringLiteral("--set"),
                         QStringLiteral("PATIENT_NAME=Bella"), QStringLiteral("--set"),
                         QStringLiteral("PATIENT_DIRECTORY=Bella"), QStringLiteral("--set"),
                         QStringLiteral("SYSTEM_START_TIME=2024Mar05_10.00"), QStringLiteral("--set"),
                         QStringLiteral("PACS_UPLOAD=Off")}),
            devsim.output());
        FrontEndProcess frontEnd;
        frontEnd.start({QString::number(port)});
        const QByteArray answered = "to port " + QByteArray::number(port) + " answered with ";
        QTRY_VERIFY_WITH_TIMEOUT(devsim.output().contains("system manager: START " + answered + "7 5"), 60000);

        const qsizetype mark = frontEnd.outputMark();
        QByteArray answer;
        QCOMPARE(devsim.request({QStringLiteral("--plug"), QStringLiteral("STICK")}, &answer), 0);
        QVERIFY2(frontEnd.waitForOutput("mounted at [/media/sda1], named [USBSTICK]", 60000, mark),
            frontEnd.output().right(3000).constData());
        // The browser opens after the plug's last scan, so that none comes
        // while it is open.
        QVERIFY2(waitForDriveScansOver(frontEnd), frontEnd.output().right(3000).constData());

        sim::VideoPipelineSim pipeline(kWidth, kHeight);
        QVERIFY(sendKey('+') && roundTrip()); // Review
        QTRY_VERIFY_WITH_TIMEOUT(coveredShare(readShm(pipeline.alphaName(), kWidth * kHeight), kWidth) > 0.9, 60000);
        QVERIFY(sendKey(Qt::Key_F4) && roundTrip()); // the browser's Export
        const QString onStick = root.file(QStringLiteral("/media/sda1") + relative);
        QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(onStick), frontEnd.output().right(3000).constData(), 60000);
        // The copy takes its name once it is whole.
        QCOMPARE(root.readFile(QStringLiteral("/media/sda1") + relative), jpeg);

        QCOMPARE(devsim.request({QStringLiteral("--pull"), QStringLiteral("STICK")}, &answer), 0);
        QCOMPARE(root.readFile(sim::UsbStickSim::storedFolder(QStringLiteral("STICK")) + relative), jpeg);
        QVERIFY(!QFileInfo::exists(root.file(QStringLiteral("/media/sda1"))));
        QCOMPARE(devsim.stop(), 0);
        QCOMPARE(frontEnd.waitForExit(), 0);
    }
};

QTEST_GUILESS_MAIN(TestFrontEnd)
#include "tst_frontend.moc"
