#pragma once

#include <QPushButton>

// The Bluetooth button of the side bar: radio off, radio on, or a device
// connected, as the Bluetooth daemon reports it. A click opens the Bluetooth
// page, a second click closes it.
class BluetoothStatus : public QPushButton
{
    Q_OBJECT

public:
    enum State { DISABLED = 0, ENABLED = 1, PAIRED = 2 };

    // The single button; the first call makes it with parent.
    static BluetoothStatus *Instance(QWidget *parent = nullptr);
    ~BluetoothStatus() override;

    BluetoothStatus::State state() const { return m_state; }

public Q_SLOTS:
    void clicked();
    // Any non-zero value is true; paired counts only with enabled.
    void setConnected(int enabled, int paired);

private:
    explicit BluetoothStatus(QWidget *parent);

    static BluetoothStatus *s_instance;
    State m_state = DISABLED;
};
