#pragma once

#include <QPushButton>

// The Bluetooth icon of the side bar: disabled, enabled or paired.
class BluetoothStatus : public QPushButton
{
    Q_OBJECT

public:
    // The single button; the first call creates it with that parent.
    static BluetoothStatus *Instance(QWidget *parent);

public Q_SLOTS:
    void setConnected(int enabled, int paired);

private:
    explicit BluetoothStatus(QWidget *parent);
};
