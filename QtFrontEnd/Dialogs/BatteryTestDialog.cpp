/*
 * Shows battery and charger readings from sysfs as rows of text and refreshes them once a second.
 * The constructor fills the rows from the members' default values and starts a timer; each tick
 * runs readValues(), which walks a table of files, stores the readings in the members and then
 * calls changed(). That method formats the members into the rows, resizes the window and places it
 * again. The labels and both text arrays follow the order of the Row enum, so a new row needs an
 * entry at the same position in all three.
 */
#include "BatteryTestDialog.h"

#include "Cpf_Trace.h"
#include "DeviceRoot.h"
#include "MyDialog.h"
#include "ScreenFrame.h"
#include "StaticTextField.h"
#include "Veltrin.h"

#include <QFile>

#include <cstdlib>

namespace {
// The array has RowCount elements whatever is listed, so a forgotten label compiles and leaves a
// null pointer at the end.
const char *const kRowLabels[BatteryTestDialog::RowCount] = {
    "Remaining Capacity",
    "Total Capacity",
    "Total Design Capacity",
    "Batt. Voltage",
    "Batt. Current",
    "Cycle Count",
    "Battery Status",
    "Time to Full",
    "Time to Empty",
    "Manufacturer",
    "Model",
    "Serial",
    "Charger Status",
};

// The sysfs drivers answer one short line.
constexpr qint64 kLineLength = 15;
// The window's lower edge is placed at one height of the main window on
// every model (560 with the 30-pixel top bar): the dialog was laid out for
// the 600-line screen.
constexpr int kLayoutHeight = 600;
constexpr int kBottomGap = 10;

const char *const kGauge = "/sys/class/power_supply/bq2060a_battery/";

// The leading decimal digits of a reading, with an optional sign; anything
// else is 0.
int leadingInteger(const QByteArray &line)
{
    // The byte array's data is null-terminated, so the conversion stops at the line end or at the
    // terminator: "-1234\n" gives -1234.
    return int(std::strtol(line.constData(), nullptr, 10));
}

// The text of a reading up to its line end.
QString lineText(const QByteArray &line)
{
    // A line without a newline is taken whole; "Full\n" becomes "Full".
    const qsizetype end = line.indexOf('\n');
    return QString::fromLatin1(end < 0 ? line : line.left(end));
}

// A percentage of two readings; a gauge that reports 0 for the whole gives
// no percentage rather than a division by zero.
QString percent(int part, int whole)
{
    // The product is formed in 64 bits because a part above 21474836 times 100 no longer fits an
    // int. The division drops the fraction: 1999 of 2000 gives 99.
    return whole == 0 ? QStringLiteral("--") : QString::number(qint64(part) * 100 / whole);
}
} // namespace

BatteryTestDialog::BatteryTestDialog() : SmartDialog(QStringLiteral("Battery Values"), DialogField::OPAQUE, false, true)
{
    // These texts stand until the first tick, one second later, and carry no units, unlike those
    // of changed(). With both capacities at their default of 1 the first row reads "1 (100%)".
    const QString initial[RowCount] = {
        QStringLiteral("%1 (%2%)").arg(m_remainingCapacity).arg(percent(m_remainingCapacity, m_fullCapacity)),
        QString::number(m_fullCapacity),
        QStringLiteral("%1 (%2%)").arg(m_designCapacity).arg(percent(m_fullCapacity, m_designCapacity)),
        QString::number(m_voltage),
        QString::number(m_current),
        QString::number(m_cycleCount),
        m_batteryStatus,
        QString::number(m_timeToFull),
        QString::number(m_timeToEmpty),
        m_manufacturer,
        m_model,
        m_serialNumber,
        m_chargerStatus,
    };
    // The pointers are kept so that changed() can rewrite the rows in place.
    for (int i = 0; i < RowCount; ++i)
        m_rows[size_t(i)] = AddField(new StaticTextField(QLatin1String(kRowLabels[i]), initial[i]));
    connect(&m_timer, &QTimer::timeout, this, &BatteryTestDialog::readValues);
    m_timer.start(RefreshMs);
}

bool BatteryTestDialog::Install(int index, bool leaveFullscreen)
{
    return SmartDialog::Install(index, leaveFullscreen);
}

void BatteryTestDialog::readValues()
{
    enum Kind { Text, Integer, Tenths };
    struct Reading {
        const char *file; // a gauge file name, or a full path
        Kind kind;
        int *number;
        QString *text;
        // What the member becomes when the file cannot be read.
        int failedNumber;
        // Used for entries without a number pointer; each table entry sets either number or text,
        // never both.
        const char *failedText;
        const char *openFailure;
        // May be null, in which case openFailure is traced for a failed read as well.
        const char *readFailure;
    };
    // The order matters: the loop below stops at the first file that gives nothing, so an entry's
    // position decides which readings are still refreshed after a failure. The two capacities used
    // as divisors fall back to 1, the same as their initial values.
    const Reading readings[] = {
        {"/sys/ltc4100/status", Text, nullptr, &m_chargerStatus, 0, "Fail",
            "TRACE: BatteryTestDialog:: LTC4100 online read failure.\n",
            "TRACE: BatteryTestDialog:: LTC4100 status read failure.\n"},
        {"energy_now", Integer, &m_remainingCapacity, nullptr, 0, nullptr,
            "TRACE: BatteryTestDialog:: BQ2060A capacity read failure.\n", nullptr},
        {"energy_full", Integer, &m_fullCapacity, nullptr, 1, nullptr,
            "TRACE: BatteryTestDialog:: BQ2060A full_capacity read failure.\n", nullptr},
        {"energy_full_design", Integer, &m_designCapacity, nullptr, 1, nullptr,
            "TRACE: BatteryTestDialog:: BQ2060A design_capacity read failure.\n", nullptr},
        {"voltage_now", Integer, &m_voltage, nullptr, 0, nullptr,
            "TRACE: BatteryTestDialog:: BQ2060A voltage read failure.\n", nullptr},
        {"current_avg", Tenths, &m_current, nullptr, 0, nullptr,
            "TRACE: BatteryTestDialog:: BQ2060A current read failure.\n", nullptr},
        {"status", Text, nullptr, &m_batteryStatus, 0, "No Battery",
            "TRACE: BatteryTestDialog:: BQ2060A status read failure.\n", nullptr},
        {"cycle_count", Integer, &m_cycleCount, nullptr, 0, nullptr,
            "TRACE: BatteryTestDialog:: BQ2060A cycle_count read failure.\n",
            "TRACE: BatteryTestDialog:: BQ2060A cycle_countd read failure.\n"},
        {"time_to_full_avg", Integer, &m_timeToFull, nullptr, 0, nullptr,
            "TRACE: BatteryTestDialog:: BQ2060A tte read failure.\n", nullptr},
        {"time_to_empty_avg", Integer, &m_timeToEmpty, nullptr, 0, nullptr,
            "TRACE: BatteryTestDialog:: BQ2060A tte read failure.\n", nullptr},
        {"manufacturer", Text, nullptr, &m_manufacturer, 0, "None",
            "TRACE: BatteryTestDialog:: BQ2060A manufacturer read failure.\n", nullptr},
        {"model_name", Text, nullptr, &m_model, 0, "None", "TRACE: BatteryTestDialog:: BQ2060A model read failure.\n",
            nullptr},
        {"serial_number", Text, nullptr, &m_serialNumber, 0, "None",
            "TRACE: BatteryTestDialog:: BQ2060A serial read failure.\n", nullptr},
    };

    for (const Reading &reading : readings) {
        const QString path =
            reading.file[0] == '/' ? QLatin1String(reading.file) : QLatin1String(kGauge) + QLatin1String(reading.file);
        QFile file(DeviceRoot::path(path));
        const bool opened = file.open(QIODevice::ReadOnly);
        const QByteArray line = opened ? file.readLine(kLineLength + 1) : QByteArray();
        file.close();
        // Covers a failed open, a failed read and an empty file alike. A line holding just a
        // newline is not empty and is stored as an empty text or as 0.
        if (line.isEmpty()) {
            const char *trace = !opened || !reading.readFailure ? reading.openFailure : reading.readFailure;
            cpf_trace(0, "%s", trace);
            if (reading.number)
                *reading.number = reading.failedNumber;
            else
                *reading.text = QLatin1String(reading.failedText);
            // Leaves the loop, not just this entry: later members keep the values of the previous
            // pass, and changed() still shows them.
            break;
        }
        switch (reading.kind) {
        case Text: *reading.text = lineText(line); break;
        case Integer: *reading.number = leadingInteger(line); break;
        // The division truncates toward zero, so a reading of -1234 is stored as -123.
        case Tenths: *reading.number = leadingInteger(line) / 10; break;
        }
    }
    changed();
}

void BatteryTestDialog::changed()
{
    // The percentage in the third row compares full capacity with design capacity, not the present
    // charge: 4000 of 5000 shows 80%.
    const QString texts[RowCount] = {
        QStringLiteral("%1 mAh (%2%)").arg(m_remainingCapacity).arg(percent(m_remainingCapacity, m_fullCapacity)),
        QStringLiteral("%1 mAh").arg(m_fullCapacity),
        QStringLiteral("%1 (%2%)").arg(m_designCapacity).arg(percent(m_fullCapacity, m_designCapacity)),
        QStringLiteral("%1 mV").arg(m_voltage),
        QStringLiteral("%1 mA").arg(m_current),
        QString::number(m_cycleCount),
        m_batteryStatus,
        QStringLiteral("%1 min").arg(m_timeToFull),
        QStringLiteral("%1 min").arg(m_timeToEmpty),
        m_manufacturer,
        m_model,
        m_serialNumber,
        m_chargerStatus,
    };
    for (int i = 0; i < RowCount; ++i) {
        if (StaticTextField *field = m_rows[size_t(i)])
            field->textLabel()->setText(texts[i]);
    }
    MyDialog *window = dialogWindow();
    if (!window)
        return;
    // The size must be settled first, because the position is computed from the window's height.
    window->adjustSize();
    // With a frame 400 high and a top border of 30, y is 600 - 400 - 30 - 10 = 160, which puts the
    // lower edge at 560. A taller window therefore grows upward.
    const int y = kLayoutHeight - window->frameGeometry().height() - Veltrin::getTopBorderHeight() - kBottomGap;
    window->move(ScreenFrame::mapToGlobal(QPoint(0, y)));
}
