// The four radio test dialogs against the radio test tools' stand-ins under
// the test's device root: the HCI commands of the Bluetooth tests in their
// order, the WiFi calibrator scripts' argument lists, the shared running
// flag, the last poll after a stop, the stop on close, and the WiFi
// manager's test process and clean-up. Pictures go to screens/.

#include "Catchup.h"
#include "FrontEndTest.h"

#include "ButtonBar.h"
#include "ButtonField.h"
#include "ComboBoxField.h"
#include "DeviceRoot.h"
#include "EnumField.h"
#include "LeftRightComboBox.h"
#include "LineEditField.h"
#include "RadioTestSim.h"
#include "StdoutCapture.h"
#include "TextBrowserField.h"
#include "WifiSettings.h"
#include "WifiTestDialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <memory>

namespace {

// A twentieth of the dialogs' pauses and intervals: the Bluetooth pauses
// become 50 ms, its poll 750 ms, the WiFi poll 250 ms.
constexpr int kPercent = 5;
// How long a check waits for a tool the dialogs start to record its call or
// end: only a guard against one that never does (starting a script can take
// seconds on a loaded machine); a check stops as soon as it holds.
constexpr int kToolMs = 60000;

// The product is formed before the division because kPercent / 100 alone is 0 in integer
// arithmetic: 1000 * 5 / 100 gives 50, and a pause below 20 ms comes out as 0.
int scaled(int ms)
{
    return ms * kPercent / 100;
}

// The HCI commands by their row, as the tokens after "cmd".
const QStringList kRows = {
    QString(),
    QStringLiteral("0x3f 0x10c 0x00 0x00 0xff 0xff 0xff 0xff 0xff 0x64"),
    QStringLiteral("0x01 0x001 0x33 0x8b 0xe9 0x04 0x00"),
    QStringLiteral("0x3f 0x01fb 0x01 0xff 0x00 0x00 0x00 0x00 0x01"),
    QStringLiteral("0x3f 0x01fb 0x01 0xff 0x00 0x00 0x00 0x80 0x00"),
    QStringLiteral("0x3f 0x01cb 0x62 0x09 0x01 0x01"),
    QStringLiteral("0x08 0x001d 0x00"),
    QStringLiteral("0x3f 0x18B 0x00 0x00 0x22 0x22 0x22 0x22 0x22 0x22 0x01 0x01 0x1b 0x00 0xe8 0x03 0xff 0x01 0x01"),
    QStringLiteral("0x08 0x001f"),
    QStringLiteral("0x3f 0x113"),
    QStringLiteral("0x3f 0x0301 0x44 0x40 0x01 0x20 0x10 0x00"),
    QStringLiteral("0x3f 0x0301 0x0c 0x90 0x01 0x20 0x00 0x00"),
    QStringLiteral("0x08 0x001e 0x00 0x00 0x00"),
};

// Builds an expected command list from indexes into kRows, keeping order and repeats. Row 0 is an
// empty string, so the numbers start at 1 and end at 12; at() does not accept an index outside the
// list.
QStringList rows(std::initializer_list<int> numbers)
{
    QStringList list;
    for (int n : numbers)
        list << kRows.at(n);
    return list;
}

// Stands between the tool's standard output and its error output in the receive status. It is
// there even when the error part is empty, which the check after the last poll relies on.
const QString kSeparator = QStringLiteral("\n\n---------------------------------------\n\n");

// Reads the label of the field's first button, so the field must have one. The tests use the label
// to see whether a dialog believes its next press is a start or a stop.
QString buttonText(ButtonField *field)
{
    return field->buttons().first()->text();
}

// click() calls directly connected slots before it returns. The checks that read the sent commands
// right after a Bluetooth press, without waiting, depend on that.
void press(ButtonField *field)
{
    field->buttons().first()->click();
}

// Finds the option by its exact label and clicks it as a user would, so the dialog's own reactions
// run. It returns false for a missing row, a row of another type or an unknown label; callers wrap
// it in QVERIFY so that a changed label fails the test instead of leaving the default chosen.
bool choose(SmartDialog *dialog, const QString &row, const QString &option)
{
    auto *choice = qobject_cast<EnumField *>(dialog->field(row));
    if (!choice || !choice->buttonGroup())
        return false;
    for (QAbstractButton *button : choice->buttonGroup()->buttons()) {
        if (button->text() == option) {
            button->click();
            return true;
        }
    }
    return false;
}

// The row must name an EnumField that has a button group, since neither is checked here. The texts
// come in the group's order, which the power tests expect to be nominal first, then maximum.
QStringList optionTexts(SmartDialog *dialog, const QString &row)
{
    QStringList texts;
    auto *choice = qobject_cast<EnumField *>(dialog->field(row));
    for (QAbstractButton *button : choice->buttonGroup()->buttons())
        texts << button->text();
    return texts;
}

// The index counts from 0, so 13 picks channel 14. Choosing the index that is already current
// makes the combo box emit no change signal, so a test that needs the dialog to react must move
// away from it first.
bool pick(SmartDialog *dialog, const QString &row, int index)
{
    auto *list = qobject_cast<ComboBoxField *>(dialog->field(row));
    if (!list || index >= list->comboBox()->count())
        return false;
    list->comboBox()->setCurrentIndex(index);
    return true;
}

// Replaces the whole text. QLineEdit does not validate text given to setText(), so values outside
// a row's stated range, such as 25000 for the power override, still reach the dialog.
void type(SmartDialog *dialog, const QString &row, const QString &text)
{
    qobject_cast<LineEditField *>(dialog->field(row))->lineEdit()->setText(text);
}

// Reads the text as displayed: had the dialog inserted tool output as HTML, a piece such as "<3>"
// would not come back unchanged.
QString statusText(TextBrowserField *status)
{
    return status->textBrowser()->toPlainText();
}

// Row labels double as the keys for field(), so these two must match the dialog's labels character
// for character, including the line breaks and the closing blank in the override row.
const QString kExpertRow = QStringLiteral("Calibrator Params:");
const QString kOverrideRow =
    QStringLiteral("Power Override (0-20000)\n(non-zero value replaces\nother power settings): ");
} // namespace

// The tests share one simulator whose records keep growing, so each test looks at what was added
// since a mark rather than at totals. init() moves the marks forward before a test; cleanup()
// removes the dialogs afterwards and insists that the running flag is clear, because a flag left
// set would turn the next test's first press into a stop.
class TestRadioTests : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    // Made once in initTestCase() and brought to the front again before each test; the pictures
    // are taken from it.
    QWidget *m_screen = nullptr;
    // Made in initTestCase() and not with the class, because its device root is asked for after
    // m_unit has started.
    std::unique_ptr<sim::RadioTestSim> m_radio;
    // How many records of each kind the tests have already consumed. The simulator's records are
    // not cleared here; with 5 commands seen and 6 recorded, the next newCommands() returns just
    // the sixth.
    int m_seenCommands = 0;
    int m_seenCleanups = 0;
    int m_seenTxCalls = 0;

    // Returns an installed dialog, or null when Install() refuses, in which case the dialog is
    // deleted at once. Callers check for null and never delete the dialog themselves: it goes
    // through close(true) or through the menu handler clean-up after the test.
    template <class Dialog>
    Dialog *open()
    {
        auto *dialog = new Dialog;
        if (!dialog->Install(-1, true)) {
            delete dialog;
            return nullptr;
        }
        return dialog;
    }

    // The HCI commands sent since the last call.
    QStringList newCommands()
    {
        // Reading also moves the mark, so a call whose result is ignored serves to discard what
        // was sent so far. The list is fetched once so that the slice and the new mark come from
        // the same state.
        const QStringList all = m_radio->hciCommands();
        const QStringList fresh = all.mid(m_seenCommands);
        m_seenCommands = int(all.size());
        return fresh;
    }
    // Counts clean-up script runs since the previous call, with the same effect on its mark as
    // newCommands(). Expecting exactly 1 after a stop catches both a missing and a doubled
    // clean-up.
    int newCleanups()
    {
        const int all = m_radio->cleanupCount();
        const int fresh = all - m_seenCleanups;
        m_seenCleanups = all;
        return fresh;
    }
    // The arguments of the transmit script's next call: the script records
    // them once it runs, a moment after its start.
    QStringList awaitTxCall()
    {
        // A time-out yields an empty list, which differs from each expected argument list, so the
        // caller's comparison fails without a check of its own.
        if (!QTest::qWaitFor([&] { return m_radio->txTestCalls().size() > m_seenTxCalls; }, kToolMs))
            return {};
        // Fetched again after the wait and marked as seen in full; if several calls had arrived,
        // the latest would be the one returned.
        const QList<QStringList> calls = m_radio->txTestCalls();
        m_seenTxCalls = int(calls.size());
        return calls.constLast();
    }
    void picture(const char *name)
    {
        // A failing QVERIFY here records the failure but returns only from this helper, so the
        // calling test goes on to its next line.
        QVERIFY(savePicture(screenPicture(m_screen), QStringLiteral(SCREENS_DIR), QLatin1String(name)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Both time scales are set before m_unit starts and before the first dialog opens, so code
        // that reads them from then on finds them. This one must use kPercent, since scaled()
        // computes the expected intervals from the same number.
        qputenv("VELTRIN_RADIO_TIME_PERCENT", QByteArray::number(kPercent));
        qputenv("VELTRIN_WIFI_TIME_PERCENT", "20");
        QVERIFY(m_unit.start());
        m_radio = std::make_unique<sim::RadioTestSim>(DeviceRoot::root());
        // Qt Test runs no test function after a failure in initTestCase(), so the tests can count
        // on the tools being in place.
        QVERIFY(m_radio->install());
        m_screen = showScreen();
    }

    void init()
    {
        QVERIFY(showActive(m_screen));
        // The results are dropped on purpose: stopping a dialog that a failed test left running
        // may have added commands and clean-ups after that test's last look.
        newCommands();
        newCleanups();
        m_seenTxCalls = int(m_radio->txTestCalls().size());
    }

    void cleanup()
    {
        // This runs after failed tests too, so dialogs may still be open and running. They must be
        // gone, deferred deletions included, before the flag is checked below, because closing a
        // running dialog is what clears it.
        ButtonBar::Instance()->DeleteAllMenuHandlers();
        drainDeletes();
        QVERIFY(!RadioTests::running());
        // Installs the tools again because the missing-tool tests remove one of them from the
        // device root, and the following tests need the full set.
        QVERIFY(m_radio->install());
        // A stopped script can take a moment to end, so this waits; a script still running would
        // satisfy the next test's wait for its own script too early.
        QTRY_VERIFY_WITH_TIMEOUT(!m_radio->testRunning(), kToolMs);
    }

    // Bluetooth receive -----------------------------------------------------

    void bluetoothReceiveStartsInRowOrder_data()
    {
        // Both modes share rows 1, 2 and 7. Standard puts rows 3 and 5 in between, low energy rows
        // 4 and 6.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("standard") << "Standard" << rows({1, 2, 3, 5, 7});
        QTest::newRow("low energy") << "Low Energy" << rows({1, 2, 4, 6, 7});
    }
    void bluetoothReceiveStartsInRowOrder()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, commands);
        auto *dialog = open<BluetoothRxDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Bluetooth Receive Testing"));
        QCOMPARE(statusText(dialog->status()), QStringLiteral("Current Status: IDLE"));
        QVERIFY(choose(dialog, QStringLiteral("Mode"), mode));
        QElapsedTimer clock;
        // The clock starts directly before the press because the press returns after the last
        // command. Four pauses of 50 ms give a lower limit of 200 ms; there is no upper limit,
        // since a loaded machine may take longer.
        clock.start();
        press(dialog->startButton());
        // A pause after each of the first four commands.
        QVERIFY(clock.elapsed() >= 4 * scaled(1000));
        QCOMPARE(newCommands(), commands);
        QVERIFY(RadioTests::running());
        QCOMPARE(buttonText(dialog->startButton()), QStringLiteral("Stop Test"));
        QVERIFY(dialog->pollTimer()->isActive());
        QCOMPARE(dialog->pollTimer()->interval(), scaled(15000));

        // The stop sends only the test end, whatever the mode.
        press(dialog->startButton());
        // The same button serves for start and stop. Comparing the full list shows that none of
        // the start rows is sent again.
        QCOMPARE(newCommands(), rows({8}));
        QVERIFY(!RadioTests::running());
        QCOMPARE(buttonText(dialog->startButton()), QStringLiteral("Start Test"));
    }

    void bluetoothReceiveRunsOneLastPollAfterStop()
    {
        // Output and error text differ so that their order around the separator can be checked,
        // and "<3>" would be lost if the output were taken as HTML.
        QVERIFY(m_radio->setPollAnswer("packets: 1000\nerrors: <3>\n", "SS1Tool: done\n"));
        auto *dialog = open<BluetoothRxDialog>();
        QVERIFY(dialog);
        press(dialog->startButton());
        // Drops the five start commands, so that the wait below ends with the first poll and not
        // with a command from the start.
        newCommands();
        // A poll while running shows both streams, as plain text.
        QTRY_VERIFY_WITH_TIMEOUT(m_radio->hciCommands().size() > m_seenCommands, kToolMs);
        QCOMPARE(newCommands(), rows({9}));
        QCOMPARE(statusText(dialog->status()), "packets: 1000\nerrors: <3>\n" + kSeparator + "SS1Tool: done\n");
        picture("bluetooth-receive-running");

        press(dialog->startButton());
        QCOMPARE(newCommands(), rows({8}));
        QVERIFY(dialog->pollTimer()->isActive());
        // The answer changes after the stop has been sent, so finding the new text in the status
        // proves that one more poll ran after the stop and was displayed.
        QVERIFY(m_radio->setPollAnswer("after the stop\n", QByteArray()));
        // The timer going inactive marks the end of the last poll, so the command list and the
        // status can be read straight after it.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->pollTimer()->isActive(), kToolMs);
        QCOMPARE(newCommands(), rows({9}));
        QCOMPARE(statusText(dialog->status()), "after the stop\n" + kSeparator);
        // No poll follows: polls run on the timer, which the last one
        // stopped; what waits to run now is handled first.
        drainEvents();
        QVERIFY(!dialog->pollTimer()->isActive());
        QCOMPARE(newCommands(), QStringList());
    }

    // Bluetooth transmit ----------------------------------------------------

    void bluetoothTransmitSendsTheChosenTest_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("modulation");
        QTest::addColumn<int>("channelIndex");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("trace");
        // Start of the log line for the continuous standard test. The row as opened joins it with
        // the same tokens as its expected command, so the log must quote exactly what is sent.
        const QString tool = QStringLiteral("TRACE: TX command /usr/local/veltrin/bin/SS1Tool cmd ");
        const QString zeros = QStringLiteral(" 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00");
        QTest::newRow("as opened") << "Continuous"
                                   << "Standard"
                                   << "0 - Unmodulated" << 0
                                   << (rows({1, 2, 3}) << "0x3f 0x01ca 0x62 0x09 0x00 0x00 0x07" + zeros) << false
                                   << tool + "0x3f 0x01ca 0x62 0x09 0x00 0x00 0x07" + zeros;
        // The digit that opens the modulation label is sent as the byte after the frequency: 0x01
        // here, 0x03 for 8DPSK below. In the log the frequency bytes appear without "0x".
        QTest::newRow("GFSK") << "Continuous"
                              << "Standard"
                              << "1 - GFSK" << 0 << (rows({1, 2, 3}) << "0x3f 0x01ca 0x62 0x09 0x01 0x00 0x07" + zeros)
                              << false << "TRACE: TX continuous standard! channel 2402 : 62 09";
        // Index 39 is channel 40, at 2402 + 39 = 2441 MHz. That is 0x0989, sent low byte first as
        // 0x89 0x09; channel 1 likewise gives 2402 = 0x0962 and 0x62 0x09.
        QTest::newRow("channel 40") << "Continuous"
                                    << "Standard"
                                    << "3 - 8DPSK" << 39
                                    << (rows({1, 2, 3}) << "0x3f 0x01ca 0x89 0x09 0x03 0x00 0x07" + zeros) << false
                                    << "TRACE: TX continuous standard! channel 2441 : 89 09";
        // Index 78 is 2402 + 78 = 2480 MHz, or 0x09b0, which appears as 0xb0 0x09 inside the
        // packetized command.
        QTest::newRow("packetized channel 79")
            << "Packetized"
            << "Standard"
            << "0 - Unmodulated" << 78
            << (rows({1, 2, 3}) << "0x3f 0x01cc 0x00 0x03 0xb0 0x09 0xff 0xff 0x05 0x00 0x1b 0x00 0x07 0x01 0xff 0x01")
            << false
            << "TRACE: TX packetized standard: command /usr/local/veltrin/bin/SS1Tool cmd 0x3f 0x01cc 0x00 0x03 0xb0 "
               "0x09 0xff 0xff 0x05 0x00 0x1b 0x00 0x07 0x01 0xff 0x01";
        // Index 50 and DQPSK are chosen to differ from the defaults, yet the expected command is
        // the fixed row 12, with neither of them in it.
        QTest::newRow("low energy ignores the channel")
            << "Continuous"
            << "Low Energy"
            << "2 - DQPSK" << 50 << rows({1, 2, 4, 12}) << false << "TRACE: TX continuous LE";
        // The refusal comes after rows 1 and 2 have been sent, and before the mode's own row 4.
        QTest::newRow("packetized low energy")
            << "Packetized"
            << "Low Energy"
            << "0 - Unmodulated" << 0 << rows({1, 2}) << true << "TRACE: TX packetized LE";
    }
    void bluetoothTransmitSendsTheChosenTest()
    {
        QFETCH(QString, type);
        QFETCH(QString, mode);
        QFETCH(QString, modulation);
        QFETCH(int, channelIndex);
        QFETCH(QStringList, commands);
        QFETCH(bool, refused);
        QFETCH(QString, trace);
        auto *dialog = open<BluetoothTxDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->field(QStringLiteral("Power Level"))->value(), QStringLiteral("7"));
        auto *channels = qobject_cast<ComboBoxField *>(dialog->field(QStringLiteral("Channel:")));
        // The list runs from 2402 to 2480 MHz in steps of 1 MHz, so the frequency is 2402 plus the
        // index. One-digit channel numbers are padded with a blank, hence the two blanks in the
        // first item and one in the tenth.
        QCOMPARE(channels->comboBox()->count(), 79);
        QCOMPARE(channels->comboBox()->itemText(0), QStringLiteral("1  (2402 Mhz)"));
        QCOMPARE(channels->comboBox()->itemText(9), QStringLiteral("10 (2411 Mhz)"));
        QCOMPARE(channels->comboBox()->itemText(78), QStringLiteral("79 (2480 Mhz)"));
        QVERIFY(choose(dialog, QStringLiteral("Type"), type));
        QVERIFY(choose(dialog, QStringLiteral("Mode"), mode));
        QVERIFY(choose(dialog, QStringLiteral("Modulation"), modulation));
        QVERIFY(pick(dialog, QStringLiteral("Channel:"), channelIndex));

        // Capturing starts after the rows are set, so the text searched holds what the press logs
        // and not what the choices above may have logged.
        StdoutCapture capture;
        press(dialog->startButton());
        QVERIFY(sourceLogLines(capture.text(), QStringLiteral("-"), true).contains(trace));
        QCOMPARE(newCommands(), commands);
        // The other cases expect an empty list, so an unexpected error message fails them as well.
        QCOMPARE(messageTexts(QStringLiteral("ERROR!")),
            refused ? QStringList{QStringLiteral("Invalid selection. We can't support packetized LE at the moment.")}
                    : QStringList());
        // Running even after the refusal: the next press is the stop.
        QVERIFY(RadioTests::running());
        QCOMPARE(buttonText(dialog->startButton()), QStringLiteral("Stop Test"));
        if (refused)
            picture("bluetooth-transmit-refused");
        press(dialog->startButton());
        // The stop does not depend on what was started: the six cases, the refused one included,
        // expect the same three rows.
        QCOMPARE(newCommands(), rows({10, 11, 8}));
        QVERIFY(!RadioTests::running());
        QCOMPARE(buttonText(dialog->startButton()), QStringLiteral("Start Test"));
    }

    // The shared flag -------------------------------------------------------

    void oneRunningFlagForAllDialogs()
    {
        auto *transmit = open<BluetoothTxDialog>();
        QVERIFY(transmit);
        press(transmit->startButton());
        newCommands();
        picture("bluetooth-transmit-running");

        // Another radio dialog opens on "Start Test" and its press is its
        // own stop.
        auto *receive = open<BluetoothRxDialog>();
        QVERIFY(receive);
        QCOMPARE(buttonText(receive->startButton()), QStringLiteral("Start Test"));
        press(receive->startButton());
        // The shared flag is set, so this press takes the stop branch although the button said
        // "Start Test". Row 8 alone is the receive dialog's stop; the transmit dialog's stop would
        // have sent rows 10 and 11 before it.
        QCOMPARE(newCommands(), rows({8}));
        QVERIFY(!RadioTests::running());
        QCOMPARE(buttonText(receive->startButton()), QStringLiteral("Start Test"));
        // Each dialog relabels its own button, so the transmit dialog still shows "Stop Test"
        // although the flag is already clear.
        QCOMPARE(buttonText(transmit->startButton()), QStringLiteral("Stop Test"));
        QVERIFY(receive->close(true));
        drainDeletes();
        // Idle: closing sent nothing.
        QCOMPARE(newCommands(), QStringList());

        // The first dialog's next press starts a new test.
        press(transmit->startButton());
        // The first two rows are enough to tell a start from a stop, which would begin with row
        // 10.
        QCOMPARE(newCommands().mid(0, 2), rows({1, 2}));
        QVERIFY(RadioTests::running());
        // Closed while running: the transmit stop.
        QVERIFY(transmit->close(true));
        drainDeletes();
        // Closing sends the same rows as pressing stop, and the list holds them once, so the close
        // does not stop twice.
        QCOMPARE(newCommands(), rows({10, 11, 8}));
        QVERIFY(!RadioTests::running());
    }

    void closingWhileRunningStops_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("bluetooth receive") << 0;
        QTest::newRow("wifi transmit") << 1;
        QTest::newRow("wifi receive") << 2;
    }
    void closingWhileRunningStops()
    {
        QFETCH(int, kind);
        // The three dialogs have their own classes, each with its own startButton(). The button is
        // fetched through the concrete type, and the rest of the test works through the common
        // base.
        SmartDialog *dialog = nullptr;
        ButtonField *start = nullptr;
        if (kind == 0) {
            auto *d = open<BluetoothRxDialog>();
            dialog = d;
            // A dialog that failed to open leaves both pointers null, which the check after the
            // branches catches.
            start = d ? d->startButton() : nullptr;
        } else if (kind == 1) {
            auto *d = open<WifiTxTestDialog>();
            dialog = d;
            start = d ? d->startButton() : nullptr;
        } else {
            auto *d = open<WifiRxTestDialog>();
            dialog = d;
            start = d ? d->startButton() : nullptr;
        }
        QVERIFY(dialog && start);
        press(start);
        QVERIFY(RadioTests::running());
        newCommands();
        // The scripts start in the background. Without this wait, the check that the script has
        // ended could hold simply because it had not started yet.
        if (kind != 0)
            QTRY_VERIFY_WITH_TIMEOUT(m_radio->testRunning(), kToolMs);
        QVERIFY(dialog->close(true));
        drainDeletes();
        QVERIFY(!RadioTests::running());
        if (kind == 0) {
            QCOMPARE(newCommands(), rows({8}));
        } else {
            // A WiFi stop shows as one run of the clean-up script, where the Bluetooth dialog
            // sends an HCI command.
            QCOMPARE(newCleanups(), 1);
            QTRY_VERIFY_WITH_TIMEOUT(!m_radio->testRunning(), kToolMs);
        }
    }

    // WiFi transmit ---------------------------------------------------------

    void wifiTransmitArguments_data()
    {
        // Counted from 0, the cases vary the channel at position 0, the power at 4, the bitrate at
        // 6, the test type at 8, the antenna at 9 and the source address at 10. The quotes around
        // an address are part of the argument, so an empty address arrives as two quote
        // characters.
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("arguments");
        const QString src = QStringLiteral("\"11:22:33:44:55:66\"");
        const QString dst = QStringLiteral("\"aa:bb:cc:dd:ee:ff\"");
        // Every row as opened: the twelve arguments, quotes included.
        QTest::newRow("as opened") << QString() << QString()
                                   << QStringList{"1", "0", "0", "0", "17300", "400", "0", "0", "0", "0", src, dst};
        QTest::newRow("antenna TX1 is 2")
            << "Antennae Selection:"
            << "1 - TX1" << QStringList{"1", "0", "0", "0", "17300", "400", "0", "0", "0", "2", src, dst};
        QTest::newRow("antenna TX2 is 1")
            << "Antennae Selection:"
            << "2 - TX2" << QStringList{"1", "0", "0", "0", "17300", "400", "0", "0", "0", "1", src, dst};
        QTest::newRow("antenna both stays")
            << "Antennae Selection:"
            << "3 - BOTH (not for tone test)"
            << QStringList{"1", "0", "0", "0", "17300", "400", "0", "0", "0", "3", src, dst};
        QTest::newRow("override 5000") << kOverrideRow << "5000"
                                       << QStringList{"1", "0", "0", "0", "5000", "400", "0", "0", "0", "0", src, dst};
        QTest::newRow("override above 20000")
            << kOverrideRow << "25000" << QStringList{"1", "0", "0", "0", "25000", "400", "0", "0", "0", "0", src, dst};
        // An override that is zero, empty, not a number or negative is ignored and the chosen
        // power option counts. That is 18800 here and not 17300, because the test picks the
        // maximum option after typing the override.
        for (const char *fallback : {"0", "", "abc", "-3"})
            QTest::addRow("override '%s' falls back", fallback)
                << kOverrideRow << QString::fromLatin1(fallback)
                << QStringList{"1", "0", "0", "0", "18800", "400", "0", "0", "0", "0", src, dst};
        QTest::newRow("tone carrier") << "Test Type"
                                      << "Tone Carrier"
                                      << QStringList{"1", "0", "0", "0", "17300", "400", "0", "0", "2", "0", src, dst};
        QTest::newRow("empty source") << "Src Address:"
                                      << ""
                                      << QStringList{
                                             "1", "0", "0", "0", "17300", "400", "0", "0", "0", "0", "\"\"", dst};
        // "lists" is not a row label but a mark for the test function, which then picks index 13
        // and index 27 from the two lists. The channel is sent as index plus one, the bitrate as
        // the index itself.
        QTest::newRow("channel 14, rate 27")
            << "lists"
            << ""
            // Rate 27 relabels the nominal power to 13400.
            << QStringList{"14", "0", "0", "0", "13400", "400", "27", "0", "0", "0", src, dst};
    }
    void wifiTransmitArguments()
    {
        QFETCH(QString, row);
        QFETCH(QString, choice);
        QFETCH(QStringList, arguments);
        auto *dialog = open<WifiTxTestDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Wifi Transmit Testing"));
        // The first column decides how the value is entered: the override and the address rows are
        // typed, "lists" uses the combo boxes, another label clicks an option, and an empty one
        // leaves the dialog as opened.
        if (row == kOverrideRow) {
            type(dialog, row, choice);
            // The override wins over the power option, also its maximum.
            QVERIFY(choose(dialog, QStringLiteral("Transmit Power"), QStringLiteral("18800 (Maximum mdBm)")));
        } else if (row.endsWith(QLatin1String("Address:"))) {
            type(dialog, row, choice);
        } else if (row == QLatin1String("lists")) {
            QVERIFY(pick(dialog, QStringLiteral("Channel:"), 13));
            QVERIFY(pick(dialog, QStringLiteral("Bitrate:"), 27));
        } else if (!row.isEmpty()) {
            QVERIFY(choose(dialog, row, choice));
        }
        press(dialog->startButton());
        QCOMPARE(awaitTxCall(), arguments);
        // The script must be seen running before the stop, or the later check that it has ended
        // would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(m_radio->testRunning(), kToolMs);
        QCOMPARE(buttonText(dialog->startButton()), QStringLiteral("Stop Test"));
        if (QByteArray(QTest::currentDataTag()) == "as opened")
            picture("wifi-transmit-running");
        press(dialog->startButton());
        QCOMPARE(newCleanups(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!m_radio->testRunning(), kToolMs);
        QCOMPARE(buttonText(dialog->startButton()), QStringLiteral("Start Test"));
    }

    void bitrateRelabelsThePowerOptions_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("options");
        // In each case the maximum is the nominal power plus 1500, for example 18500 + 1500 =
        // 20000.
        QTest::newRow("18.500") << 22 << QStringList{"18500 (Nominal mdBm)", "20000 (Maximum mdBm)"};
        QTest::newRow("17.300") << 0 << QStringList{"17300 (Nominal mdBm)", "18800 (Maximum mdBm)"};
        QTest::newRow("58.5.0 row, 13.800") << 18 << QStringList{"13800 (Nominal mdBm)", "15300 (Maximum mdBm)"};
        QTest::newRow("11.300 after a '?'") << 20 << QStringList{"11300 (Nominal mdBm)", "12800 (Maximum mdBm)"};
        QTest::newRow("16.200") << 8 << QStringList{"16200 (Nominal mdBm)", "17700 (Maximum mdBm)"};
    }
    void bitrateRelabelsThePowerOptions()
    {
        QFETCH(int, index);
        QFETCH(QStringList, options);
        auto *dialog = open<WifiTxTestDialog>();
        QVERIFY(dialog);
        QVERIFY(choose(dialog, QStringLiteral("Transmit Power"), QStringLiteral("18800 (Maximum mdBm)")));
        // Moves the list off index 0, where it opens. Without this step the case for index 0 would
        // change nothing, and the relabelling would not be triggered.
        QVERIFY(pick(dialog, QStringLiteral("Bitrate:"), 5));
        QVERIFY(pick(dialog, QStringLiteral("Bitrate:"), index));
        QCOMPARE(optionTexts(dialog, QStringLiteral("Transmit Power")), options);
        // The chosen option stays chosen and its new power is the one sent.
        QCOMPARE(dialog->field(QStringLiteral("Transmit Power"))->value(), options.at(1));
        // The fifth piece of the line is the power. left(5) cuts the number out of the label,
        // which works because the maximum has five digits in each case.
        QCOMPARE(dialog->transmitLine().section(QLatin1Char(' '), 4, 4), options.at(1).left(5));
    }

    void bitrateWithoutNominalChangesNothing()
    {
        auto *dialog = open<WifiTxTestDialog>();
        QVERIFY(dialog);
        // This text has "nominal" in lower case and a single decimal, unlike the texts that match,
        // so the options must stay as they were when the dialog opened.
        dialog->changedBitRate(QStringLiteral("28 (MCS16 Mbps) (18.5 nominal)"));
        QCOMPARE(optionTexts(dialog, QStringLiteral("Transmit Power")),
            (QStringList{"17300 (Nominal mdBm)", "18800 (Maximum mdBm)"}));
        // The last match counts.
        dialog->changedBitRate(QStringLiteral("(1.000 NOMINAL) (2.000 NOMINAL)"));
        // The second value wins: 2.000 becomes 2000, and adding 1500 gives 3500. Had the first
        // match counted, the options would be 1000 and 2500.
        QCOMPARE(optionTexts(dialog, QStringLiteral("Transmit Power")),
            (QStringList{"2000 (Nominal mdBm)", "3500 (Maximum mdBm)"}));
    }

    void expertLine_data()
    {
        // An expert line takes the place of the ten values from the rows, and the two addresses
        // are still appended. Its fourth piece is read as the time-out; "finishes" says whether
        // the dialog then returns to idle by itself once the script ends, which takes a number
        // above 0.
        QTest::addColumn<QString>("expert");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("finishes");
        const QString src = QStringLiteral("\"11:22:33:44:55:66\"");
        const QString dst = QStringLiteral("\"aa:bb:cc:dd:ee:ff\"");
        QTest::newRow("time-out 10") << "6 0 0 10 15000 400 3 0 0 0"
                                     << QStringList{"6", "0", "0", "10", "15000", "400", "3", "0", "0", "0", src, dst}
                                     << true;
        QTest::newRow("time-out 0") << "6 0 0 0 15000 400 3 0 0 0"
                                    << QStringList{"6", "0", "0", "0", "15000", "400", "3", "0", "0", "0", src, dst}
                                    << false;
        // A leading blank makes an empty first piece: the time-out is the
        // third field written, yet the script gets the trimmed line.
        QTest::newRow("leading blank") << " 6 0 10 x" << QStringList{"6", "0", "10", "x", src, dst} << true;
        // With two pieces there is no fourth one to read, so no time-out applies and the dialog
        // waits for a stop. The script still gets the short line as typed.
        QTest::newRow("fewer than four pieces") << "6 0" << QStringList{"6", "0", src, dst} << false;
        QTest::newRow("letters") << "6 0 0 abc" << QStringList{"6", "0", "0", "abc", src, dst} << false;
    }
    void expertLine()
    {
        QFETCH(QString, expert);
        QFETCH(QStringList, arguments);
        QFETCH(bool, finishes);
        auto *dialog = open<WifiTxTestDialog>();
        QVERIFY(dialog);
        type(dialog, kExpertRow, expert);
        press(dialog->startButton());
        QCOMPARE(awaitTxCall(), arguments);
        QVERIFY(RadioTests::running());
        // Waits until the script runs, so that endTest() has something to end. The case with the
        // leading blank needs it too, because the script's own fourth argument there is "x" and
        // not the 10 that the dialog reads.
        QTRY_VERIFY_WITH_TIMEOUT(m_radio->testRunning(), kToolMs);
        // The script's time is up (or, for "time-out 10", ends by itself
        // after its 10 s, shortened).
        if (!finishes || expert.startsWith(QLatin1Char(' ')))
            QVERIFY(m_radio->endTest());
        if (finishes) {
            // No press is made here: the dialog must notice the script's end, relabel its button
            // and run the clean-up by itself.
            QTRY_COMPARE_WITH_TIMEOUT(buttonText(dialog->startButton()), QStringLiteral("Start Test"), kToolMs);
            QCOMPARE(newCleanups(), 1);
            QVERIFY(!RadioTests::running());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!m_radio->testRunning(), kToolMs);
            // The front end has seen the script end too, and its end stops
            // nothing: the test runs until it is stopped.
            const QProcess *script = WifiSettings::Instance()->radioTest();
            QVERIFY(script);
            // The simulator can report the end before this process object does, since QProcess
            // learns of it through the event loop. Checking the label earlier could pass merely
            // because the dialog had not yet been told.
            QTRY_COMPARE_WITH_TIMEOUT(script->state(), QProcess::NotRunning, kToolMs);
            QCOMPARE(buttonText(dialog->startButton()), QStringLiteral("Stop Test"));
            QCOMPARE(newCleanups(), 0);
            QVERIFY(RadioTests::running());
            // The stop releases the ended script and cleans up.
            press(dialog->startButton());
            QCOMPARE(newCleanups(), 1);
            QVERIFY(!RadioTests::running());
        }
    }

    // WiFi receive ----------------------------------------------------------

    void wifiReceiveArgumentsAndPolls_data()
    {
        // The bandwidth is not sent as its list index: indexes 0, 1 and 2 go out as "0", "2" and
        // "3". The last argument is an empty string, unlike the empty address before it, which is
        // sent as two quote characters.
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("channelIndex");
        QTest::addColumn<int>("bandwidthIndex");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("as opened") << QString() << 0 << 0 << QStringList{"1", "0", "0", "\"\"", "\"\"", ""};
        QTest::newRow("channel 14, lower primary")
            << "112233445566" << 13 << 2 << QStringList{"14", "0", "3", "\"11:22:33:44:55:66\"", "\"\"", ""};
        // Typed text is not a format: a "%" stays as typed.
        QTest::newRow("percent in the address")
            << "%1%2%3%4%5%6" << 0 << 1 << QStringList{"1", "0", "2", "\"%1:%2:%3:%4:%5:%6\"", "\"\"", ""};
    }
    void wifiReceiveArgumentsAndPolls()
    {
        QFETCH(QString, source);
        QFETCH(int, channelIndex);
        QFETCH(int, bandwidthIndex);
        QFETCH(QStringList, arguments);
        QVERIFY(m_radio->setStatistics("Total Received Packets: 42\n"));
        auto *dialog = open<WifiRxTestDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Wifi Receive Testing"));
        if (QByteArray(QTest::currentDataTag()) == "as opened")
            picture("wifi-receive-idle");
        type(dialog, QStringLiteral("Src Address:"), source);
        QVERIFY(pick(dialog, QStringLiteral("Channel:"), channelIndex));
        QVERIFY(pick(dialog, QStringLiteral("Bandwitch"), bandwidthIndex));
        // Receive calls have no mark of their own among the members, so the count is taken just
        // before the press and the test expects exactly one more.
        const qsizetype before = m_radio->rxTestCalls().size();
        press(dialog->startButton());
        QTRY_COMPARE_WITH_TIMEOUT(m_radio->rxTestCalls().size(), before + 1, kToolMs);
        QCOMPARE(m_radio->rxTestCalls().constLast(), arguments);
        QCOMPARE(dialog->pollTimer()->interval(), scaled(5000));
        // The text appears with the first poll, so this wait also shows that polling began after
        // the start.
        QTRY_COMPARE_WITH_TIMEOUT(statusText(dialog->status()), QStringLiteral("Total Received Packets: 42\n"), kToolMs);
        if (QByteArray(QTest::currentDataTag()) == "as opened")
            picture("wifi-receive-running");

        press(dialog->startButton());
        QCOMPARE(newCleanups(), 1);
        // Checked at once, without the wait used for the transmit script: the receive script must
        // have ended by the time the press returns.
        QVERIFY(!m_radio->testRunning());
        // The count is taken after the stop and before the last poll is due. The new text and a
        // count one higher together show that exactly one poll followed.
        const int polls = m_radio->statisticsCount();
        QVERIFY(m_radio->setStatistics("last\n"));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->pollTimer()->isActive(), kToolMs);
        QCOMPARE(statusText(dialog->status()), QStringLiteral("last\n"));
        QCOMPARE(m_radio->statisticsCount(), polls + 1);
    }

    void macAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("address");
        // The first five pairs are each followed by a colon, and whatever is left comes after the
        // fifth. "12345" therefore gets blanks for the missing places and nothing at the end,
        // while sixteen digits leave "667788" as the last piece. Empty input stays empty and is
        // not padded.
        QTest::newRow("twelve digits") << "112233445566"
                                       << "11:22:33:44:55:66";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("short, padded") << "12345"
                                       << "12:34:5 :  :  :";
        QTest::newRow("long, kept") << "1122334455667788"
                                    << "11:22:33:44:55:667788";
    }
    void macAddress()
    {
        QFETCH(QString, typed);
        QFETCH(QString, address);
        QCOMPARE(RadioTests::macAddress(typed), address);
    }

    // Missing tools ---------------------------------------------------------

    void missingScriptGetsOneLogLineAndStillRuns()
    {
        // Removes just the receive script; the clean-up script stays, which is why the stop
        // further down can still be counted.
        QVERIFY(QFile::remove(DeviceRoot::path(QLatin1String(sim::RadioTestSim::kRxTest))));
        auto *dialog = open<WifiRxTestDialog>();
        QVERIFY(dialog);
        StdoutCapture capture;
        press(dialog->startButton());
        const QStringList lines = sourceLogLines(capture.text(), QStringLiteral("CommandRunner"), false);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().contains(QLatin1String("calibrator_rx_test.sh")));
        // A script that cannot start does not undo the start: the flag is set and the button
        // offers the stop, so the user still has to press it to get back to idle.
        QVERIFY(RadioTests::running());
        QCOMPARE(buttonText(dialog->startButton()), QStringLiteral("Stop Test"));
        press(dialog->startButton());
        QCOMPARE(newCleanups(), 1);
        QVERIFY(!RadioTests::running());
    }

    void missingCommandToolStillRuns()
    {
        QVERIFY(QFile::remove(DeviceRoot::path(QLatin1String(sim::RadioTestSim::kSS1Tool))));
        auto *dialog = open<BluetoothTxDialog>();
        QVERIFY(dialog);
        StdoutCapture capture;
        press(dialog->startButton());
        // One line per command that could not run, nothing else.
        const QStringList lines = sourceLogLines(capture.text(), QStringLiteral("CommandRunner"), false);
        // As opened, the dialog sends rows 1, 2 and 3 and then the transmit command, so four
        // commands fail. A failed one does not keep the later ones from being tried.
        QCOMPARE(lines.size(), 4);
        QVERIFY(RadioTests::running());
        press(dialog->startButton());
        QVERIFY(!RadioTests::running());
    }

    // Pictures of the idle dialogs ------------------------------------------

    void idlePictures()
    {
        auto *transmit = open<BluetoothTxDialog>();
        QVERIFY(transmit);
        picture("bluetooth-transmit-idle");
        // Each dialog is closed, and its deletion carried out, before the next one opens, so a
        // picture shows one dialog without remains of the one before.
        QVERIFY(transmit->close(true));
        drainDeletes();
        auto *receive = open<BluetoothRxDialog>();
        QVERIFY(receive);
        picture("bluetooth-receive-idle");
        QVERIFY(receive->close(true));
        drainDeletes();
        auto *wifi = open<WifiTxTestDialog>();
        QVERIFY(wifi);
        picture("wifi-transmit-idle");
        // Covers the whole function: opening the three dialogs and closing the two Bluetooth ones
        // while idle must send no HCI command.
        QCOMPARE(newCommands(), QStringList());
    }
};

// Supplies main() with the application object the widgets need and runs the test slots. The moc
// file is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestRadioTests)
#include "tst_radiotests.moc"
