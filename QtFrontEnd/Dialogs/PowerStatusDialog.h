#pragma once

#include "SmartDialog.h"

#include <QTimer>

#include <array>
#include <memory>

class ButtonField;
class EnumField;
class StaticTextField;

// The temperature as the unit shows temperatures: "37°C", or in °F (the
// default units) truncated to whole degrees, "98°F".
QString getTempStr(int celsius);
// An FPGA supply rail read fresh from the control manager, in volts with its
// minimum and maximum, one per line; a failed read shows -1.000.
QString getFpgaVoltage(Cfg_Settings::SettingId value, Cfg_Settings::SettingId min, Cfg_Settings::SettingId max);

// The service dialog "Power Status": the board's power monitor (system
// current, voltage, shunt voltage, power with its average, minimum and
// maximum), three temperatures and the FPGA supply rails, refreshed on a
// timer whose period "Faster" and "Slower" change. With the log switched on,
// every refresh appends a CSV line to "power.log" on the mounted USB drive.
// While it is open the arrow keys, Space and the save key switch the control
// manager's three test-chain flags.
class PowerStatusDialog : public SmartDialog
{
    Q_OBJECT

public:
    static constexpr int HistorySize = 1000;
    static constexpr int MinimumPeriodMs = 50;
    static constexpr int MaximumPeriodMs = 2000;
    static constexpr int PeriodStepMs = 50;

    // The rows, in the order shown.
    enum Row {
        SystemCurrent,
        SystemVoltage,
        SystemShuntVoltage,
        SystemPower,
        SocTemp,
        AdTemp,
        FpgaTemp,
        FpgaVccInt,
        FpgaVccAux,
        FpgaVccBram,
        Refresh,
        RowCount
    };

    PowerStatusDialog(DialogField::Opacity opacity, bool bottom);
    ~PowerStatusDialog() override;

    bool keyPress(int key, int step) override;

    StaticTextField *row(Row row) const { return m_rows[row]; }
    ButtonField *buttons() const { return m_buttons; }
    EnumField *logSwitch() const { return m_log; }
    QTimer &timer() { return m_timer; }
    // The log file on the USB drive ("/media/sda1/power.log"), empty without
    // a drive.
    static QString logFile();

    // Works on settings, not on an exam's picture, patient or files.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    void getCurrent();
    void buttonClicked();
    bool tryToClose() override;

private:
    struct Reading {
        int current = 0;
        int voltage = 0;
        int power = 0;
        int shunt = 0;
        int socTemp = 0;
        int adTemp = 0;
    };

    void setRow(Row row, const QString &text);
    // Adds a power reading to the history; the average of the readings kept.
    int addToHistory(int power);
    void writeLog(const Reading *reading);
    void updateLogLabel();
    void setChainFlag(int flag, bool on);

    bool m_closeAllowed = true;
    std::array<StaticTextField *, RowCount> m_rows{};
    ButtonField *m_buttons = nullptr;
    EnumField *m_log = nullptr;
    QTimer m_timer;
    std::array<bool, 3> m_chainFlags{true, true, true};
    std::unique_ptr<std::array<int, HistorySize>> m_history;
    int m_historyIndex = 0;
    int m_minimumPower = 0;
    int m_maximumPower = 0;
};
