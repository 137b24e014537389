// The power and battery service dialogs: the power monitor's rows with their
// history, units and refresh period, the test-chain keys, the power log on
// the USB drive that is mounted, and the battery dialog's sysfs readings.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "ShellDialogTest.h"

#include "BatteryTestDialog.h"
#include "ButtonBar.h"
#include "ButtonField.h"
#include "ClickableSlider.h"
#include "Ctl_MgrIf.h"
#include "DeviceRoot.h"
#include "EnumField.h"
#include "KeyContainer.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "PowerStatusDialog.h"
#include "PowerSupplySim.h"
#include "Settings.h"
#include "StaticTextField.h"
#include "StdoutCapture.h"
#include "UsbStatus.h"
#include "UsbStickSim.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "mainwindow.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {
using S = Cfg_Settings;
using T = Ctl_MsgTypes;

// The log test compares this header byte for byte with the first line of a new log. It names 17
// columns: the time stamp, six power-monitor readings, the FPGA temperature, and a value, minimum
// and maximum for each of three rails. The test for a failed refresh expects the same 17 fields,
// so a new column has to be added in both places.
const QByteArray kHeader = "time,Isys[mA],Vsys[mV],Psys[mW],Vshunt[mV],Tsoc[C],Tad[C],Tfpga[C],Vccint[mV],"
                           "Vccint_min[mV],Vccint_max[mV],Vccaux[mV],Vccaux_min[mV],Vccaux_max[mV],Vccbram[mV],"
                           "Vccbram_min[mV],Vccbram_max[mV]";

// One power-monitor reading as the control manager answers it.
struct Reading {
    // The order is that of the first columns of the log, with voltage before power, so a reading
    // in a test can be compared with a log line from left to right. The message arguments use
    // another order, and answerReadings() swaps the two.
    int current, voltage, power, shunt, soc, ad;
};
} // namespace

// Runs both dialogs against a simulated control manager, USB sticks and power supply files that
// share one device root. A test sets settings, sticks or gauge files, opens a dialog whose timer
// is stopped, triggers each refresh itself with getCurrent() or readValues(), then compares row
// texts, stored settings, received messages or files below the root. The test functions share the
// one unit, screen and root, so cleanup() has to undo what a test changed before the next one
// starts.
class TestPowerDialogs : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    // Borrowed pointers, filled in initTestCase(). The bar is the application's single instance
    // and the screen is the window that is activated before each test.
    ButtonBar *m_bar = nullptr;
    QWidget *m_screen = nullptr;
    // Host folder that stands for the file system of the device. DeviceRoot::path() turns a device
    // path such as /media/sdb1 into one below it.
    QString m_root;
    // Both simulators need the root, so they are created in initTestCase() and not with the
    // object. Members are destroyed in reverse order, so the simulators go before m_unit.
    std::unique_ptr<sim::UsbStickSim> m_sticks;
    std::unique_ptr<sim::PowerSupplySim> m_power;

    // A failing QVERIFY returns only from this helper. The test that called it is marked as failed
    // but runs on to its next check.
    void setSetting(S::SettingId id, const QByteArray &value) { QVERIFY(m_unit.pushValue(id, value)); }
    // The control manager's answers to the power monitor from now on: the
    // next reading each time, a failure with none.
    void answerReadings(const QList<Reading> &readings)
    {
        // The handler outlives this call, so it shares ownership of the queue instead of referring
        // to a local. Going through the pointer also lets the lambda take readings out without
        // being mutable.
        auto queue = std::make_shared<QList<Reading>>(readings);
        m_unit.controlManager().setHandler(T::CTL_MSG_POWER_MONITOR, [queue](const Ctl_Msg &request) {
            Ctl_Msg reply = request;
            // A test that refreshes more often than it queued readings gets a failed request here.
            // Several tests use that on purpose to check a refresh without readings.
            if (queue->isEmpty()) {
                reply.status = CPF_INV_STATE;
                return std::optional<Ctl_Msg>(reply);
            }
            const Reading r = queue->takeFirst();
            reply.status = CPF_OK;
            // The encoded arguments take power before voltage, the reverse of Reading. With the
            // two swapped, the 11800 mV of a test would show up as system power.
            Ctl_Args::encode(Ctl_Args::PowerReadings{r.current, r.power, r.voltage, r.shunt, r.soc, r.ad}, reply);
            return std::optional<Ctl_Msg>(reply);
        });
    }
    // Returns null when the dialog cannot be installed, so callers check the pointer before using
    // it. Tests do not delete the dialog themselves; cleanup() clears the installed handlers.
    PowerStatusDialog *openPower()
    {
        auto *dialog = new PowerStatusDialog(DialogField::OPAQUE, true);
        // The test refreshes by hand.
        dialog->timer().stop();
        return dialog->Install(-1, true) ? dialog : nullptr;
    }
    static QString rowText(PowerStatusDialog *dialog, PowerStatusDialog::Row row) { return dialog->row(row)->value(); }
    // The tests use index 0 for a shorter refresh period, 1 for a longer one and 2 for resetting
    // the power history.
    static QPushButton *button(PowerStatusDialog *dialog, int index) { return dialog->buttons()->buttons().at(index); }
    // Returns all test-chain messages received since the last clearReceived(), not just the new
    // ones, so a caller compares against a running total. The sync comes first so that the list is
    // not read too early.
    QList<Ctl_Msg> chainMessages()
    {
        m_unit.sync();
        QList<Ctl_Msg> found;
        for (const Ctl_Msg &message : m_unit.controlManager().received()) {
            if (message.type == T::CTL_MSG_TEST_CHAIN)
                found << message;
        }
        return found;
    }
    // The caption is the last label of the switch. It shows where the log would go, or that there
    // is no drive.
    QString logCaption(PowerStatusDialog *dialog) const { return dialog->logSwitch()->labels().constLast()->text(); }
    // Reads a log by its device folder. A file that cannot be opened gives an empty list, the same
    // as an empty file, so tests check the number of lines before they index into it.
    QList<QByteArray> logLines(const QString &folder) const
    {
        QFile log(DeviceRoot::path(folder + QStringLiteral("/power.log")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = log.readAll().split('\n');
        // Splitting "a\nb\n" gives "a", "b" and an empty piece after the final line end. Only that
        // last piece is dropped; an empty line in the middle still counts.
        if (!lines.isEmpty() && lines.constLast().isEmpty())
            lines.removeLast();
        return lines;
    }
    // Works like openPower(): null if the installation fails, and no refresh unless the test calls
    // readValues().
    BatteryTestDialog *openBattery()
    {
        auto *dialog = new BatteryTestDialog;
        dialog->timer().stop();
        return dialog->Install(-1, true) ? dialog : nullptr;
    }
    static QString rowText(BatteryTestDialog *dialog, BatteryTestDialog::Row row) { return dialog->row(row)->value(); }

private Q_SLOTS:
    // The order matters: the unit is started before the device root is asked for, the simulators
    // are built on that root, and the screen exists before the USB status is created with it.
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_root = DeviceRoot::root();
        m_sticks = std::make_unique<sim::UsbStickSim>(m_root);
        m_power = std::make_unique<sim::PowerSupplySim>(m_root);
        QVERIFY(m_sticks->install() && m_power->install());
        m_bar = ButtonBar::Instance();
        m_screen = showScreen();
        UsbStatus::Instance(m_screen);
        // The first scan for drives has to be over before a test runs, or it could overlap with a
        // stick that the test plugs in.
        QTRY_VERIFY(!UsbStatus::Instance()->isScanning());
        // The fraction is there to show that it is cut off and not rounded: the row and the log
        // both show 41.
        m_unit.controlManager().setValue(S::FPGA_TEMPERATURE, "41.7");
        // The rails are stored in millivolts; the dialog shows 1002 as 1.002V while the log keeps
        // 1002. Only the first entry spells out std::pair, which is enough for the compiler to
        // deduce the type of the whole list.
        for (auto [id, millivolts] :
            {std::pair{S::FPGA_VCCINT, "1002"}, {S::FPGA_VCCINT_MIN, "985"}, {S::FPGA_VCCINT_MAX, "1011"},
                {S::FPGA_VCCAUX, "1795"}, {S::FPGA_VCCAUX_MIN, "1790"}, {S::FPGA_VCCAUX_MAX, "1802"},
                {S::FPGA_VCCBRAM, "1000"}, {S::FPGA_VCCBRAM_MIN, "998"}, {S::FPGA_VCCBRAM_MAX, "1004"}})
            m_unit.controlManager().setValue(id, millivolts);
    }
    void init() { QVERIFY(showActive(m_screen)); }
    // Runs after each test function and each data row, also after a failure. The dialogs go first,
    // so that none is left to react while handlers, settings, sticks and gauge files are put back.
    // The temperature unit is not restored, so a test that compares temperature rows must set it.
    void cleanup()
    {
        m_bar->DeleteAllMenuHandlers();
        // Deletions that were only scheduled are carried out here, so that a search for message
        // boxes in the next test finds none from this one.
        drainDeletes();
        m_unit.controlManager().setHandler(T::CTL_MSG_POWER_MONITOR, {});
        m_unit.controlManager().setHandler(T::CFG_MSG_GET, {});
        Settings::setValue(S::POWER_LOG, QStringLiteral("Off"));
        Settings::setValue(S::POWER_LOG_REFRESH, 1000);
        for (const sim::UsbStickSim::Stick &stick : m_sticks->sticks())
            QVERIFY(m_sticks->unplug(stick.device));
        // An unplugged stick is noticed with a delay. Without this wait the next test could still
        // find the old drive as its log target.
        QTRY_VERIFY_WITH_TIMEOUT(UsbStatus::usbDir(QString()).isEmpty(), 60000);
        // Installing again replaces the gauge files that a test overwrote or removed.
        QVERIFY(m_power->install());
        // Comes last because the steps above may send messages themselves, and those must not
        // count in the next test.
        m_unit.clearReceived();
    }

    // Power status -----------------------------------------------------------

    void powerRowsBeforeTheFirstReading()
    {
        // The literal is split because a hex escape takes in every hex digit that follows. F is
        // one, so "\xB0F" would be read as a single escape. The two bytes are the degree sign in
        // UTF-8.
        setSetting(S::TEMPERATURE_UNITS,
            "\xC2\xB0"
            "F");
        PowerStatusDialog *dialog = openPower();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Power Status"));
        QStringList labels;
        for (int i = 0; i < dialog->fieldCount(); ++i)
            labels << dialog->field(i)->label();
        QCOMPARE(labels,
            (QStringList{"System Current", "System Voltage", "System Shunt Voltage", "System Power", "Soc Temp",
                "AD Temp", "FPGA Temp", "FPGA VCC-INT", "FPGA VCC-AUX", "FPGA VCC-BRAM", "Refresh", "Button Group",
                "update power.log"}));
        QCOMPARE(rowText(dialog, PowerStatusDialog::SystemPower), QStringLiteral("0 mW\n0 mW avg\n0 mW min\n0 mW max"));
        // Without a reading the temperature counts as 0 degrees Celsius, which is 32 in
        // Fahrenheit.
        QCOMPARE(rowText(dialog, PowerStatusDialog::SocTemp), QStringLiteral("32\u00B0F"));
        // The text before the first reading is laid out differently from the later one, which puts
        // "min" and "max" behind the value.
        QCOMPARE(rowText(dialog, PowerStatusDialog::FpgaVccAux), QStringLiteral("0V\nmin = 0V \nmax = 0V"));
        QCOMPARE(rowText(dialog, PowerStatusDialog::Refresh), QStringLiteral("1000 msec"));
        QCOMPARE(dialog->buttons()->buttons().size(), 3);
        QCOMPARE(dialog->logSwitch()->settingId(), S::POWER_LOG);
        QCOMPARE(dialog->logSwitch()->options(), DialogField::offOn());
        QVERIFY(dialog->tryToClose());

        // openPower() stops the timer, so a second dialog is built directly to see it running with
        // the period that the Refresh row showed. It is never installed, which is why the test
        // deletes it itself.
        auto *running = new PowerStatusDialog(DialogField::TRANSLUCENT, false);
        QVERIFY(running->timer().isActive());
        QCOMPARE(running->timer().interval(), 1000);
        delete running;
    }

    // The conversion drops the fraction: 37 C is 98.6 F and gives 98. For -18 C the exact value is
    // -0.4 F, which becomes 0 where rounding down would give -1. The last row shows that the unit
    // is matched with its degree sign and capital letter, and that other text falls back to
    // Fahrenheit.
    void temperatureTexts_data()
    {
        QTest::addColumn<QByteArray>("units");
        QTest::addColumn<int>("celsius");
        QTest::addColumn<QString>("text");
        QTest::newRow("37 in F") << QByteArray("\xC2\xB0"
                                               "F")
                                 << 37 << "98\u00B0F";
        QTest::newRow("0 in F") << QByteArray("\xC2\xB0"
                                              "F")
                                << 0 << "32\u00B0F";
        QTest::newRow("-40 in F") << QByteArray("\xC2\xB0"
                                                "F")
                                  << -40 << "-40\u00B0F";
        QTest::newRow("-18 in F truncates towards zero") << QByteArray("\xC2\xB0"
                                                                       "F")
                                                         << -18 << "0\u00B0F";
        QTest::newRow("37 in C") << QByteArray("\xC2\xB0"
                                               "C")
                                 << 37 << "37\u00B0C";
        QTest::newRow("-5 in C") << QByteArray("\xC2\xB0"
                                               "C")
                                 << -5 << "-5\u00B0C";
        QTest::newRow("lower-case c is not C") << QByteArray("c") << 100 << "212\u00B0F";
    }
    void temperatureTexts()
    {
        QFETCH(QByteArray, units);
        QFETCH(int, celsius);
        QFETCH(QString, text);
        setSetting(S::TEMPERATURE_UNITS, units);
        // Only the number is passed in; the unit comes from the setting pushed just before.
        QCOMPARE(getTempStr(celsius), text);
    }

    void readingsFillTheRows()
    {
        setSetting(S::TEMPERATURE_UNITS,
            "\xC2\xB0"
            "C");
        PowerStatusDialog *dialog = openPower();
        QVERIFY(dialog);
        // With a single reading, the average, minimum and maximum all equal the current power of
        // 9900 mW.
        answerReadings({{850, 11800, 9900, 31, 52, 47}});
        dialog->getCurrent();
        QCOMPARE(rowText(dialog, PowerStatusDialog::SystemCurrent), QStringLiteral("850 mA"));
        QCOMPARE(rowText(dialog, PowerStatusDialog::SystemVoltage), QStringLiteral("11800 mV"));
        QCOMPARE(rowText(dialog, PowerStatusDialog::SystemShuntVoltage), QStringLiteral("31 mV"));
        QCOMPARE(rowText(dialog, PowerStatusDialog::SystemPower),
            QStringLiteral("9900 mW\n9900 mW avg\n9900 mW min\n9900 mW max"));
        QCOMPARE(rowText(dialog, PowerStatusDialog::SocTemp), QStringLiteral("52\u00B0C"));
        QCOMPARE(rowText(dialog, PowerStatusDialog::AdTemp), QStringLiteral("47\u00B0C"));
        QCOMPARE(rowText(dialog, PowerStatusDialog::FpgaTemp), QStringLiteral("41\u00B0C"));
        QCOMPARE(rowText(dialog, PowerStatusDialog::FpgaVccInt), QStringLiteral("1.002V\n0.985V min\n1.011V max"));
        QCOMPARE(rowText(dialog, PowerStatusDialog::FpgaVccAux), QStringLiteral("1.795V\n1.790V min\n1.802V max"));
        QCOMPARE(rowText(dialog, PowerStatusDialog::FpgaVccBram), QStringLiteral("1.000V\n0.998V min\n1.004V max"));
        QVERIFY(savePicture(screenShot(m_screen), QStringLiteral("power-status")));

        // A failed request changes none of the power-monitor rows; failed
        // setting reads leave the FPGA temperature and show -1 for the rails.
        m_unit.controlManager().setHandler(T::CFG_MSG_GET, [](const Ctl_Msg &request) {
            // The reply starts as a copy of the request, so only the status tells the dialog that
            // the read failed.
            Ctl_Msg reply = request;
            reply.status = CPF_INV_VAL;
            return std::optional<Ctl_Msg>(reply);
        });
        // The one queued reading is used up, so in this refresh the power-monitor request fails
        // together with the setting reads.
        dialog->getCurrent();
        QCOMPARE(rowText(dialog, PowerStatusDialog::SystemCurrent), QStringLiteral("850 mA"));
        QCOMPARE(rowText(dialog, PowerStatusDialog::SystemPower),
            QStringLiteral("9900 mW\n9900 mW avg\n9900 mW min\n9900 mW max"));
        QCOMPARE(rowText(dialog, PowerStatusDialog::FpgaTemp), QStringLiteral("41\u00B0C"));
        QCOMPARE(rowText(dialog, PowerStatusDialog::FpgaVccInt), QStringLiteral("-1.000V\n-1.000V min\n-1.000V max"));
    }

    void powerHistory()
    {
        PowerStatusDialog *dialog = openPower();
        QVERIFY(dialog);
        // Three readings are for the history before the reset and one for after it. The average of
        // 100, 200 and 300 is 200, with 100 as minimum and 300 as maximum.
        answerReadings({{0, 0, 100, 0, 0, 0}, {0, 0, 200, 0, 0, 0}, {0, 0, 300, 0, 0, 0}, {0, 0, 50, 0, 0, 0}});
        for (int i = 0; i < 3; ++i)
            dialog->getCurrent();
        QCOMPARE(rowText(dialog, PowerStatusDialog::SystemPower),
            QStringLiteral("300 mW\n200 mW avg\n100 mW min\n300 mW max"));
        // Emitting the signal runs the connected slots at once, without a mouse event. The 50 mW
        // that follow become average, minimum and maximum, so nothing of the old history is left,
        // while the refresh period stays as it was.
        button(dialog, 2)->pressed(); // Reset
        dialog->getCurrent();
        QCOMPARE(
            rowText(dialog, PowerStatusDialog::SystemPower), QStringLiteral("50 mW\n50 mW avg\n50 mW min\n50 mW max"));
        QCOMPARE(rowText(dialog, PowerStatusDialog::Refresh), QStringLiteral("1000 msec"));
    }

    // A reading of 0 mW in the sixth slot ends the average there until it
    // is overwritten.
    void zeroReadingEndsTheAverage()
    {
        PowerStatusDialog *dialog = openPower();
        QVERIFY(dialog);
        QList<Reading> readings;
        // The average takes the five slots before the zero: 150 / 5 = 30. The 1000 behind it does
        // not count there, although all seven readings would average about 164. Minimum and
        // maximum do not stop at the zero and give 0 and 1000.
        for (int power : {10, 20, 30, 40, 50, 0, 1000})
            readings << Reading{0, 0, power, 0, 0, 0};
        answerReadings(readings);
        for (int i = 0; i < readings.size(); ++i)
            dialog->getCurrent();
        QCOMPARE(rowText(dialog, PowerStatusDialog::SystemPower),
            QStringLiteral("1000 mW\n30 mW avg\n0 mW min\n1000 mW max"));
    }

    // A press moves the period by 50 ms within 50 to 2000. A step that would leave this range is
    // refused, not clamped: from 3000 even "faster" leads to 2950, still too long, so the period
    // stays at 3000. From 100 the step down to 50 is allowed because the limit itself is valid.
    void refreshPeriodButtons_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("period");
        QTest::newRow("faster") << 1000 << 0 << 950;
        QTest::newRow("slower") << 1000 << 1 << 1050;
        QTest::newRow("faster at 50") << 50 << 0 << 50;
        QTest::newRow("slower at 2000") << 2000 << 1 << 2000;
        QTest::newRow("faster at 3000") << 3000 << 0 << 3000;
        QTest::newRow("slower at 3000") << 3000 << 1 << 3000;
        QTest::newRow("faster at 100") << 100 << 0 << 50;
    }
    void refreshPeriodButtons()
    {
        QFETCH(int, stored);
        QFETCH(int, button);
        QFETCH(int, period);
        Settings::setValue(S::POWER_LOG_REFRESH, stored);
        PowerStatusDialog *dialog = openPower();
        QVERIFY(dialog);
        // Setting the interval of a stopped timer does not start it, so the refresh stays in the
        // hands of the test.
        dialog->timer().setInterval(stored);
        // Storing the start value above may itself be a write. Clearing here leaves only the
        // writes that the button causes.
        m_unit.clearReceived();
        // The local number named button hides the helper of the same name, hence the explicit
        // this.
        this->button(dialog, button)->pressed();
        QCOMPARE(dialog->timer().interval(), period);
        QCOMPARE(Settings::value(S::POWER_LOG_REFRESH).toInt(), period);
        QCOMPARE(rowText(dialog, PowerStatusDialog::Refresh), QStringLiteral("%1 msec").arg(period));
        // A refused step must not write the unchanged value back to the control manager.
        QCOMPARE(m_unit.writesOf(S::POWER_LOG_REFRESH), period == stored ? 0 : 1);
    }

    // Each message carries the state of all three chains, and all start switched on. Left and
    // Right switch the first off and on, Down and Up the second, Save and Space the third. A key
    // that asks for the present state sends nothing.
    void keysSwitchTheTestChains()
    {
        PowerStatusDialog *dialog = openPower();
        QVERIFY(dialog);
        m_unit.clearReceived();
        struct Step {
            int key;
            QList<int> flags; // sent, or empty when nothing changes
        };
        // The steps build on each other, so their order is part of the test. From 1,1,1 the keys
        // go through 0,1,1 and 0,0,1 to 0,0,0, then back up to 1,1,1.
        const Step steps[] = {
            {Qt::Key_Right, {}}, // already on
            {Qt::Key_Left, {0, 1, 1}},
            {Qt::Key_Down, {0, 0, 1}},
            {KeyContainer::Key_Save, {0, 0, 0}},
            {KeyContainer::Key_Save, {}},
            {Qt::Key_Space, {0, 0, 1}},
            {Qt::Key_Up, {0, 1, 1}},
            {Qt::Key_Right, {1, 1, 1}},
        };
        // Counts the messages expected so far, because chainMessages() returns the full list each
        // time.
        int sent = 0;
        for (const Step &step : steps) {
            // The key counts as handled even when the chain is already in the wanted state.
            QVERIFY(dialog->keyPress(step.key, 1));
            const QList<Ctl_Msg> messages = chainMessages();
            if (step.flags.isEmpty()) {
                QCOMPARE(messages.size(), sent);
                continue;
            }
            QCOMPARE(messages.size(), ++sent);
            const auto last = Ctl_Args::decode<Ctl_Args::ChainTest>(messages.constLast()).flags;
            QCOMPARE((QList<int>{last[0], last[1], last[2]}), step.flags);
        }
        // The value after Key_Return is Key_Enter, a key the dialog leaves to others.
        QVERIFY(!dialog->keyPress(Qt::Key_Return + 1, 1));
    }

    // The log goes to the drive that is mounted, here the second one.
    void logGoesToTheMountedDrive()
    {
        QVERIFY(m_sticks->plug(QStringLiteral("/dev/sdb1"), QStringLiteral("VET"), QStringLiteral("AB-12")));
        // Plugging in only starts the process; the drive is found and mounted later, so the test
        // waits up to a minute for the folder.
        QTRY_COMPARE_WITH_TIMEOUT(UsbStatus::usbDir(QString()), QStringLiteral("/media/sdb1"), 60000);
        // Makes sure the first drive's folder is absent, so a log with a fixed path could not
        // pass.
        QVERIFY(!QFileInfo::exists(DeviceRoot::path(QStringLiteral("/media/sda1"))));
        PowerStatusDialog *dialog = openPower();
        QVERIFY(dialog);
        QCOMPARE(PowerStatusDialog::logFile(), QStringLiteral("/media/sdb1/power.log"));
        QCOMPARE(logCaption(dialog), QStringLiteral("update /media/sdb1/power.log"));

        setSetting(S::POWER_LOG, "On");
        // The second current is negative to show that the sign survives the message and the log.
        answerReadings({{850, 11800, 9900, 31, 52, 47}, {-5, 11790, 9800, 30, 53, 48}});
        dialog->getCurrent();
        dialog->getCurrent();
        const QList<QByteArray> lines = logLines(QStringLiteral("/media/sdb1"));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), kHeader);
        // The stamp is the year, a month name of three letters and the day, then an underscore and
        // the time down to milliseconds, separated by dots.
        static const QRegularExpression stamp(QStringLiteral("^[0-9]{4}[A-Z][a-z]{2}[0-9]{2}_[0-9]{2}\\.[0-9]{2}\\."
                                                             "[0-9]{2}\\.[0-9]{3}$"));
        const QList<QByteArray> first = lines.at(1).split(',');
        QVERIFY2(stamp.match(QString::fromLatin1(first.at(0))).hasMatch(), first.at(0).constData());
        // The stamp differs on each run and is left out. Temperatures are logged as bare whole
        // degrees and the rails in millivolts, unlike the rows on the screen.
        QCOMPARE(first.mid(1),
            (QList<QByteArray>{"850", "11800", "9900", "31", "52", "47", "41", "1002", "985", "1011", "1795", "1790",
                "1802", "1000", "998", "1004"}));
        QCOMPARE(lines.at(2).split(',').mid(1, 3), (QList<QByteArray>{"-5", "11790", "9800"}));

        // A refresh without readings keeps the row, with empty readings.
        dialog->getCurrent();
        // Index 3 is the line after the header and the two good readings. Its six monitor fields
        // are empty, but the FPGA temperature comes from a setting and is still there.
        const QList<QByteArray> failed = logLines(QStringLiteral("/media/sdb1")).at(3).split(',');
        QCOMPARE(failed.size(), 17);
        QCOMPARE(failed.mid(1, 7), (QList<QByteArray>{"", "", "", "", "", "", "41"}));
        QVERIFY(!m_bar->Find<MessageDialog>());
        QCOMPARE(Settings::value(S::POWER_LOG).toString(), QStringLiteral("On"));
    }

    void existingLogIsOnlyAppended()
    {
        QVERIFY(m_sticks->plug(QStringLiteral("/dev/sda1"), QStringLiteral("VET"), QStringLiteral("AB-12")));
        QTRY_COMPARE_WITH_TIMEOUT(UsbStatus::usbDir(QString()), QStringLiteral("/media/sda1"), 60000);
        {
            // The inner block closes the file, so its text is on the drive before the dialog
            // appends to it.
            QFile log(DeviceRoot::path(QStringLiteral("/media/sda1/power.log")));
            QVERIFY(log.open(QIODevice::WriteOnly));
            log.write("earlier\n");
        }
        PowerStatusDialog *dialog = openPower();
        QVERIFY(dialog);
        // Lower case on purpose: the switch has to work for "on" as well as for "On".
        setSetting(S::POWER_LOG, "on");
        answerReadings({{1, 2, 3, 4, 5, 6}});
        dialog->getCurrent();
        const QList<QByteArray> lines = logLines(QStringLiteral("/media/sda1"));
        // One old line and one new one. A header is written only into a new log, so none appears
        // here.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), QByteArray("earlier"));
        QCOMPARE(lines.at(1).split(',').mid(1, 6), (QList<QByteArray>{"1", "2", "3", "4", "5", "6"}));
    }

    // Without a drive nothing is written anywhere, the log switches itself
    // off and the user is told once.
    void withoutDriveTheLogSaysSoAndWritesNothing()
    {
        PowerStatusDialog *dialog = openPower();
        QVERIFY(dialog);
        QCOMPARE(logCaption(dialog), QStringLiteral("update power.log (no USB drive)"));
        setSetting(S::POWER_LOG, "On");
        // The second reading makes sure that the next refresh is a normal one. If no further
        // message appears, it is because the log is off and not because the request failed.
        answerReadings({{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}});
        dialog->getCurrent();
        QCOMPARE(messageText(QStringLiteral("ERROR!")), QStringLiteral("Pleaes insert a USB storage device"));
        QCOMPARE(Settings::value(S::POWER_LOG).toString(), QStringLiteral("Off"));
        dialog->getCurrent();
        QCOMPARE(m_bar->FindAll<MessageDialog>().size(), 1);
        // Searches the whole device root, so a log written to some fallback folder would be found
        // too.
        QDirIterator logs(m_root, {QStringLiteral("power.log")}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY2(!logs.hasNext(), qPrintable(logs.hasNext() ? logs.next() : QString()));

        // The caption follows a stick plugged in later.
        QVERIFY(m_sticks->plug(QStringLiteral("/dev/sdc1"), QStringLiteral("LOG"), QStringLiteral("CD-34")));
        QTRY_COMPARE(logCaption(dialog), QStringLiteral("update /media/sdc1/power.log"));
    }

    // A stick is outside input: a link at "power.log" never leads the log to
    // a file of the unit, one that is there or one it would create. The log
    // is refused as an unwritable one.
    void logNeverWritesThroughALink_data()
    {
        QTest::addColumn<bool>("unitFileExists");
        QTest::newRow("to a file of the unit") << true;
        QTest::newRow("to a missing file of the unit") << false;
    }
    void logNeverWritesThroughALink()
    {
        QFETCH(bool, unitFileExists);
        const QString unitFile = DeviceRoot::path(QStringLiteral("/home/root/unit.cfg"));
        const QByteArray unitBytes("the unit's own settings\n");
        // A file left by the previous data row would spoil the case with the missing target.
        QFile::remove(unitFile);
        if (unitFileExists) {
            QVERIFY(QDir().mkpath(QFileInfo(unitFile).absolutePath()));
            QFile file(unitFile);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(unitBytes) == unitBytes.size());
        }
        QVERIFY(m_sticks->plug(QStringLiteral("/dev/sda1"), QStringLiteral("VET"), QStringLiteral("AB-12")));
        QTRY_COMPARE_WITH_TIMEOUT(UsbStatus::usbDir(QString()), QStringLiteral("/media/sda1"), 60000);
        // The link is made on the mounted drive and leads to the unit's file below the same root,
        // so a write that followed it would show up there.
        QVERIFY(QFile::link(unitFile, DeviceRoot::path(QStringLiteral("/media/sda1/power.log"))));
        PowerStatusDialog *dialog = openPower();
        QVERIFY(dialog);
        setSetting(S::POWER_LOG, "On");
        answerReadings({{1, 2, 3, 4, 5, 6}});
        dialog->getCurrent();
        // An existing target must keep its bytes, and a missing one must not be created by opening
        // the link.
        if (unitFileExists) {
            QFile file(unitFile);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), unitBytes);
        } else {
            QVERIFY(!QFileInfo::exists(unitFile));
        }
        QCOMPARE(messageText(QStringLiteral("ERROR!")), QStringLiteral("Cannot write to /media/sda1/power.log"));
        QCOMPARE(Settings::value(S::POWER_LOG).toString(), QStringLiteral("Off"));
    }

    void unwritableDriveIsNamed()
    {
        QVERIFY(m_sticks->plug(QStringLiteral("/dev/sdb1"), QStringLiteral("VET"), QStringLiteral("AB-12")));
        QTRY_COMPARE_WITH_TIMEOUT(UsbStatus::usbDir(QString()), QStringLiteral("/media/sdb1"), 60000);
        // The mount folder is gone (the stick was pulled without unmounting).
        QVERIFY(QDir(DeviceRoot::path(QStringLiteral("/media/sdb1"))).removeRecursively());
        PowerStatusDialog *dialog = openPower();
        QVERIFY(dialog);
        setSetting(S::POWER_LOG, "On");
        answerReadings({{1, 2, 3, 4, 5, 6}});
        dialog->getCurrent();
        QCOMPARE(messageText(QStringLiteral("ERROR!")), QStringLiteral("Cannot write to /media/sdb1/power.log"));
        QCOMPARE(Settings::value(S::POWER_LOG).toString(), QStringLiteral("Off"));
        // The dialog must not create the missing folder again, or the log would land on the unit's
        // own storage.
        QVERIFY(!QFileInfo::exists(DeviceRoot::path(QStringLiteral("/media/sdb1/power.log"))));
    }

    // Battery values ---------------------------------------------------------

    void batteryRowsFromTheGauge()
    {
        BatteryTestDialog *dialog = openBattery();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Battery Values"));
        // These are the start values before the first pass. A capacity of 1 of 1 gives 100%
        // without a division by zero.
        QCOMPARE(rowText(dialog, BatteryTestDialog::RemainingCapacity), QStringLiteral("1 (100%)"));
        QCOMPARE(rowText(dialog, BatteryTestDialog::TotalCapacity), QStringLiteral("1"));
        QCOMPARE(rowText(dialog, BatteryTestDialog::BatteryStatus), QStringLiteral("No Battery"));
        QCOMPARE(rowText(dialog, BatteryTestDialog::ChargerStatus), QStringLiteral("0x0000"));

        QVERIFY(m_power->setCapacity(80) && m_power->setTimeToEmpty(95));
        QVERIFY(m_power->writeRaw(
            QStringLiteral("/sys/class/power_supply/bq2060a_battery/energy_full_design"), "5000000\n"));
        dialog->readValues();
        // One text for each row in the order of the Row enum, which the loop below relies on. The
        // percentages follow from the raw values: 3520000 of 4400000 is 80%, and 4400000 of the
        // design capacity 5000000 is 88%.
        const QStringList expected = {"3520000 mAh (80%)", "4400000 mAh", "5000000 (88%)", "11100000 mV", "-850 mA",
            "42", "Discharging", "0 min", "95 min", "SIMCELL", "bq2060a", "0815", "0x0080"};
        for (int row = 0; row < BatteryTestDialog::RowCount; ++row)
            QCOMPARE(rowText(dialog, BatteryTestDialog::Row(row)), expected.at(row));
        // A stopped timer keeps its interval, so the period can still be checked here.
        QVERIFY(dialog->timer().interval() == BatteryTestDialog::RefreshMs);
    }

    // Each row replaces one gauge file and names the dialog row that shows it. The model name is
    // cut after 15 characters. The current is stored in tenths of a milliampere, so -1234 becomes
    // -123 mA. Numbers are read up to the first character that is not a digit, and text without
    // leading digits counts as 0.
    void oddGaugeReadings_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::newRow("long model name") << "model_name" << QByteArray("bq2060a-extended-pack\n")
                                         << int(BatteryTestDialog::Model) << "bq2060a-extende";
        QTest::newRow("negative current in tenths")
            << "current_avg" << QByteArray("-1234\n") << int(BatteryTestDialog::BattCurrent) << "-123 mA";
        QTest::newRow("digits then text")
            << "cycle_count" << QByteArray("17 cycles\n") << int(BatteryTestDialog::CycleCount) << "17";
        QTest::newRow("not a number") << "voltage_now" << QByteArray("n/a\n") << int(BatteryTestDialog::BattVoltage)
                                      << "0 mV";
        QTest::newRow("no line end") << "status" << QByteArray("Full") << int(BatteryTestDialog::BatteryStatus)
                                     << "Full";
        // A gauge that reports no capacity gives no percentage, and no crash.
        QTest::newRow("full capacity 0") << "energy_full" << QByteArray("0\n")
                                         << int(BatteryTestDialog::RemainingCapacity) << "3520000 mAh (--%)";
        QTest::newRow("design capacity 0")
            << "energy_full_design" << QByteArray("0\n") << int(BatteryTestDialog::TotalDesignCapacity) << "0 (--%)";
    }
    void oddGaugeReadings()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(int, row);
        QFETCH(QString, text);
        // The folder constant ends with a slash, so the file name can be appended directly.
        QVERIFY(m_power->writeRaw(QLatin1String(sim::PowerSupplySim::kGaugeFolder) + file, content));
        BatteryTestDialog *dialog = openBattery();
        QVERIFY(dialog);
        dialog->readValues();
        QCOMPARE(rowText(dialog, BatteryTestDialog::Row(row)), text);
    }

    // The first file that cannot be read ends the pass: its member takes the
    // failure value, the members after it keep theirs.
    void unreadableFileEndsThePass_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("trace");
        const QString gauge = QLatin1String(sim::PowerSupplySim::kGaugeFolder);
        QTest::newRow("charger missing") << QString(sim::PowerSupplySim::kChargerStatusFile) << false
                                         << int(BatteryTestDialog::ChargerStatus) << "Fail"
                                         << QByteArray("LTC4100 online read failure.");
        QTest::newRow("charger empty") << QString(sim::PowerSupplySim::kChargerStatusFile) << true
                                       << int(BatteryTestDialog::ChargerStatus) << "Fail"
                                       << QByteArray("LTC4100 status read failure.");
        QTest::newRow("full capacity missing")
            << gauge + "energy_full" << false << int(BatteryTestDialog::TotalCapacity) << "1 mAh"
            << QByteArray("BQ2060A full_capacity read failure.");
        QTest::newRow("cycle count empty") << gauge + "cycle_count" << true << int(BatteryTestDialog::CycleCount) << "0"
                                           << QByteArray("BQ2060A cycle_countd read failure.");
        QTest::newRow("time to empty missing")
            << gauge + "time_to_empty_avg" << false << int(BatteryTestDialog::TimeToEmpty) << "0 min"
            << QByteArray("BQ2060A tte read failure.");
        QTest::newRow("serial missing") << gauge + "serial_number" << false << int(BatteryTestDialog::Serial) << "None"
                                        << QByteArray("BQ2060A serial read failure.");
    }
    void unreadableFileEndsThePass()
    {
        QFETCH(QString, file);
        QFETCH(bool, empty);
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(QByteArray, trace);
        BatteryTestDialog *dialog = openBattery();
        QVERIFY(dialog);
        // A complete first pass gives the dialog known values, which the later rows must still
        // show after the pass that fails.
        dialog->readValues();
        QStringList before;
        for (int r = 0; r < BatteryTestDialog::RowCount; ++r)
            before << rowText(dialog, BatteryTestDialog::Row(r));

        // Every reading changes; only those before the failing file show it.
        QVERIFY(m_power->setCapacity(50) && m_power->setTimeToEmpty(30) && m_power->setChargerStatus("0x00C0"));
        QVERIFY(m_power->writeRaw(QLatin1String(sim::PowerSupplySim::kGaugeFolder) + "serial_number", "4711\n"));
        // An empty file can be opened but holds nothing to read, while a removed one fails on
        // opening.
        QVERIFY(empty ? m_power->writeRaw(file, QByteArray()) : m_power->remove(file));
        // Capturing starts after the good pass, so the trace can only come from the failing one.
        StdoutCapture capture;
        dialog->readValues();
        QVERIFY(capture.text().contains("TRACE: BatteryTestDialog:: " + trace));
        QCOMPARE(rowText(dialog, BatteryTestDialog::Row(row)), text);
        // The remaining capacity is read right after the charger.
        const bool chargerFailed = row == BatteryTestDialog::ChargerStatus;
        // Half of 4400000 is 2200000, shown as 50%. If the full capacity cannot be read it counts
        // as 1, and 2200000 * 100 / 1 gives 220000000%. If the charger fails, the pass ends before
        // the capacity and the old text stays.
        QCOMPARE(rowText(dialog, BatteryTestDialog::RemainingCapacity),
            chargerFailed ? before.at(BatteryTestDialog::RemainingCapacity)
                          : QStringLiteral("2200000 mAh (%1%)")
                                .arg(row == BatteryTestDialog::TotalCapacity ? QStringLiteral("220000000")
                                                                             : QStringLiteral("50")));
        // For files read before the serial number, the row must still show the old number and not
        // 4711. The charger is the last row although it is read first, so this condition leaves it
        // out.
        if (row < BatteryTestDialog::Serial)
            QCOMPARE(rowText(dialog, BatteryTestDialog::Serial), before.at(BatteryTestDialog::Serial));
    }

    void batteryWindowEndsAtOneHeight()
    {
        BatteryTestDialog *dialog = openBattery();
        QVERIFY(dialog);
        dialog->readValues();
        MyDialog *window = dialog->dialogWindow();
        // Window geometry is in screen coordinates, so the main window's corner is taken as origin
        // and the check does not depend on where the desktop places it.
        const QPoint origin = MainWindow::Instance()->mapToGlobal(QPoint(0, 0));
        QCOMPARE(window->frameGeometry().left(), origin.x());
        // QRect::bottom() is the last row inside the rectangle, one less than top plus height.
        // Adding 1 gives the real lower edge.
        QCOMPARE(window->frameGeometry().bottom() + 1 - origin.y(), 600 - Veltrin::getTopBorderHeight() - 10);
        QVERIFY(savePicture(screenShot(m_screen), QStringLiteral("battery-values")));
    }
};

// The application object is created first because widgets need it, and it is destroyed after the
// test object. The return value is the number of failed checks, so any failure gives a non-zero
// exit code.
int main(int argc, char **argv)
{
    VeltrinApplication app(argc, argv);
    TestPowerDialogs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_powerdialogs.moc"
