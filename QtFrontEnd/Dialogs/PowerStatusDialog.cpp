/*
 * Polls the control manager on a timer and shows its power, temperature and FPGA supply readings
 * as rows of text. Each timeout runs getCurrent, which requests the values, adds the power to a
 * history for the average, rewrites the rows and, with the log switched on, passes the same
 * reading to writeLog. The buttons change the timer's period or drop the history. keyPress turns
 * certain keys into test-chain flags and leaves the others to SmartDialog.
 */
#include "PowerStatusDialog.h"

#include "ButtonField.h"
#include "Ctl_MgrIf.h"
#include "EnumField.h"
#include "KeyContainer.h"
#include "MessageDialog.h"
#include "ReservedStickNames.h"
#include "Settings.h"
#include "StaticTextField.h"
#include "UsbDrives.h"
#include "UsbStick.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>

namespace {
using S = Cfg_Settings;

// Indexed by Row: the constructor pairs entry i with m_rows[i], so a label out of the enum's order
// would caption another row's reading.
const char *const kRowLabels[PowerStatusDialog::RowCount] = {
    "System Current",
    "System Voltage",
    "System Shunt Voltage",
    "System Power",
    "Soc Temp",
    "AD Temp",
    "FPGA Temp",
    "FPGA VCC-INT",
    "FPGA VCC-AUX",
    "FPGA VCC-BRAM",
    "Refresh",
};

// Seventeen columns: the time, six power monitor values and the ten of kFpgaColumns. writeLog has
// to join its values in this order; the units stand here, so its numbers are written bare.
const char *const kLogHeader = "time,Isys[mA],Vsys[mV],Psys[mW],Vshunt[mV],Tsoc[C],Tad[C],Tfpga[C],Vccint[mV],"
                               "Vccint_min[mV],"
                               "Vccint_max[mV],Vccaux[mV],Vccaux_min[mV],Vccaux_max[mV],Vccbram[mV],"
                               "Vccbram_min[mV],Vccbram_max[mV]\n";

// The FPGA values of a log line, in their column order.
constexpr S::SettingId kFpgaColumns[] = {
    S::FPGA_TEMPERATURE,
    S::FPGA_VCCINT,
    S::FPGA_VCCINT_MIN,
    S::FPGA_VCCINT_MAX,
    S::FPGA_VCCAUX,
    S::FPGA_VCCAUX_MIN,
    S::FPGA_VCCAUX_MAX,
    S::FPGA_VCCBRAM,
    S::FPGA_VCCBRAM_MIN,
    S::FPGA_VCCBRAM_MAX,
};

// The keys that switch the control manager's test-chain flags.
struct ChainKey {
    int key;
    // Index into m_chainFlags, 0 to 2, which is also the flag's position in the
    // setChainTestBehavior call.
    int flag;
    bool on;
};
constexpr ChainKey kChainKeys[] = {
    {Qt::Key_Right, 0, true},
    {Qt::Key_Left, 0, false},
    {Qt::Key_Up, 1, true},
    {Qt::Key_Down, 1, false},
    {Qt::Key_Space, 2, true},
    {KeyContainer::Key_Save, 2, false},
};

// Shown in the rail rows until the first timeout, since the constructor starts the timer without
// taking a reading itself.
const QString kInitialRail = QStringLiteral("0V\nmin = 0V \nmax = 0V");

// A setting's value as a whole number; the control manager sends some of
// these values with decimals.
int integerValue(const QVariant &value)
{
    // Going through double matters for a value held as text: QVariant::toInt would give 0 for
    // "45.7", while this gives 45.
    return int(value.toDouble());
}

QString powerText(int power, int average, int minimum, int maximum)
{
    return QStringLiteral("%1 mW\n%2 mW avg\n%3 mW min\n%4 mW max").arg(power).arg(average).arg(minimum).arg(maximum);
}
} // namespace

// The units are read on every call, so a change shows at the next refresh. QString::arg fills the
// lowest-numbered marker first: the degree sign takes %1 and the number %2, although %2 stands in
// front.
QString getTempStr(int celsius)
{
    if (Settings::value(S::TEMPERATURE_UNITS).toString().endsWith(QLatin1Char('C')))
        return QStringLiteral("%2%1C").arg(QStringLiteral("\u00B0")).arg(celsius);
    return QStringLiteral("%2%1F").arg(QStringLiteral("\u00B0")).arg(int(celsius * 9.0 / 5.0 + 32.0));
}

QString getFpgaVoltage(Cfg_Settings::SettingId value, Cfg_Settings::SettingId min, Cfg_Settings::SettingId max)
{
    // Turns millivolts into volts, 850 into 0.850. Each of the three reads can fail alone, so one
    // line may show -1.000 beside two good ones.
    const auto volts = [](Cfg_Settings::SettingId id) {
        QVariant millivolts;
        if (Ctl_MgrIf::Instance()->get(id, millivolts) != CPF_OK)
            return -1.0;
        return millivolts.toDouble() / 1000.0;
    };
    return QStringLiteral("%1V\n%2V min\n%3V max")
        .arg(volts(value), 0, 'f', 3)
        .arg(volts(min), 0, 'f', 3)
        .arg(volts(max), 0, 'f', 3);
}

PowerStatusDialog::PowerStatusDialog(DialogField::Opacity opacity, bool bottom)
    : SmartDialog(QStringLiteral("Power Status"), opacity, false, bottom)
{
    const QString initial[RowCount] = {
        QStringLiteral("0 mA"),
        QStringLiteral("0 mV"),
        QStringLiteral("0 mV"),
        powerText(0, 0, 0, 0),
        getTempStr(0),
        getTempStr(0),
        getTempStr(0),
        kInitialRail,
        kInitialRail,
        kInitialRail,
        QStringLiteral("%1 msec").arg(Settings::value(S::POWER_LOG_REFRESH).toString()),
    };
    for (int i = 0; i < RowCount; ++i)
        m_rows[size_t(i)] = AddField(new StaticTextField(QLatin1String(kRowLabels[i]), initial[i]));

    m_buttons =
        AddField(new ButtonField({QStringLiteral("Faster"), QStringLiteral("Slower"), QStringLiteral("Reset")}, false));
    if (m_buttons) {
        // One slot serves all the buttons. It tells them apart by their position in this list, so
        // the order of the captions above decides what each one does.
        for (QPushButton *button : m_buttons->buttons())
            connect(button, &QPushButton::pressed, this, &PowerStatusDialog::buttonClicked);
    }
    // The caption names the drive the log goes to, and follows the drives.
    m_log = AddField(new EnumField(S::POWER_LOG, QStringLiteral("update power.log"), DialogField::offOn()));
    // The signal connected next reports later changes only; a drive already present at opening
    // needs this call.
    updateLogLabel();
    if (UsbDrives *drives = UsbDrives::instance())
        connect(drives, &UsbDrives::drivesChanged, this, &PowerStatusDialog::updateLogLabel);

    connect(&m_timer, &QTimer::timeout, this, &PowerStatusDialog::getCurrent);
    int period = Settings::value(S::POWER_LOG_REFRESH).toInt();
    // A stored period of 0 or less would refresh without pause, each refresh
    // a round of blocking requests to the control manager.
    if (period <= 0)
        period = 1000;
    m_timer.start(period);
}

PowerStatusDialog::~PowerStatusDialog() = default;

void PowerStatusDialog::setRow(Row row, const QString &text)
{
    if (StaticTextField *field = m_rows[size_t(row)])
        field->textLabel()->setText(text);
}

bool PowerStatusDialog::tryToClose()
{
    return m_closeAllowed;
}

QString PowerStatusDialog::logFile()
{
    const QString drive = UsbStick::named(QString()).readOnlyPath();
    return drive.isEmpty() ? QString() : drive + QLatin1Char('/') + ReservedStickNames::powerLog();
}

void PowerStatusDialog::updateLogLabel()
{
    if (!m_log || m_log->labels().isEmpty())
        return;
    const QString file = logFile();
    m_log->labels().constLast()->setText(
        file.isEmpty() ? QStringLiteral("update power.log (no USB drive)") : QStringLiteral("update %1").arg(file));
}

// Stores power in a ring of HistorySize slots and returns the mean of the positive run from slot
// 0. The first call, also the first after Reset, zeroes the slots so that the run ends at the
// first unwritten one: 5000 and then 7000 give 12000 / 2 = 6000.
int PowerStatusDialog::addToHistory(int power)
{
    if (!m_history) {
        m_history = std::make_unique<std::array<int, HistorySize>>();
        m_history->fill(0);
        (*m_history)[0] = power;
        m_minimumPower = m_maximumPower = power;
        m_historyIndex = 1;
        return power;
    }
    (*m_history)[size_t(m_historyIndex)] = power;
    // After 1000 readings the index returns to 0 and the newest reading replaces the oldest. The
    // average thus covers at most the last 1000, while the minimum and maximum reach back to the
    // start.
    m_historyIndex = (m_historyIndex + 1) % HistorySize;
    // Both extremes begin at the first reading, so a value above the maximum cannot also be below
    // the minimum and the else is enough.
    if (power > m_maximumPower)
        m_maximumPower = power;
    else if (power < m_minimumPower)
        m_minimumPower = power;
    // The readings since the start, up to the first slot not yet written (a
    // reading of 0 or less ends the run as well).
    qint64 sum = 0;
    int count = 0;
    while (count < HistorySize && (*m_history)[size_t(count)] > 0)
        sum += (*m_history)[size_t(count++)];
    // The count is 0 when slot 0 holds 0 or less; the test avoids a division by zero.
    return count > 0 ? int(sum / count) : 0;
}

void PowerStatusDialog::getCurrent()
{
    Reading reading;
    const bool measured = Ctl_MgrIf::Instance()->powerMonitorGet(reading.current, reading.voltage, reading.power,
                              reading.shunt, reading.socTemp, reading.adTemp)
        == CPF_OK;
    // After a failed request these rows keep their last values, and the reading stays out of the
    // history, where its zeros would end the averaged run.
    if (measured) {
        // Has to come before the power row is written, because it also updates the minimum and
        // maximum shown there.
        const int average = addToHistory(reading.power);
        setRow(SystemCurrent, QStringLiteral("%1 mA").arg(reading.current));
        setRow(SystemVoltage, QStringLiteral("%1 mV").arg(reading.voltage));
        setRow(SystemPower, powerText(reading.power, average, m_minimumPower, m_maximumPower));
        setRow(SystemShuntVoltage, QStringLiteral("%1 mV").arg(reading.shunt));
        setRow(SocTemp, getTempStr(reading.socTemp));
        setRow(AdTemp, getTempStr(reading.adTemp));
    }

    QVariant fpgaTemperature;
    if (Ctl_MgrIf::Instance()->get(S::FPGA_TEMPERATURE, fpgaTemperature) == CPF_OK)
        setRow(FpgaTemp, getTempStr(integerValue(fpgaTemperature)));

    // Unlike the rows above, the rails are rewritten even when a read fails.
    setRow(FpgaVccInt, getFpgaVoltage(S::FPGA_VCCINT, S::FPGA_VCCINT_MIN, S::FPGA_VCCINT_MAX));
    setRow(FpgaVccAux, getFpgaVoltage(S::FPGA_VCCAUX, S::FPGA_VCCAUX_MIN, S::FPGA_VCCAUX_MAX));
    setRow(FpgaVccBram, getFpgaVoltage(S::FPGA_VCCBRAM, S::FPGA_VCCBRAM_MIN, S::FPGA_VCCBRAM_MAX));

    if (Settings::value(S::POWER_LOG).toString().toLower() == QLatin1String("on"))
        writeLog(measured ? &reading : nullptr);
}

// Appends one CSV line to the log on the stick; a null reading means that the power monitor
// request failed. Without a stick, or when the append returns anything but 0, it turns the log
// setting off and shows an error.
void PowerStatusDialog::writeLog(const Reading *reading)
{
    const QDateTime now = QDateTime::currentDateTime();
    QStringList columns{now.date().toString(QStringLiteral("yyyyMMMdd")) + QLatin1Char('_')
        + now.time().toString(QStringLiteral("hh.mm.ss.zzz"))};
    // A refresh whose power-monitor request failed has no readings: their
    // columns stay empty rather than repeating old ones.
    for (int value : {reading ? reading->current : 0, reading ? reading->voltage : 0, reading ? reading->power : 0,
             reading ? reading->shunt : 0, reading ? reading->socTemp : 0, reading ? reading->adTemp : 0})
        columns << (reading ? QString::number(value) : QString());
    // Taken from Settings as whole numbers, not from the fresh reads that the rail rows show in
    // volts.
    for (S::SettingId id : kFpgaColumns)
        columns << QString::number(integerValue(Settings::value(id)));

    // Appended through the stick's held folder, never through a link on it.
    const UsbStick stick = UsbStick::named(QString());
    const QString file = logFile();
    if (stick.isPresent()
        && stick.append(ReservedStickNames::powerLog(), kLogHeader, columns.join(QLatin1Char(',')).toLatin1() + '\n')
            == 0)
        return;
    // Switched off, so that the message comes once and not on every refresh.
    Settings::setValue(S::POWER_LOG, QStringLiteral("Off"));
    MessageDialog::createError(file.isEmpty() ? QStringLiteral("Pleaes insert a USB storage device")
                                              : QStringLiteral("Cannot write to %1").arg(file),
        QStringLiteral("ERROR!"));
}

void PowerStatusDialog::buttonClicked()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button || !m_buttons)
        return;
    int period = m_timer.interval();
    const int index = int(m_buttons->buttons().indexOf(button));
    // Reset keeps the period and goes on to store the same value again. With m_history gone, the
    // next reading starts the average, minimum and maximum afresh.
    switch (index) {
    case 0: period -= PeriodStepMs; break;
    case 1: period += PeriodStepMs; break;
    case 2: m_history.reset(); break;
    default: return;
    }
    // A step that would leave the range is refused whole, not clamped: at 75 ms, "Faster" would
    // give 25, so 75 stays.
    if (period < MinimumPeriodMs || period > MaximumPeriodMs)
        return;
    Settings::setValue(S::POWER_LOG_REFRESH, period);
    setRow(Refresh, QStringLiteral("%1 msec").arg(period));
    // Changing the interval of a running QTimer restarts its wait, so the new period counts from
    // this press.
    m_timer.setInterval(period);
}

void PowerStatusDialog::setChainFlag(int flag, bool on)
{
    // The flags start as true, so a first press of Right, Up or Space sends nothing to the control
    // manager.
    if (m_chainFlags[size_t(flag)] == on)
        return;
    m_chainFlags[size_t(flag)] = on;
    // The call takes all three flags together, so the two unchanged ones are sent along from
    // m_chainFlags.
    Ctl_MgrIf::Instance()->setChainTestBehavior(m_chainFlags[0], m_chainFlags[1], m_chainFlags[2]);
}

bool PowerStatusDialog::keyPress(int key, int step)
{
    for (const ChainKey &chain : kChainKeys) {
        if (chain.key == key) {
            // The key counts as handled even when the flag already has this value, so it does not
            // reach SmartDialog.
            setChainFlag(chain.flag, chain.on);
            return true;
        }
    }
    return SmartDialog::keyPress(key, step);
}
