#pragma once

#include "SmartDialog.h"

#include <QProcess>
#include <QString>
#include <QStringList>

class ButtonField;
class ComboBoxField;
class EnumField;
class LineEditField;
class QTimer;
class TextBrowserField;
class WifiSettings;

// The radio test dialogs of the service tree. One test runs at a time in the
// whole process: the four dialogs share one running flag, and each decides
// between start and stop, and whether its destructor stops, by that flag
// alone. Tests shorten the dialogs' pauses and poll intervals through
// VELTRIN_RADIO_TIME_PERCENT.
namespace RadioTests {
// Whether a radio test is running.
bool running();
// "112233445566" as "11:22:33:44:55:66"; not validated, an empty text stays
// empty and a short one is padded with blanks up to each colon.
QString macAddress(QString text);
} // namespace RadioTests

// Transmit test of the WiFi radio through the calibrator's transmit script.
class WifiTxTestDialog : public SmartDialog
{
    Q_OBJECT

public:
    WifiTxTestDialog();
    ~WifiTxTestDialog() override;

    // The script's parameter line from the rows, and whether the script ends
    // by itself (an expert line with a time-out), so that its end must stop
    // the test.
    QString transmitLine(bool *finishes = nullptr);
    ButtonField *startButton() const { return m_start; }

    // A service or test screen: it works on no exam.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    void startTests();
    void TestFinished(int exitCode, QProcess::ExitStatus status);
    void changedBitRate(QString text);

private:
    WifiSettings *m_wifi;
    LineEditField *m_source = nullptr;
    LineEditField *m_destination = nullptr;
    ComboBoxField *m_channel = nullptr;
    ComboBoxField *m_bitrate = nullptr;
    EnumField *m_power = nullptr;
    LineEditField *m_powerOverride = nullptr;
    EnumField *m_antenna = nullptr;
    EnumField *m_testType = nullptr;
    LineEditField *m_expert = nullptr;
    ButtonField *m_start = nullptr;
};

// Receive test of the WiFi radio; shows the calibrator's receive statistics
// every 5 s while it runs.
class WifiRxTestDialog : public SmartDialog
{
    Q_OBJECT

public:
    WifiRxTestDialog();
    ~WifiRxTestDialog() override;

    QString receiveLine();
    ButtonField *startButton() const { return m_start; }
    TextBrowserField *status() const { return m_status; }
    QTimer *pollTimer() const { return m_timer; }

    // A service or test screen: it works on no exam.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    void startTests();
    void updateStatus();

private:
    WifiSettings *m_wifi;
    TextBrowserField *m_status = nullptr;
    LineEditField *m_source = nullptr;
    LineEditField *m_destination = nullptr;
    ComboBoxField *m_channel = nullptr;
    ComboBoxField *m_bandwidth = nullptr;
    ButtonField *m_start = nullptr;
    QTimer *m_timer;
};

// Transmit test of the Bluetooth radio: HCI test commands through the
// Bluetooth stack's command tool, one run per command.
class BluetoothTxDialog : public SmartDialog
{
    Q_OBJECT

public:
    BluetoothTxDialog();
    ~BluetoothTxDialog() override;

    ButtonField *startButton() const { return m_start; }

    // A service or test screen: it works on no exam.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    void startTests();

private:
    void stopSequence();

    EnumField *m_type = nullptr;
    EnumField *m_mode = nullptr;
    EnumField *m_modulation = nullptr;
    EnumField *m_pattern = nullptr;
    EnumField *m_powerLevel = nullptr;
    ComboBoxField *m_channel = nullptr;
    ButtonField *m_start = nullptr;
};

// Receive test of the Bluetooth radio; shows the controller's answer to the
// receive poll every 15 s while it runs.
class BluetoothRxDialog : public SmartDialog
{
    Q_OBJECT

public:
    BluetoothRxDialog();
    ~BluetoothRxDialog() override;

    ButtonField *startButton() const { return m_start; }
    TextBrowserField *status() const { return m_status; }
    QTimer *pollTimer() const { return m_timer; }

    // A service or test screen: it works on no exam.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    void startTests();
    void update();

private:
    void stopSequence();

    TextBrowserField *m_status = nullptr;
    EnumField *m_type = nullptr;
    EnumField *m_mode = nullptr;
    ButtonField *m_start = nullptr;
    QTimer *m_timer;
};
