#pragma once

#include "BT_MgrIfThread.h"
#include "BT_Msg.h"
#include "Cpf_IpcMbox.h"

#include <QHash>
#include <QObject>
#include <QString>

// The process-wide client of the Bluetooth daemon, which owns the radio and
// two device slots: a Bluetooth LE remote control (slot 1) and an RFID reader
// (slot 0). Requests go from the GUI thread; the daemon's pushes arrive as
// signals in the GUI thread. The client caches the connection state so that a
// page opened later can show it at once (publishStatus).
//
// No lock guards the exchanges: every requester runs in the GUI thread, which
// keeps them one at a time. Two threads awaiting answers at once could take
// each other's.
class BT_MgrIf : public QObject
{
    Q_OBJECT

public:
    // The single client, built on the first call with that host (host byte
    // order; every caller passes the loopback address) and the daemon's port
    // there (a test's stand-in listens on a port of its own). Later arguments
    // are ignored. It lives until the application object is destroyed.
    static BT_MgrIf *Instance(unsigned int host = CPF_LOOPBACK_HOST, uint16_t port = BT_DAEMON_PORT);
    uint16_t daemonPort() const { return m_port; }
    // Stops the receive thread, closes the mailbox and deletes the client;
    // the next Instance() builds a new one. Runs by itself when the
    // application object goes; tests call it to start each case afresh.
    static void destroyInstance();

    // Awaited requests return the transport's status when it is not CPF_OK
    // (CPF_TIMEOUT for a daemon that does not answer), else the status word
    // of the daemon's answer. The others return the send status.
    int enableBluetooth(bool on);
    int startScan(bool remotes);
    int connectDevice(const char *address, bool remote);
    int disconnectDevice(const char *address, bool remote);
    int respondWithPinCode(const char *pin);
    int updateRemoteType(const QString &type);
    int requestBatteryLevel();
    // Re-emits the cached state; sends nothing.
    int publishStatus();

public Q_SLOTS:
    void processStatusUpdate(int radio, int connection);
    void processConnectUpdate(QString address, int slot);
    void processDisconnectUpdate(QString address, int slot);
    void processNewDevice(QString description);

Q_SIGNALS:
    void newDevice(QString description);
    void newStatus(int radio, int connection);
    void Connect(QString address, int slot);
    void Disconnect(QString address, int slot);
    void PINCodeRequest(QString text);
    void RFID(QString tag);
    void RFID_TEMP(QString tag);
    void BatteryLevel(int level);

private:
    BT_MgrIf(unsigned int host, uint16_t port);
    ~BT_MgrIf() override;

    struct Slot {
        bool connected = false;
        QString address;
    };

    int _sendAndAwaitResponse(BT_Msg &msg);
    int _sendMessage(const BT_Msg &msg);
    int _exchange(BT_MsgType type, int32_t arg, const char *text);
    Slot &slotFor(int slot) { return slot != BT_SLOT_RFID_READER ? m_remote : m_rfid; }
    void publishSlot(const Slot &slot, int slotNumber);

    static BT_MgrIf *s_instance;

    Cpf_IpcMbox<BT_Msg> m_mailbox;
    BT_MgrIfThread m_thread;
    const uint32_t m_host;
    const uint16_t m_port;
    int m_lastSlot = 0; // the slot of the last connect or disconnect request
    int m_radioState = 0;
    int m_connectionState = 0;
    Slot m_remote;
    Slot m_rfid;
    // Every device ever described, by address; names for publishStatus.
    QHash<QString, QString> m_deviceNames;
};
