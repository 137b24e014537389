#pragma once

#include "BT_Msg.h"
#include "Cpf_MgrIfThread.h"

#include <QObject>
#include <QString>

// The receive thread of the Bluetooth-daemon client. It turns the daemon's
// pushes into signals, emitted on this (non-Qt) thread; the client relays
// them to the GUI thread by queued connections. It changes no state of its
// own: everything the daemon says reaches the rest only as signal arguments.
class BT_MgrIfThread : public QObject, public Cpf_MgrIfThread<BT_Msg>
{
    Q_OBJECT

public:
    explicit BT_MgrIfThread(Cpf_IpcMbox<BT_Msg> &mailbox);
    ~BT_MgrIfThread() override;

    // A device description: "%1,%2,%3", address, name and type.
    static QString deviceDescription(const QString &address, const QString &name, const QString &type);
    // The type a description gets when the daemon sends none: 1073741824
    // (0x40000000) in the remote's slot (any non-zero slot), 0 in the reader's.
    static QString slotDeviceType(int slot);

Q_SIGNALS:
    void newDevice(QString description);
    void newStatus(int radio, int connection);
    void Connect(QString address, int slot);
    void Disconnect(QString address, int slot);
    void PINCodeRequest(QString text);
    void RFID(QString tag);
    void RFID_TEMP(QString tag);
    void BatteryLevel(int level);

protected:
    void _handleMsg(BT_Msg msg) override;
};
