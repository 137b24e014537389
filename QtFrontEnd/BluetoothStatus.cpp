#include "BluetoothStatus.h"

BluetoothStatus *BluetoothStatus::Instance(QWidget *parent)
{
    static BluetoothStatus *const button = new BluetoothStatus(parent);
    return button;
}

BluetoothStatus::BluetoothStatus(QWidget *parent)
    : QPushButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void BluetoothStatus::setConnected(int, int) {}
