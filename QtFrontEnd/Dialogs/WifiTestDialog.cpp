/*
 * Four radio test dialogs, transmit and receive for WiFi and for Bluetooth, turn their rows into
 * command lines that drive the radio. The WiFi pair hands one line to WifiSettings, which starts
 * and stops the calibrator; the Bluetooth pair runs SS1Tool once per HCI command and waits for
 * each to end, so the order of the calls is the protocol. All four share g_running: the start
 * button begins a test when it is false and stops one when it is true, and a dialog destroyed
 * while it is true stops the test first. The receive dialogs also poll for statistics on a timer
 * and show what the tool printed.
 */
#include "WifiTestDialog.h"

#include "ButtonField.h"
#include "ComboBoxField.h"
#include "CommandRunner.h"
#include "Cpf_Trace.h"
#include "EnumField.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "StaticTextField.h"
#include "TextBrowserField.h"
#include "WifiSettings.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

using S = Cfg_Settings;

// One test for the whole process, whichever dialog started it.
bool g_running = false;

// These are labels only. Whether a press starts or stops is decided by g_running, so each change
// of that flag in a button handler goes together with a change of label.
const QString kStart = QStringLiteral("Start Test");
const QString kStop = QStringLiteral("Stop Test");
const QString kIdle = QStringLiteral("Current Status: IDLE");

// Tests shorten the pauses and poll intervals by a percentage.
int scaled(int ms)
{
    // Read once, at the first call, and kept for the life of the process; a later change of the
    // variable has no effect. A missing, unreadable, zero or negative value gives 100, the full
    // times.
    static const int percent = [] {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("VELTRIN_RADIO_TIME_PERCENT", &ok);
        return ok && value > 0 ? value : 100;
    }();
    // The product is formed in 64 bits so that a large percentage cannot overflow it. With 50,
    // 5000 ms becomes 2500; the floor of 1 keeps a tiny percentage from making a zero interval,
    // with which a repeating QTimer would fire without a break.
    return qMax(1, int(qint64(ms) * percent / 100));
}

// Blocks the GUI thread on purpose: the controller needs the time between
// commands, and nothing else may reach it meanwhile.
void pause(int ms)
{
    QThread::msleep(ulong(scaled(ms)));
}

// The integer at the start of an option text ("1 " of "1  (2402 Mhz)",
// "01" of "01 (2.412 Mhz)"); 0 when there is none.
int leadingNumber(const QString &text, int characters)
{
    // The caller picks a width that covers the digits and nothing but blanks after them: toInt()
    // fails on any other character and returns 0. It reads base 10, so a leading zero does no harm
    // and "08" gives 8.
    return text.left(characters).trimmed().toInt();
}

// Null when the field has no button, so callers test the result before they connect or relabel.
QPushButton *firstButton(ButtonField *field)
{
    return field->buttons().isEmpty() ? nullptr : field->buttons().first();
}

void setButtonText(ButtonField *field, const QString &text)
{
    if (QPushButton *button = firstButton(field))
        button->setText(text);
}

// Adds the button without connecting it, since each dialog has its own startTests() to attach.
ButtonField *addStartButton(SmartDialog *dialog)
{
    return dialog->AddField(new ButtonField({kStart}, false));
}

// The idle text stays until the first poll replaces it through showOutput(); starting or stopping
// a test does not touch it.
TextBrowserField *addStatusArea(SmartDialog *dialog)
{
    auto *status = dialog->AddField(new TextBrowserField);
    status->textBrowser()->setReadOnly(true);
    status->textBrowser()->setMinimumSize(400, 200);
    status->textBrowser()->setPlainText(kIdle);
    return status;
}

// ---------------------------------------------------------------------------
// Bluetooth: one run of the stack's command tool per HCI command

const char kSS1Tool[] = "/usr/local/veltrin/bin/SS1Tool";

// The HCI commands, as the tokens after "cmd": group, command, parameters.
enum HciRow {
    // Each value is an index into kHciRows, so a command added or moved here must be added or
    // moved at the same place there.
    VendorSetup = 1,
    Inquiry = 2,
    StandardForm = 3,
    LowEnergyForm = 4,
    StandardReceive = 5,
    LeReceiverTest = 6,
    ReceiveStart = 7,
    LeTestEnd = 8,
    ReceivePoll = 9,
    TransmitStop1 = 10,
    TransmitStop2 = 11,
    LeTransmitterTest = 12,
};

// The null first entry makes the positions start at 1 like HciRow: LeTestEnd is 8 and picks "0x08
// 0x001f". Tokens are parted by single blanks because update() splits its row without dropping
// empty parts.
const char *const kHciRows[] = {
    nullptr,
    "0x3f 0x10c 0x00 0x00 0xff 0xff 0xff 0xff 0xff 0x64",
    "0x01 0x001 0x33 0x8b 0xe9 0x04 0x00",
    "0x3f 0x01fb 0x01 0xff 0x00 0x00 0x00 0x00 0x01",
    "0x3f 0x01fb 0x01 0xff 0x00 0x00 0x00 0x80 0x00",
    "0x3f 0x01cb 0x62 0x09 0x01 0x01",
    "0x08 0x001d 0x00",
    "0x3f 0x18B 0x00 0x00 0x22 0x22 0x22 0x22 0x22 0x22 0x01 0x01 0x1b 0x00 0xe8 0x03 0xff 0x01 0x01",
    "0x08 0x001f",
    "0x3f 0x113",
    "0x3f 0x0301 0x44 0x40 0x01 0x20 0x10 0x00",
    "0x3f 0x0301 0x0c 0x90 0x01 0x20 0x00 0x00",
    "0x08 0x001e 0x00 0x00 0x00",
};

// The mask keeps the low byte, so a 16-bit value is sent as two calls, the second with the value
// shifted right by 8. 2402 is 0x0962 and gives "0x62" and then "0x09"; a small value is padded, 7
// to "0x07".
QString hexByte(int value)
{
    return QStringLiteral("0x%1").arg(value & 0xff, 2, 16, QLatin1Char('0'));
}

QString commandLine(const QString &tokens)
{
    return QLatin1String(kSS1Tool) + QStringLiteral(" cmd ") + tokens;
}

// Runs one command line to its end, without a time limit; what the tool
// says goes to our own output streams, its exit code is not looked at.
void runCommandLine(const QString &line)
{
    // The line is cut at blanks with no regard for quotes, so no argument may hold a blank, and
    // the line must have at least one word for takeFirst(). The Bluetooth lines meet both, being
    // made of the tool's path, "cmd" and hex tokens.
    QStringList arguments = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString program = arguments.takeFirst();
    const CommandResult result = CommandRunner::run(program, arguments, -1);
    std::fwrite(result.standardOutput.constData(), 1, size_t(result.standardOutput.size()), stdout);
    std::fflush(stdout);
    std::fwrite(result.standardError.constData(), 1, size_t(result.standardError.size()), stderr);
}

// Returns after the tool has ended, so consecutive calls reach the controller in the order
// written. The GUI thread is held meanwhile.
void hci(HciRow row)
{
    runCommandLine(commandLine(QLatin1String(kHciRows[row])));
}

// Frequency of channel n in MHz.
int channelFrequency(int channel)
{
    // Channels count from 1 here: channel 1 is 2402 MHz and channel 79 is 2480 MHz.
    return 2401 + channel;
}

// One-digit numbers get two blanks and the others one, as in "1  (2402 Mhz)" and "10 (2411 Mhz)".
// The first two characters therefore hold just the number, which is what startTests() reads back
// with leadingNumber().
QStringList bluetoothChannels()
{
    QStringList channels;
    for (int n = 1; n <= 79; ++n)
        channels << QStringLiteral("%1%2(%3 Mhz)")
                        .arg(n)
                        .arg(n < 10 ? QStringLiteral("  ") : QStringLiteral(" "))
                        .arg(channelFrequency(n));
    return channels;
}

// Used both as the option texts and in the comparisons that choose a command sequence, so the two
// cannot drift apart when the wording changes.
const QString kContinuous = QStringLiteral("Continuous");
const QString kPacketized = QStringLiteral("Packetized");
const QString kStandard = QStringLiteral("Standard");
const QString kLowEnergy = QStringLiteral("Low Energy");

// ---------------------------------------------------------------------------
// WiFi

const char *const kBitrates[] = {
    "0  (1.0 Mbps @ 802.11b) (17.300 NOMINAL)",
    "1  (2.0 Mbps @ 802.11b) (17.300 NOMINAL)",
    "2  (5.0 Mbps @ 802.11b) (17.300 NOMINAL)",
    "3  (11.0 Mbps @ 802.11b) (17.300 NOMINAL)",
    "4  (6.0 Mbps @ 802.11g) (17.100 NOMINAL)",
    "5  (9.0 Mbps @ 802.11g) (17.100 NOMINAL)",
    "6  (12.0 Mbps @ 802.11g) (17.100 NOMINAL)",
    "7  (18.0 Mbps @ 802.11g) (17.100 NOMINAL)",
    "8  (24.0 Mbps @ 802.11g) (16.200 NOMINAL)",
    "9  (36.0 Mbps @ 802.11g) (15.300 NOMINAL)",
    "10 (48.0 Mbps @ 802.11g) (14.600 NOMINAL)",
    "11 (54.0 Mbps @ 802.11g) (13.800 NOMINAL)",
    "12 (6.5 Mbps @ 802.11n) (16.100 NOMINAL)",
    "13 (13.0 Mbps @ 802.11n) (16.100 NOMINAL)",
    "14 (19.5 Mbps @ 802.11n) (16.100 NOMINAL)",
    "15 (26.0 Mbps @ 802.11n) (16.100 NOMINAL)",
    "16 (39.0 Mbps @ 802.11n) (15.300 NOMINAL)",
    "17 (52.0 Mbps @ 802.11n) (14.600 NOMINAL)",
    "18 (58.5.0 Mbps @ 802.11n) (13.800 NOMINAL)",
    "19 (65.0 Mbps @ 802.11n) (12.600 NOMINAL)",
    "20 (MCS8 Mbps @ MIMO 40Mhz) ?(11.300 NOMINAL)",
    "21 (MCS9 Mbps @ MIMO 40Mhz) ?(11.300 NOMINAL)",
    "22 (MCS10 Mbps @ MIMO 40Mhz) ?(18.500 NOMINAL)",
    "23 (MCS11 Mbps @ MIMO 40Mhz) ?(18.500 NOMINAL)",
    "24 (MCS12 Mbps @ MIMO 40Mhz) (18.500 NOMINAL)",
    "25 (MCS13 Mbps @ MIMO 40Mhz) (17.400 NOMINAL)",
    "26 (MCS14 Mbps @ MIMO 40Mhz) (14.500 NOMINAL)",
    "27 (MCS15 Mbps @ MIMO 40Mhz) (13.400 NOMINAL)",
};

// transmitLine() takes the channel from the first two characters, so each entry must begin with
// two digits. The frequency behind them is for the reader and is not parsed.
const char *const kWifiTxChannels[] = {
    "01 (2.412 Mhz)",
    "02 (2.417 Mhz)",
    "03 (2.422 Mhz)",
    "04 (2.427 Mhz)",
    "05 (2.432 Mhz)",
    "06 (2.437 Mhz)",
    "07 (2.442 Mhz)",
    "08 (2.447 Mhz)",
    "09 (2.452 Mhz)",
    "10 (2.457 Mhz)",
    "11 (2.462 Mhz)",
    "12 (2.467 Mhz) (non-US)",
    "13 (2.472 Mhz) (non-US)",
    "14 (2.484 Mhz) (non-US)",
};

// The array's length is deduced from the argument, so a table can grow without a count to keep in
// step.
template <size_t N>
QStringList texts(const char *const (&table)[N])
{
    QStringList list;
    for (const char *text : table)
        list << QString::fromLatin1(text);
    return list;
}

// The order of the fields named here is also the order in which transmitLine() writes its numbers,
// and the fourth, the time-out, is the one it looks up in a typed line.
const QString kCalibratorHelp =
    QStringLiteral("<channel> <band> <bandwidth> <timeout (secs)>\n"
                   "<output_power> <delay> <rate> <channel width> <test type> <antennae>\n"
                   " For details of these fields see \n"
                   "the transmit test notes of the WiFi chip's documentation\n"
                   "Enter alphabetic characters for any field to use default\n"
                   "src and dst are taken from the text fields above\n"
                   "Note, test type is 0 modulated, tone silence 1, tone carrier 2, tone single 3");

// What a command printed, shown as it came (never as markup).
void showOutput(TextBrowserField *status, const QByteArray &text)
{
    status->clear();
    status->textBrowser()->setPlainText(QString::fromLocal8Bit(text));
}

} // namespace

namespace RadioTests {

bool running()
{
    return g_running;
}

// Turns twelve plain digits into six pairs with colons: "112233445566" becomes
// "11:22:33:44:55:66". Empty text stays empty. Shorter text is filled up with blanks, so "1122"
// gives "11:22:" followed by three blank pairs, each but the last, which is missing, closed by a
// colon.
QString macAddress(QString text)
{
    if (text.isEmpty())
        return text;
    // Working from the back keeps the positions still to come valid, since an insertion shifts
    // only what follows it. Padding can happen only in the first round; after it the text has at
    // least 11 characters.
    for (int position : {10, 8, 6, 4, 2}) {
        if (text.size() < position)
            text = text.leftJustified(position, QLatin1Char(' '));
        text.insert(position, QLatin1Char(':'));
    }
    return text;
}

} // namespace RadioTests

// ---------------------------------------------------------------------------
// WifiTxTestDialog

WifiTxTestDialog::WifiTxTestDialog()
    : SmartDialog(QStringLiteral("Wifi Transmit Testing"), DialogField::OPAQUE, false, true),
      m_wifi(WifiSettings::Instance())
{
    m_source = AddField(new LineEditField(QStringLiteral("Src Address:"), QStringLiteral("112233445566")));
    m_destination = AddField(new LineEditField(QStringLiteral("Dst Address:"), QStringLiteral("aabbccddeeff")));
    m_channel =
        AddField(new ComboBoxField(S::INVALID, S::INVALID, QStringLiteral("Channel:"), texts(kWifiTxChannels), true));
    // Connected before the row is added: its first choice, made while the
    // power row does not exist yet, must change nothing.
    auto *bitrate = new ComboBoxField(S::INVALID, S::INVALID, QStringLiteral("Bitrate:"), texts(kBitrates), true);
    connect(bitrate, qOverload<QString>(&ComboBoxField::valueChanged), this, &WifiTxTestDialog::changedBitRate);
    m_bitrate = AddField(bitrate);
    m_power = AddField(new EnumField(S::INVALID, QStringLiteral("Transmit Power"),
        {QStringLiteral("17300 (Nominal mdBm)"), QStringLiteral("18800 (Maximum mdBm)")}));
    m_powerOverride = AddField(
        new LineEditField(QStringLiteral("Power Override (0-20000)\n(non-zero value replaces\nother power settings): "),
            QStringLiteral("0")));
    m_antenna = AddField(new EnumField(S::INVALID, QStringLiteral("Antennae Selection:"),
        {QStringLiteral("0 - Auto"), QStringLiteral("1 - TX1"), QStringLiteral("2 - TX2"),
            QStringLiteral("3 - BOTH (not for tone test)")}));
    m_testType = AddField(new EnumField(S::INVALID, QStringLiteral("Test Type"),
        {QStringLiteral("Packetized Transmit"), QStringLiteral("Tone Silence"), QStringLiteral("Tone Carrier"),
            QStringLiteral("Tone Single")}));
    AddField(new StaticTextField(QStringLiteral("(expert use only) Calibrator:"), kCalibratorHelp));
    m_expert = AddField(new LineEditField(QStringLiteral("Calibrator Params:"), QString()));
    m_start = addStartButton(this);
    if (QPushButton *button = firstButton(m_start))
        connect(button, &QPushButton::clicked, this, &WifiTxTestDialog::startTests);
}

WifiTxTestDialog::~WifiTxTestDialog()
{
    // A calibrator test does not end with the window by itself, so it is stopped here and the flag
    // cleared; otherwise the next dialog's first press would count as a stop.
    if (g_running) {
        m_wifi->stopTest();
        g_running = false;
    }
}

// Builds the calibrator's arguments, from the expert text if there is any and from the other rows
// if not. The addresses go last in both cases. finishes may be null; it reports whether the test
// has a time-out and so ends without a press.
QString WifiTxTestDialog::transmitLine(bool *finishes)
{
    const QString source = RadioTests::macAddress(m_source->value());
    const QString destination = RadioTests::macAddress(m_destination->value());
    const QString expert = m_expert->value();
    if (!expert.isEmpty()) {
        // The calibrator's own fields as typed; the fourth is the time-out,
        // after which the script ends by itself. A shorter line has none.
        const QStringList pieces = expert.split(QLatin1Char(' '), Qt::KeepEmptyParts);
        // For "6 0 0 30 17300" the fourth piece is 30, so the test counts as one that finishes.
        // Letters in that place make toInt() return 0, which counts as no time-out.
        const int timeout = pieces.size() >= 4 ? pieces.at(3).toInt() : 0;
        if (finishes)
            *finishes = timeout != 0;
        return expert.trimmed() + QStringLiteral(" \"%1\" \"%2\"").arg(source, destination);
    }

    // The texts must match the options given to the Test Type row in the constructor. Anything
    // else, "Packetized Transmit" included, leaves the type at 0, the modulated test.
    const QString type = m_testType->value();
    int testType = 0;
    if (type == QLatin1String("Tone Silence"))
        testType = 1;
    else if (type == QLatin1String("Tone Carrier"))
        testType = 2;
    else if (type == QLatin1String("Tone Single"))
        testType = 3;
    // The calibrator counts the antennas the other way round.
    int antenna = leadingNumber(m_antenna->value(), 2);
    // "1 - TX1" is sent as 2 and "2 - TX2" as 1; 0 for automatic and 3 for both pass unchanged.
    if (antenna == 1)
        antenna = 2;
    else if (antenna == 2)
        antenna = 1;
    // The override wins from 1 upwards. Zero, a negative number and text that is not a number all
    // fall back to the selected power, whose first five characters are the number: "17300 (Nominal
    // mdBm)" gives 17300.
    int power = m_powerOverride->value().toInt();
    if (power < 1)
        power = leadingNumber(m_power->value(), 5);
    const int channel = leadingNumber(m_channel->value(), 2);
    const int rate = leadingNumber(m_bitrate->value(), 2);
    // The fourth number of the line below is a fixed 0, meaning no time-out, so this test runs
    // until it is stopped. With the first option of each row the numbers come out as 1 0 0 0 17300
    // 400 0 0 0 0: channel 1, power 17300, delay 400 and rate 0, with the rest zero.
    if (finishes)
        *finishes = false;
    // One pass over the format: addresses are typed text and may hold "%".
    return QStringLiteral("%1 0 %2 0 %3 %4 %5 0 %6 %7 \"%8\" \"%9\"")
        .arg(QString::number(channel), QStringLiteral("0"), QString::number(power), QStringLiteral("400"),
            QString::number(rate), QString::number(testType), QString::number(antenna), source, destination);
}

void WifiTxTestDialog::startTests()
{
    // The rows are not read on a stop; a changed row takes effect at the next start.
    if (g_running) {
        m_wifi->stopTest();
        setButtonText(m_start, kStart);
        g_running = false;
        return;
    }
    bool finishes = false;
    const QString line = transmitLine(&finishes);
    QProcess *process = m_wifi->startTXCalibratorTest(line);
    // Only a test with a time-out resets the button when its process ends. The others wait for a
    // press or for the destructor.
    if (finishes)
        connect(process, &QProcess::finished, this, &WifiTxTestDialog::TestFinished);
    setButtonText(m_start, kStop);
    g_running = true;
}

void WifiTxTestDialog::TestFinished(int, QProcess::ExitStatus)
{
    m_wifi->stopTest();
    setButtonText(m_start, kStart);
    g_running = false;
}

// Rewrites the two power options to suit the chosen bitrate, from the nominal figure inside its
// text. transmitLine() later takes the power from the start of the selected option, so these
// labels carry the value that is sent.
void WifiTxTestDialog::changedBitRate(QString text)
{
    if (!m_power || !m_power->buttonGroup())
        return;
    static const QRegularExpression nominal(QStringLiteral("\\((\\d+\\.\\d+)\\sNOMINAL\\)"));
    // The last match is kept, and the pattern demands the word NOMINAL after the number, so the
    // "(1.0 Mbps" part of an entry is not taken for a power. Text without such a figure leaves the
    // options as they are.
    QRegularExpressionMatch last;
    for (QRegularExpressionMatchIterator it = nominal.globalMatch(text); it.hasNext();)
        last = it.next();
    if (!last.hasMatch())
        return;
    // Single precision on purpose: every nominal value of the list then
    // comes out as a whole number of mdBm.
    const float value = last.captured(1).toFloat();
    const float nominalPower = value * 1000.0f;
    // The maximum lies 1.5 above the nominal figure: 17.300 gives 17300 and 18800, the same
    // numbers the power row is created with.
    const float maximumPower = (value + 1.5f) * 1000.0f;
    const QList<QAbstractButton *> options = m_power->buttonGroup()->buttons();
    if (options.size() < 2)
        return;
    options.at(0)->setText(QStringLiteral("%1 (Nominal mdBm)").arg(int(nominalPower)));
    options.at(1)->setText(QStringLiteral("%1 (Maximum mdBm)").arg(int(maximumPower)));
}

// ---------------------------------------------------------------------------
// WifiRxTestDialog

WifiRxTestDialog::WifiRxTestDialog()
    : SmartDialog(QStringLiteral("Wifi Receive Testing"), DialogField::OPAQUE, false, true),
      m_wifi(WifiSettings::Instance()),
      m_timer(new QTimer(this))
{
    m_status = addStatusArea(this);
    m_source = AddField(new LineEditField(QStringLiteral("Src Address:"), QString()));
    m_destination = AddField(new LineEditField(QStringLiteral("Dst Address:"), QString()));
    QStringList channels;
    for (int n = 1; n <= 14; ++n)
        channels << QString::number(n);
    m_channel = AddField(new ComboBoxField(S::INVALID, S::INVALID, QStringLiteral("Channel:"), channels, true));
    m_bandwidth = AddField(new ComboBoxField(S::INVALID, S::INVALID, QStringLiteral("Bandwitch"),
        {QStringLiteral("0/1 (20Mhz)"), QStringLiteral("2  (40 Mhz Upper Primary)"),
            QStringLiteral("3  (40 Mhz Lower Primary)")},
        true));
    m_start = addStartButton(this);
    if (QPushButton *button = firstButton(m_start))
        connect(button, &QPushButton::clicked, this, &WifiRxTestDialog::startTests);
    connect(m_timer, &QTimer::timeout, this, &WifiRxTestDialog::updateStatus);
}

WifiRxTestDialog::~WifiRxTestDialog()
{
    if (g_running) {
        m_wifi->stopTest();
        g_running = false;
    }
}

// The arguments fill the place markers in rising order of their numbers, so the gap at %3 is
// harmless: %4 takes the source and %5 the destination. Channel 1, the first bandwidth and empty
// addresses give 1 0 0 and two empty quoted strings.
QString WifiRxTestDialog::receiveLine()
{
    // The final blank gives the script an empty last argument, as it expects.
    return QStringLiteral("%1 0 %2 \"%4\" \"%5\" ")
        .arg(m_channel->value(), QString::number(leadingNumber(m_bandwidth->value(), 1)),
            RadioTests::macAddress(m_source->value()), RadioTests::macAddress(m_destination->value()));
}

void WifiRxTestDialog::startTests()
{
    if (g_running) {
        m_wifi->stopTest();
        setButtonText(m_start, kStart);
        g_running = false;
        return;
    }
    m_wifi->startRXCalibratorTest(receiveLine());
    // The first statistics appear one interval after the start. Starting a timer that is still
    // waiting for its last poll just restarts its interval, so a quick stop and start does not
    // double the polling.
    m_timer->start(scaled(5000));
    setButtonText(m_start, kStop);
    g_running = true;
}

void WifiRxTestDialog::updateStatus()
{
    // After a stop the timer ends here, and this last poll still runs.
    if (!g_running)
        m_timer->stop();
    QProcess process;
    if (CommandRunner::start(process, QStringLiteral("calibrator"),
            {QStringLiteral("wlan0"), QStringLiteral("wl18xx_plt"), QStringLiteral("get_rx_stats")})) {
        // Closing the input gives the tool an end of file, so it cannot hang waiting for typed
        // text. The wait blocks the window for up to 2.5 seconds, and this limit is not scaled. A
        // tool still busy then is killed when process goes out of scope, and what it has printed
        // so far is shown.
        process.closeWriteChannel();
        process.waitForFinished(2500);
    }
    showOutput(m_status, process.readAllStandardOutput());
}

// ---------------------------------------------------------------------------
// BluetoothTxDialog

BluetoothTxDialog::BluetoothTxDialog()
    : SmartDialog(QStringLiteral("Bluetooth Transmit Testing"), DialogField::OPAQUE, false, true)
{
    m_type = AddField(new EnumField(S::INVALID, QStringLiteral("Type"), {kContinuous, kPacketized}));
    m_mode = AddField(new EnumField(S::INVALID, QStringLiteral("Mode"), {kStandard, kLowEnergy}));
    m_modulation = AddField(new EnumField(S::INVALID, QStringLiteral("Modulation"),
        {QStringLiteral("0 - Unmodulated"), QStringLiteral("1 - GFSK"), QStringLiteral("2 - DQPSK"),
            QStringLiteral("3 - 8DPSK")}));
    m_pattern = AddField(new EnumField(S::INVALID, QStringLiteral("Pattern"),
        {QStringLiteral("0 - PN9"), QStringLiteral("1 - PN15"), QStringLiteral("2 - Z0Z0"), QStringLiteral("3 - all 1"),
            QStringLiteral("4 - all 0"), QStringLiteral("5 - F0F0"), QStringLiteral("6 - FF00")}));
    QStringList levels;
    for (int level = 0; level <= 7; ++level)
        levels << QString::number(level);
    // The options are the bare digits 0 to 7, so the one character read by startTests() is the
    // whole value. The highest level is preselected.
    m_powerLevel = AddField(new EnumField(S::INVALID, QStringLiteral("Power Level"), levels));
    if (m_powerLevel)
        m_powerLevel->setValue(QStringLiteral("7"));
    m_channel =
        AddField(new ComboBoxField(S::INVALID, S::INVALID, QStringLiteral("Channel:"), bluetoothChannels(), true));
    m_start = addStartButton(this);
    if (QPushButton *button = firstButton(m_start))
        connect(button, &QPushButton::clicked, this, &BluetoothTxDialog::startTests);
}

BluetoothTxDialog::~BluetoothTxDialog()
{
    if (g_running)
        stopSequence();
}

// Sends the stop commands for both modes, whatever was started, because the mode row may have been
// changed since the start.
void BluetoothTxDialog::stopSequence()
{
    hci(TransmitStop1);
    hci(TransmitStop2);
    hci(LeTestEnd);
    g_running = false;
    setButtonText(m_start, kStart);
}

void BluetoothTxDialog::startTests()
{
    if (g_running) {
        stopSequence();
        return;
    }
    // These two go out before the selection is looked at, so every start sends them, even one that
    // ends in the refusal below.
    hci(VendorSetup);
    hci(Inquiry);
    const QString type = m_type->value();
    const QString mode = m_mode->value();
    if (type == kContinuous && mode == kStandard) {
        // The frequency travels low byte first. Channel 1 with modulation 1, pattern 0 and power 7
        // puts 0x62 0x09 0x01 0x00 0x07 after the command's own two tokens.
        const int frequency = channelFrequency(leadingNumber(m_channel->value(), 2));
        const int modulation = leadingNumber(m_modulation->value(), 1);
        const int pattern = leadingNumber(m_pattern->value(), 1);
        const int power = leadingNumber(m_powerLevel->value(), 1);
        cpf_trace(0, "TRACE: TX continuous standard! channel %d : %02x %02x\n\n", frequency, frequency & 0xff,
            (frequency >> 8) & 0xff);
        hci(StandardForm);
        const QString line =
            commandLine(QStringLiteral("0x3f 0x01ca %1 %2 %3 %4 %5 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00")
                            .arg(hexByte(frequency), hexByte(frequency >> 8), hexByte(modulation), hexByte(pattern),
                                hexByte(power)));
        cpf_trace(0, "TRACE: TX command %s\n\n", qPrintable(line));
        runCommandLine(line);
    } else if (type == kContinuous && mode == kLowEnergy) {
        cpf_trace(0, "TRACE: TX continuous LE\n\n");
        // The form command differs from the standard one in its last two bytes and must come
        // before the transmitter test. The pauses leave the controller time after each of the two
        // commands.
        hci(LowEnergyForm);
        pause(500);
        hci(LeTransmitterTest);
        pause(500);
    } else if (type == kPacketized && mode == kStandard) {
        const int frequency = channelFrequency(leadingNumber(m_channel->value(), 2));
        hci(StandardForm);
        // Only the frequency comes from the rows here; modulation, pattern and power level do not
        // enter the packetized command.
        const QString line =
            commandLine(QStringLiteral("0x3f 0x01cc 0x00 0x03 %1 %2 0xff 0xff 0x05 0x00 0x1b 0x00 0x07 0x01 0xff 0x01")
                            .arg(hexByte(frequency), hexByte(frequency >> 8)));
        cpf_trace(0, "TRACE: TX packetized standard: command %s\n\n", qPrintable(line));
        runCommandLine(line);
    } else {
        cpf_trace(0, "TRACE: TX packetized LE\n\n");
        MessageDialog::createError(QStringLiteral("Invalid selection. We can't support packetized LE at the moment."),
            QStringLiteral("ERROR!"));
    }
    // Running even after the refusal, so that the next press sends the stop.
    g_running = true;
    setButtonText(m_start, kStop);
}

// ---------------------------------------------------------------------------
// BluetoothRxDialog

BluetoothRxDialog::BluetoothRxDialog()
    : SmartDialog(QStringLiteral("Bluetooth Receive Testing"), DialogField::OPAQUE, false, true),
      m_timer(new QTimer(this))
{
    m_status = addStatusArea(this);
    m_type = AddField(new EnumField(S::INVALID, QStringLiteral("Type"), {kContinuous}));
    m_mode = AddField(new EnumField(S::INVALID, QStringLiteral("Mode"), {kStandard, kLowEnergy}));
    m_start = addStartButton(this);
    if (QPushButton *button = firstButton(m_start))
        connect(button, &QPushButton::clicked, this, &BluetoothRxDialog::startTests);
    connect(m_timer, &QTimer::timeout, this, &BluetoothRxDialog::update);
}

BluetoothRxDialog::~BluetoothRxDialog()
{
    // The stop command is sent while the flag still shows a running test. Ending the timer as well
    // means no last poll follows, unlike after a stop by the button.
    if (g_running) {
        stopSequence();
        m_timer->stop();
    }
}

// The same command ends both modes, so the mode row need not be read.
void BluetoothRxDialog::stopSequence()
{
    hci(LeTestEnd);
    g_running = false;
    setButtonText(m_start, kStart);
}

void BluetoothRxDialog::startTests()
{
    if (g_running) {
        // The timer runs on for one last poll.
        stopSequence();
        return;
    }
    // The order is setup, inquiry, form, receiver and then the receive start that both modes
    // share. Four pauses of 1000 ms, before scaling, hold the window for at least 4 seconds, so no
    // second press is handled halfway through.
    hci(VendorSetup);
    pause(1000);
    hci(Inquiry);
    pause(1000);
    const QString type = m_type->value();
    const QString mode = m_mode->value();
    if (type == kContinuous && mode == kStandard) {
        cpf_trace(0, "TRACE: RX continuous standard\n");
        hci(StandardForm);
        pause(1000);
        hci(StandardReceive);
        pause(1000);
    } else if (type == kContinuous && mode == kLowEnergy) {
        cpf_trace(0, "TRACE: RX continuous LE\n");
        hci(LowEnergyForm);
        pause(1000);
        hci(LeReceiverTest);
        pause(1000);
    }
    hci(ReceiveStart);
    // The first poll comes 15 seconds after the start, before scaling, and each further one after
    // the same interval.
    m_timer->start(scaled(15000));
    g_running = true;
    setButtonText(m_start, kStop);
}

void BluetoothRxDialog::update()
{
    // After a stop the timer ends here, and this last poll still runs.
    if (!g_running)
        m_timer->stop();
    // Does not go through hci(), which passes the output to the process's own streams and has no
    // time limit. Here the text is wanted in the status area and the wait ends after 5 seconds at
    // the latest.
    QProcess process;
    const QStringList arguments = QString::fromLatin1(kHciRows[ReceivePoll]).split(QLatin1Char(' '));
    if (CommandRunner::start(process, QLatin1String(kSS1Tool), QStringList{QStringLiteral("cmd")} + arguments)) {
        process.closeWriteChannel();
        process.waitForFinished(5000);
    }
    // Error output is shown below the divider, so a failing tool's message is visible in the
    // window. If the tool could not be started, both parts are empty and the divider stands alone.
    showOutput(m_status,
        process.readAllStandardOutput() + "\n\n---------------------------------------\n\n"
            + process.readAllStandardError());
}
