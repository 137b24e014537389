#pragma once

#include "SmartDialog.h"

#include <QTimer>

#include <array>

class StaticTextField;

// The service dialog "Battery Values": the raw readings of the battery
// charger (its sysfs status word) and of the battery's gas gauge (the
// kernel's power-supply files), read again every second.
class BatteryTestDialog : public SmartDialog
{
    Q_OBJECT

public:
    static constexpr int RefreshMs = 1000;

    // The rows, in the order shown.
    enum Row {
        RemainingCapacity,
        TotalCapacity,
        TotalDesignCapacity,
        BattVoltage,
        BattCurrent,
        CycleCount,
        BatteryStatus,
        TimeToFull,
        TimeToEmpty,
        Manufacturer,
        Model,
        Serial,
        ChargerStatus,
        RowCount
    };

    BatteryTestDialog();

    bool Install(int index, bool leaveFullscreen) override;

    StaticTextField *row(Row row) const { return m_rows[row]; }
    QTimer &timer() { return m_timer; }

    // A service or test screen: it works on no exam.
    Closing closesWithExam() const override { return Closing::Stays; }

Q_SIGNALS:
    void valuesChanged();

public Q_SLOTS:
    // Writes every row from the last readings and places the window.
    void changed();
    // Reads the charger's and the gauge's files, then changed().
    void readValues();

private:
    std::array<StaticTextField *, RowCount> m_rows{};
    QTimer m_timer;
    int m_fullCapacity = 1;
    int m_remainingCapacity = 1;
    int m_designCapacity = 1;
    int m_voltage = 0;
    int m_current = 0;
    int m_cycleCount = 0;
    int m_timeToEmpty = 0;
    int m_timeToFull = 0;
    QString m_chargerStatus = QStringLiteral("0x0000");
    QString m_batteryStatus = QStringLiteral("No Battery");
    QString m_manufacturer = QStringLiteral("None");
    QString m_model = QStringLiteral("None");
    QString m_serialNumber = QStringLiteral("0000");
};
