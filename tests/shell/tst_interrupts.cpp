// The main window's hardware interrupts in this process: its registration on
// the power-button driver's stand-in, the interrupt words that come with
// SIGUSR1 (this process is the registered one), the FPGA's probe interrupts
// (also as the hardware monitor's records on the window's port) and the
// alarm-line polling.

#include "Catchup.h"
#include "FrontEndTest.h"

#include "AlarmStatus.h"
#include "ButtonBar.h"
#include "DeviceRoot.h"
#include "Fpga.h"
#include "FpgaSim.h"
#include "HardwareMonitorSim.h"
#include "KeyContainer.h"
#include "MessageDialog.h"
#include "PowerButtonDriverSim.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "SideBar.h"
#include "StdoutCapture.h"
#include "VeltrinApplication.h"
#include "VideoPane.h"
#include "irq_device.h"
#include "mainwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <memory>
#include <unistd.h>

namespace {
using S = Cfg_Settings;
using T = Ctl_MsgTypes;

bool textShown(const QString &text)
{
    for (QWidget *widget : QApplication::allWidgets()) {
        const auto *label = qobject_cast<QLabel *>(widget);
        if (label && label->isVisible() && label->text() == text)
            return true;
    }
    return false;
}

QList<MessageDialog *> notices(const QString &title)
{
    QList<MessageDialog *> found;
    for (MessageDialog *dialog : ButtonBar::Instance()->FindAll<MessageDialog>())
        if (dialog->title() == title)
            found << dialog;
    return found;
}
} // namespace

class TestInterrupts : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    std::unique_ptr<sim::FpgaSim> m_fpga;
    std::unique_ptr<sim::PowerButtonDriverSim> m_driver;
    // Sends to the hardware monitor's port the window chose.
    std::unique_ptr<sim::HardwareMonitorSim> m_monitor;
    MainWindow *m_window = nullptr;
    QByteArray m_construction; // what the window logged while it was made

    void push(S::SettingId id, const QByteArray &value) { QVERIFY(m_unit.pushValue(id, value)); }

    // Sends word as the driver does, then, as a marker, an FPGA interrupt with
    // nothing pending; back once the window has handled both (it handles one
    // word after the other) and the control manager has all it was sent.
    void raiseHandled(quint32 word)
    {
        const qsizetype before = m_fpga->transfers().size();
        // An FPGA interrupt reads its register and acknowledges it: two
        // transfers.
        const qsizetype expected = before + 2 * ((word & IRQ_WORD_FPGA) ? 2 : 1);
        QCOMPARE(m_driver->raise(word), 1);
        QCOMPARE(m_driver->raise(IRQ_WORD_FPGA), 1);
        QTRY_COMPARE(m_fpga->transfers().size(), expected);
        m_unit.sync();
    }

    AlarmStatus *fanAlarm() const
    {
        for (AlarmStatus *alarm : SideBar::Instance(nullptr)->findChildren<AlarmStatus *>())
            if (alarm->picture() == QLatin1String(":/icons/fan-alarm-32.png"))
                return alarm;
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_fpga = std::make_unique<sim::FpgaSim>(DeviceRoot::root());
        QVERIFY(m_fpga->ensureBitstream(sim::FpgaSim::packTimestamp(1, 1, 24, 12, 0, 0)));
        QVERIFY(m_fpga->start());
        QVERIFY(Fpga::startUp());
        m_driver = std::make_unique<sim::PowerButtonDriverSim>(DeviceRoot::root());
        QVERIFY(m_driver->start());

        StdoutCapture capture;
        m_window = MainWindow::Instance();
        m_construction = capture.text();
        QVERIFY(m_window->start());
        m_fpga->clearRecords();
        QVERIFY(m_window->hardwareMonitorLink()->isListening());
        m_monitor = std::make_unique<sim::HardwareMonitorSim>(m_window->hardwareMonitorLink()->port());
    }

    void registersWithThePowerButtonDriver()
    {
        QCOMPARE(m_driver->registrations().size(), 1);
        QCOMPARE(m_driver->registrations().first().pid, qint64(::getpid()));
        QCOMPARE(m_driver->registrations().first().argument, 0);
        QCOMPARE(m_driver->registeredProcesses(), QList<qint64>{::getpid()});
        const QStringList lines = sourceLogLines(m_construction, QStringLiteral("mainwindow"), true);
        const QStringList expected{QStringLiteral("DEBUG: Opening IRQ device"),
            QStringLiteral("DEBUG: Registering application with Power Button Driver")};
        QVERIFY2(lines.indexOf(expected[0]) >= 0 && lines.indexOf(expected[1]) == lines.indexOf(expected[0]) + 1,
            qPrintable(lines.join(QLatin1Char('\n'))));
    }

    void interruptWords_data()
    {
        QTest::addColumn<quint32>("word");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<QByteArray>>("lidWrites");
        const QString lid = QStringLiteral("DEBUG: Received LID IRQ, value: ");
        QTest::newRow("lid closed") << irq_make_word(IRQ_WORD_LID, 1) << QStringList{lid + "0x00000001"}
                                    << QList<QByteArray>{"false"};
        QTest::newRow("lid open") << irq_make_word(IRQ_WORD_LID, 0) << QStringList{lid + "0x00000000"}
                                  << QList<QByteArray>{"true"};
        QTest::newRow("lid value 2") << irq_make_word(IRQ_WORD_LID, 2) << QStringList{lid + "0x00000002"}
                                     << QList<QByteArray>{"true"};
        QTest::newRow("lid value -1") << irq_make_word(IRQ_WORD_LID, -1) << QStringList{lid + "0xFFFFFFFF"}
                                      << QList<QByteArray>{"true"};
        QTest::newRow("every alarm line")
            << irq_make_word(IRQ_WORD_FFAIL | IRQ_WORD_BATLOW | IRQ_WORD_TMPAL1 | IRQ_WORD_TMPAL2 | IRQ_WORD_OT, 0x1234)
            << QStringList{"DEBUG: Received FFAIL IRQ, value: 0x00001234",
                   "ERROR: Received BATLOW IRQ which should be disabled, value: 0x00001234",
                   "DEBUG: Received TMPAL1 IRQ, value: 0x00001234", "DEBUG: Received TMPAL2 IRQ, value: 0x00001234",
                   "DEBUG: Received OT IRQ, value: 0x00001234"}
            << QList<QByteArray>();
        QTest::newRow("unused bits") << irq_make_word(0xFF10, 7) << QStringList() << QList<QByteArray>();
        // The FPGA's interrupt is all that is handled: the lid stays.
        QTest::newRow("FPGA and lid") << irq_make_word(IRQ_WORD_FPGA | IRQ_WORD_LID, 1)
                                      << QStringList{"TRACE: FPGA_INTERRUPT fired ... interrupt: 0x00"}
                                      << QList<QByteArray>();
    }

    void interruptWords()
    {
        QFETCH(quint32, word);
        QFETCH(QStringList, lines);
        QFETCH(QList<QByteArray>, lidWrites);
        // The lid as the control manager last reported it: the other state
        // than the one a row sets, so that a write is not dropped.
        push(S::LID_OPEN, lidWrites.value(0) == "true" ? "false" : "true");
        m_unit.clearReceived();

        StdoutCapture capture;
        raiseHandled(word);
        // The interrupts' lines only: the window's timers (the battery poll)
        // trace on their own time, before or after the marker's.
        QStringList got = sourceLogLines(capture.text(), QStringLiteral("mainwindow"), true)
                              .filter(QRegularExpression(QStringLiteral("IRQ|INTERRUPT")));
        // The marker's own trace.
        QCOMPARE(got.takeLast(), QStringLiteral("TRACE: FPGA_INTERRUPT fired ... interrupt: 0x00"));
        QCOMPARE(got, lines);
        QCOMPARE(m_unit.writtenValues(S::LID_OPEN), lidWrites);
    }

    void probeInterrupts_data()
    {
        QTest::addColumn<int>("pending");
        QTest::addColumn<QString>("trace");
        QTest::addColumn<QList<QByteArray>>("probeWrites");
        QTest::newRow("probe connected") << 0x1 << "TRACE: Probe connect interrupt received. Resetting view."
                                         << QList<QByteArray>();
        QTest::newRow("probe removed") << 0x2 << "TRACE: Probe disconnect interrupt received. Resetting view."
                                       << QList<QByteArray>{"No Probe"};
        QTest::newRow("connected and removed")
            << 0x3 << "TRACE: Probe connect interrupt received. Resetting view." << QList<QByteArray>();
        QTest::newRow("nothing pending") << 0x0 << QString() << QList<QByteArray>();
    }

    // The register is read once, the control manager asked to read the
    // probe, and every bit read acknowledged (one the window does not handle
    // as well).
    void probeInterrupts()
    {
        QFETCH(int, pending);
        QFETCH(QString, trace);
        QFETCH(QList<QByteArray>, probeWrites);
        push(S::PROBE_TYPE, "C5-2");
        m_unit.clearReceived();
        m_fpga->setRegister(Fpga::REG_INTERRUPT_STATUS, quint16(pending | 0x10));

        StdoutCapture capture;
        raiseHandled(IRQ_WORD_FPGA);
        const QStringList lines = sourceLogLines(capture.text(), QStringLiteral("mainwindow"), true);
        // The probe banner's follower may trace first; the interrupt's own
        // line comes before the marker's.
        const QStringList fired = lines.filter(QStringLiteral("FPGA_INTERRUPT fired"));
        QVERIFY(!fired.isEmpty());
        QCOMPARE(fired.first(),
            QStringLiteral("TRACE: FPGA_INTERRUPT fired ... interrupt: 0x%1")
                .arg(pending | 0x10, 2, 16, QLatin1Char('0')));
        QCOMPARE(
            lines.filter(QStringLiteral("interrupt received")), trace.isEmpty() ? QStringList() : QStringList{trace});
        QCOMPARE(m_fpga->registerValue(Fpga::REG_INTERRUPT_STATUS), quint16(0));
        QCOMPARE(m_unit.controlManager().receivedKinds().count(T::CTL_MSG_CHECK_PROBE_REGISTER), pending ? 1 : 0);
        QCOMPARE(m_unit.writtenValues(S::PROBE_TYPE), probeWrites);
    }

    // A press starts the save timer, a release stops it: held for 2000 ms the
    // image its press froze is saved once; released earlier, nothing is. With
    // PROBE_FREEZE_DISABLE "On" the button does nothing, though its bits are
    // still acknowledged.
    void probeButtonHeldSaves()
    {
        const auto pressButton = [this](int bits) {
            m_fpga->setRegister(Fpga::REG_INTERRUPT_STATUS, quint16(bits));
            raiseHandled(IRQ_WORD_FPGA);
            QCOMPARE(m_fpga->registerValue(Fpga::REG_INTERRUPT_STATUS), quint16(0));
        };
        ButtonBar *bar = ButtonBar::Instance();
        QVERIFY(!bar->AlreadyThere<SaveFileDialog>());
        // A probe removed before leaves the "No Probe" banner's timer
        // running, which rebuilds the menus once a probe is back: it would
        // take the cine menu away in the middle of a hold (and with it the
        // freeze). Without a probe the timer's rebuild does nothing.
        push(S::PROBE_TYPE, "No Probe");

        push(S::PROBE_FREEZE_DISABLE, "Off");
        push(S::SCANNING_FROZEN, "0");
        pressButton(0x4);
        QVERIFY(m_window->probeSavePending());
        push(S::SCANNING_FROZEN, "1"); // as the press froze the image
        pressButton(0x8);
        // Released before the hold was up: no save is pending any more.
        QVERIFY(!m_window->probeSavePending());

        push(S::PROBE_FREEZE_DISABLE, "On");
        pressButton(0x4);
        // Neither press saves, then or later: none left a save pending.
        QVERIFY(!m_window->probeSavePending());
        QVERIFY(!bar->AlreadyThere<SaveFileDialog>());

        push(S::PROBE_FREEZE_DISABLE, "off, as set by the user");
        push(S::SCANNING_FROZEN, "0");
        QElapsedTimer held;
        held.start();
        pressButton(0x4);
        push(S::SCANNING_FROZEN, "1");
        QTRY_VERIFY_WITH_TIMEOUT(bar->AlreadyThere<SaveFileDialog>(), 5000);
        QVERIFY2(held.elapsed() >= 1900, qPrintable(QString::number(held.elapsed())));
        QCOMPARE(bar->FindAll<SaveFileDialog>().size(), 1);
        pressButton(0x8);
        bar->DeleteHandlers<SaveFileDialog>();
        QTRY_VERIFY(!bar->AlreadyThere<SaveFileDialog>());
    }

    // The probe's button freezes and unfreezes without the freeze key; the
    // key's setting follows the image all the same, so that the keypad's
    // next Freeze does the other at once, in either view, whether the press
    // comes as the FPGA's interrupt or as the hardware monitor's record (the
    // control manager then holds the probe's registers).
    void probeButtonKeepsTheFreezeKeyInStep_data()
    {
        QTest::addColumn<bool>("dual");
        QTest::addColumn<bool>("monitor");
        QTest::newRow("single view") << false << false;
        QTest::newRow("dual view") << true << false;
        QTest::newRow("single view, hardware monitor") << false << true;
        QTest::newRow("dual view, hardware monitor") << true << true;
    }
    void probeButtonKeepsTheFreezeKeyInStep()
    {
        QFETCH(bool, dual);
        QFETCH(bool, monitor);
        // The registers the control manager reads for the monitor's records:
        // pressed, then released.
        auto asked = std::make_shared<std::atomic_int>(0);
        m_unit.controlManager().setHandler(T::CTL_MSG_CHECK_PROBE_REGISTER, [asked](const Ctl_Msg &request) {
            Ctl_Msg reply = request;
            reply.status = CPF_OK;
            const bool press = (*asked)++ % 2 == 0;
            Ctl_Args::encode(press ? Ctl_Args::ProbeInterrupts{3, 4} : Ctl_Args::ProbeInterrupts{0, 8}, reply);
            return std::optional<Ctl_Msg>(reply);
        });
        const auto answerAsBefore =
            qScopeGuard([this] { m_unit.controlManager().setHandler(T::CTL_MSG_CHECK_PROBE_REGISTER, nullptr); });
        const auto probeButton = [this, monitor] {
            if (monitor) {
                // Both records at once: the window handles one after the
                // other, each once it has the control manager's answer.
                const qsizetype before = m_unit.controlManager().receivedKinds().count(T::CTL_MSG_CHECK_PROBE_REGISTER);
                for (int i = 0; i < 2; ++i)
                    QVERIFY(m_monitor->sendRecord(MainWindowWithKeypad::RECORD_PROBE_INTERRUPT, 0));
                QTRY_COMPARE(
                    m_unit.controlManager().receivedKinds().count(T::CTL_MSG_CHECK_PROBE_REGISTER), before + 2);
                m_unit.sync();
                return;
            }
            for (int bits : {0x4, 0x8}) {
                m_fpga->setRegister(Fpga::REG_INTERRUPT_STATUS, quint16(bits));
                raiseHandled(IRQ_WORD_FPGA);
            }
        };
        const auto freezeKey = [this] {
            QKeyEvent event(QEvent::KeyPress, KeyContainer::Key_Freeze, Qt::NoModifier);
            QVERIFY(m_window->HandleKeyPresses(nullptr, &event, 1));
        };
        // No probe: see probeButtonHeldSaves.
        push(S::PROBE_TYPE, "No Probe");
        push(S::PROBE_FREEZE_DISABLE, "Off");
        push(S::SCANNING_FROZEN, "0");
        push(S::FREEZE_BUTTON, "false");
        if (dual) {
            push(S::VIEW_MODE, "1");
            push(S::ULTRASOUND_SCREEN_LOCATION, "0");
            VideoPane::Instance()->setFocusLocation(QDM_SCREEN_LOCATION_LEFT);
        }
        // A push of a value the window holds already is not waited for
        // above: here it is, so that none comes after the button.
        QVERIFY(awaitPushes(m_unit));

        probeButton();
        QVERIFY(Settings::ultrasoundFrozen());
        freezeKey();
        QVERIFY(!Settings::ultrasoundFrozen());

        freezeKey();
        QVERIFY(Settings::ultrasoundFrozen());
        probeButton();
        QVERIFY(!Settings::ultrasoundFrozen());
        freezeKey();
        QVERIFY(Settings::ultrasoundFrozen());
        freezeKey();
        QVERIFY(!Settings::ultrasoundFrozen());

        push(S::VIEW_MODE, "0");
        push(S::ULTRASOUND_SCREEN_LOCATION, "2");
    }

    // Fan failure and battery low are reported once a run; the fan shows its
    // alarm in the side bar.
    void fanAndBatteryLowOnce()
    {
        AlarmStatus *fan = fanAlarm();
        QVERIFY(fan);
        QVERIFY(!fan->isAlarmShown());
        const int reads = m_driver->reads();
        QVERIFY(m_driver->setAlarmLines(0xFC));
        StdoutCapture capture;
        m_window->monitorGPIO();
        m_window->monitorGPIO();
        const QStringList lines = sourceLogLines(capture.text(), QStringLiteral("mainwindow"), true);
        QVERIFY(m_driver->setAlarmLines(sim::PowerButtonDriverSim::kLinesIdle));
        QCOMPARE(lines.filter(QStringLiteral("Received")),
            (QStringList{"DEBUG: Received FFAIL (Fan Fail) IRQ", "DEBUG: Received BATLOW IRQ"}));
        QVERIFY(fan->isAlarmShown());
        QCOMPARE(m_driver->reads(), reads + 2);
        QVERIFY(ButtonBar::Instance()->FindAll<MessageDialog>().isEmpty());
    }

    void temperatureNoticeAtEveryPoll_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("processor") << 0xFB << "Processor Over Temperature!"
                                   << "The processor is experiencing high temperature!\n Please turn off the machine, "
                                      "or find a cooler area.";
        QTest::newRow("front end") << 0xF7 << "Front End Over Temperature!"
                                   << "The front end is experiencing high temperature!\n Please turn off the machine, "
                                      "or find a cooler area.";
    }

    void temperatureNoticeAtEveryPoll()
    {
        QFETCH(int, lines);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QVERIFY(m_driver->setAlarmLines(quint8(lines)));
        for (int poll = 0; poll < 2; ++poll) {
            m_window->monitorGPIO();
            const QList<MessageDialog *> shown = notices(title);
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first()->messageType(), MessageDialog::MSG_INFO);
            QVERIFY(shown.first()->answers().isEmpty());
            QTRY_VERIFY(textShown(text));
            QVERIFY(ButtonBar::Instance()->FindAll<MessageDialog>().size() == 1);
            shown.first()->close();
            QTRY_VERIFY(notices(title).isEmpty());
        }
        QVERIFY(m_driver->setAlarmLines(sim::PowerButtonDriverSim::kLinesIdle));
    }

    void failedReadIsTraced()
    {
        QVERIFY(DeviceRoot::isSet());
        QFile file(m_driver->alarmLinesFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("no byte");
        file.close();
        StdoutCapture capture;
        m_window->monitorGPIO();
        const QStringList lines = sourceLogLines(capture.text(), QStringLiteral("mainwindow"), true);
        QVERIFY(m_driver->setAlarmLines(sim::PowerButtonDriverSim::kLinesIdle));
        QCOMPARE(lines, QStringList{"TRACE: monitorGPIO:: Failed to read IRQs file!"});
    }

    // The window polls by itself.
    void linesArePolled()
    {
        const int reads = m_driver->reads();
        QTRY_VERIFY_WITH_TIMEOUT(m_driver->reads() > reads, 6000);
    }

    void cleanupTestCase()
    {
        m_driver->stop();
        m_fpga->stop();
    }
};

int main(int argc, char **argv)
{
    VeltrinApplication app(argc, argv);
    TestInterrupts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_interrupts.moc"
