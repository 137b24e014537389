#pragma once

#include "BT_Msg.h"
#include "MailboxPeer.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace sim {

// Plays the Bluetooth daemon on 127.0.0.1:35831: it answers every request
// that awaits an answer (the request back with a status word, 0 unless set
// with setReplyStatus), records every datagram in order, and pushes devices,
// connection changes, PIN requests, RFID tags and battery levels on demand.
//
// Like the real daemon it also follows the requests (switch this off with
// setReactive(false) for tests that want only their own pushes): switching on
// pushes the status, a scan pushes the known devices of that slot, a connect
// of a known device pushes the connection, a disconnect pushes the
// disconnection, a battery request pushes the level. Follow-up pushes go out
// just before the answer. Pushes go to the client the daemon last heard from,
// so a client must have sent something first.
class BluetoothDaemonSim
{
public:
    struct Device {
        int32_t slot; // BT_SLOT_REMOTE or BT_SLOT_RFID_READER
        QByteArray address;
        QByteArray name;
    };

    // Seeds one remote control and one RFID reader.
    explicit BluetoothDaemonSim(uint16_t port = BT_DAEMON_PORT);
    ~BluetoothDaemonSim();

    BluetoothDaemonSim(const BluetoothDaemonSim &) = delete;
    BluetoothDaemonSim &operator=(const BluetoothDaemonSim &) = delete;

    Cpf_Status start();
    void stop();
    uint16_t port() const { return m_peer.port(); }

    // A silent daemon records requests but neither answers nor follows them.
    void setSilent(bool silent) { m_peer.setSilent(silent); }
    void setReactive(bool reactive);
    // The status word of the answers to one kind of request.
    void setReplyStatus(BT_MsgType kind, int32_t status);
    void setBatteryLevel(int32_t level);
    void setDevices(std::vector<Device> devices);
    std::vector<Device> devices() const;

    // What arrived, in order: whole datagrams (mailbox kind and payload) and
    // their senders.
    using Received = MailboxPeer<BT_Msg>::Received;
    std::vector<Received> received() const { return m_peer.received(); }
    bool waitForReceived(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    void clearReceived() { m_peer.clearReceived(); }
    // The text of the last PIN response (empty before one), and how many
    // times the radio was asked to switch off.
    QString lastPin() const;
    int switchOffRequests() const;

    // Pushes. Texts longer than the field are cut at 64 bytes and then carry
    // no terminator, as a careless daemon would send them.
    Cpf_Status pushNewDevice(const QByteArray &description);
    Cpf_Status pushStatus(int32_t radio, int32_t connection);
    Cpf_Status pushRadioOff();
    // text: "address,name" with an optional ",type".
    Cpf_Status pushConnected(int32_t slot, const QByteArray &text, int32_t radio = 1, int32_t connection = 1);
    Cpf_Status pushDisconnected(int32_t slot, const QByteArray &address, int32_t radio = 1, int32_t connection = 0);
    Cpf_Status pushPinRequest();
    Cpf_Status pushRfid(const QByteArray &tag);
    Cpf_Status pushRfidTemp(const QByteArray &tag);
    Cpf_Status pushBatteryLevel(int32_t level);
    // Any payload as it is, for messages no daemon should send.
    Cpf_Status push(const BT_Msg &msg) { return m_peer.push(msg); }

private:
    void record(const BT_Msg &request);
    std::optional<BT_Msg> answer(const BT_Msg &request);
    std::vector<BT_Msg> followUps(const BT_Msg &request);
    int32_t connectionStateLocked() const;

    MailboxPeer<BT_Msg> m_peer;
    mutable std::mutex m_mutex;
    bool m_reactive = true;
    bool m_radioOn = false;
    int32_t m_batteryLevel = 80;
    std::map<int32_t, int32_t> m_replyStatus;
    std::vector<Device> m_devices;
    std::map<int32_t, QByteArray> m_connected; // slot -> address
    QString m_lastPin;
    int m_switchOffRequests = 0;
};

} // namespace sim
