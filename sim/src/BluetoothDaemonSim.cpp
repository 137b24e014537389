/*
 * Answers Bluetooth requests on a loopback port and keeps a small model of the radio: on or off,
 * the known devices, and one connected address per slot. Each request runs through the responder
 * set in the constructor, which records it, pushes its follow-ups and then returns the answer.
 * Tests change the same model from their own thread through the setters and pushes, so m_mutex
 * guards it. The lock is released before anything is handed to the peer for sending.
 */
#include "BluetoothDaemonSim.h"

#include <algorithm>

namespace sim {

namespace {
// The device type the daemon reports with a description.
QByteArray deviceType(int32_t slot)
{
    // Any slot but the reader counts as the remote, the same rule that followUps() and the
    // connection pushes use.
    return slot != BT_SLOT_RFID_READER ? QByteArray("1073741824") : QByteArray("0");
}

BT_Msg message(BT_MsgType kind, int32_t arg = 0, const QByteArray &text = {})
{
    BT_Msg msg{};
    msg.msgType = kind;
    msg.arg = arg;
    msg.setText(text.constData());
    return msg;
}

BT_Msg statusMessage(BT_MsgType kind, int32_t arg, const QByteArray &text, int32_t radio, int32_t connection)
{
    BT_Msg msg = message(kind, arg, text);
    msg.radioState = radio;
    msg.connectionState = connection;
    return msg;
}

// A kind left out here gets no answer, but followUps() may still push for it, as it does for a
// battery request.
bool awaitsAnswer(int32_t kind)
{
    switch (kind) {
    case BT_MSG_ENABLE:
    case BT_MSG_DISABLE:
    case BT_MSG_SCAN:
    case BT_MSG_CONNECT:
    case BT_MSG_DISCONNECT:
    case BT_MSG_PIN_CODE: return true;
    default: return false;
    }
}
} // namespace

BluetoothDaemonSim::BluetoothDaemonSim(uint16_t port)
    : m_peer(port, CPF_LOOPBACK_HOST),
      m_devices{{BT_SLOT_REMOTE, "C4:7C:8D:6A:21:0F", "ZOL Remote"},
          {BT_SLOT_RFID_READER, "00:07:80:4B:19:E2", "RFID Reader"}}
{
    m_peer.setResponder([this](const BT_Msg &request) {
        record(request);
        // The follow-ups go out just before the answer. The requester waits
        // for the answer and sees the pushes only afterwards either way, but
        // once it has the answer they are certain to be on their way.
        for (const BT_Msg &push : followUps(request))
            m_peer.push(push);
        return answer(request);
    });
}

BluetoothDaemonSim::~BluetoothDaemonSim()
{
    // m_peer is declared first and so destroyed last. Without this stop a request could still
    // reach the responder after the mutex and maps it uses are gone.
    stop();
}

Cpf_Status BluetoothDaemonSim::start()
{
    return m_peer.start();
}

void BluetoothDaemonSim::stop()
{
    m_peer.stop();
}

void BluetoothDaemonSim::setReactive(bool reactive)
{
    std::lock_guard lock(m_mutex);
    m_reactive = reactive;
}

void BluetoothDaemonSim::setReplyStatus(BT_MsgType kind, int32_t status)
{
    std::lock_guard lock(m_mutex);
    // A non-zero status also holds back the follow-ups of that kind, since followUps() takes it as
    // a refusal. Setting 0 again restores them.
    m_replyStatus[kind] = status;
}

void BluetoothDaemonSim::setBatteryLevel(int32_t level)
{
    std::lock_guard lock(m_mutex);
    m_batteryLevel = level;
}

void BluetoothDaemonSim::setDevices(std::vector<Device> devices)
{
    std::lock_guard lock(m_mutex);
    // Connections stay as they are, even to a device missing from the new list; a disconnect
    // request still finds them by slot and address.
    m_devices = std::move(devices);
}

std::vector<BluetoothDaemonSim::Device> BluetoothDaemonSim::devices() const
{
    std::lock_guard lock(m_mutex);
    return m_devices;
}

void BluetoothDaemonSim::record(const BT_Msg &request)
{
    std::lock_guard lock(m_mutex);
    if (request.msgType == BT_MSG_PIN_CODE)
        m_lastPin = QString::fromUtf8(request.textBytes());
    else if (request.msgType == BT_MSG_DISABLE)
        ++m_switchOffRequests;
}

QString BluetoothDaemonSim::lastPin() const
{
    std::lock_guard lock(m_mutex);
    return m_lastPin;
}

int BluetoothDaemonSim::switchOffRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_switchOffRequests;
}

bool BluetoothDaemonSim::waitForReceived(std::size_t count, std::chrono::milliseconds timeout)
{
    return m_peer.waitForReceived(count, timeout);
}

int32_t BluetoothDaemonSim::connectionStateLocked() const
{
    // The caller holds m_mutex, which is not recursive, so this must not lock it again.
    return m_connected.empty() ? 0 : 1;
}

std::optional<BT_Msg> BluetoothDaemonSim::answer(const BT_Msg &request)
{
    if (!awaitsAnswer(request.msgType))
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    BT_Msg reply = request;
    const auto status = m_replyStatus.find(request.msgType);
    reply.status = status == m_replyStatus.end() ? 0 : status->second;
    return reply;
}

// Applies the request to the model and returns the resulting pushes for the responder to send.
std::vector<BT_Msg> BluetoothDaemonSim::followUps(const BT_Msg &request)
{
    std::lock_guard lock(m_mutex);
    std::vector<BT_Msg> out;
    // With reactions off the model stands still too: an enable request then leaves m_radioOn
    // unchanged.
    if (!m_reactive)
        return out;
    const auto refused = [&] {
        const auto status = m_replyStatus.find(request.msgType);
        return status != m_replyStatus.end() && status->second != 0;
    };
    if (refused())
        return out;
    // The front end's page sends addresses with the blank of its label.
    const QByteArray address = request.textBytes().trimmed();
    const int32_t slot = request.arg != BT_SLOT_RFID_READER ? BT_SLOT_REMOTE : BT_SLOT_RFID_READER;

    switch (request.msgType) {
    case BT_MSG_ENABLE:
        m_radioOn = true;
        out.push_back(statusMessage(BT_MSG_STATUS, 0, {}, 1, connectionStateLocked()));
        break;
    case BT_MSG_DISABLE:
        m_radioOn = false;
        // Connections end here without a disconnect push for each slot; the one push with both
        // state words 0 covers them.
        m_connected.clear();
        out.push_back(statusMessage(BT_MSG_DISABLE, 0, {}, 0, 0));
        break;
    case BT_MSG_SCAN:
        // With the radio off nothing is pushed, yet answer() still returns the configured status.
        if (!m_radioOn)
            break;
        for (const Device &d : m_devices) {
            // The text is address, name and type joined by commas, so the seeded reader's ends in
            // "RFID Reader,0".
            if (d.slot == slot)
                out.push_back(message(BT_MSG_NEW_DEVICE, 0, d.address + ',' + d.name + ',' + deviceType(d.slot)));
        }
        break;
    case BT_MSG_CONNECT: {
        if (!m_radioOn)
            break;
        // Slot and address must both match: the reader's address sent with the remote's slot finds
        // nothing.
        const auto d = std::find_if(m_devices.begin(), m_devices.end(),
            [&](const Device &x) { return x.slot == slot && x.address == address; });
        if (d == m_devices.end())
            break;
        // Replaces any earlier address in this slot without pushing a disconnect for it.
        m_connected[slot] = address;
        out.push_back(statusMessage(BT_MSG_CONNECT, slot, address + ',' + d->name, 1, 1));
        break;
    }
    case BT_MSG_DISCONNECT: {
        const auto c = m_connected.find(slot);
        // A request naming an address other than the connected one leaves the connection alone.
        if (c == m_connected.end() || c->second != address)
            break;
        m_connected.erase(c);
        // The entry is already erased, so the state word covers what remains. With both slots
        // connected, dropping the remote reports 1 and dropping the reader after it reports 0.
        out.push_back(statusMessage(BT_MSG_DISCONNECT, slot, address, m_radioOn ? 1 : 0, connectionStateLocked()));
        break;
    }
    case BT_MSG_BATTERY_LEVEL:
        // Without a connected remote the requester hears nothing at all, as this kind has no
        // answer either.
        if (m_connected.count(BT_SLOT_REMOTE)) {
            BT_Msg level = message(BT_MSG_BATTERY_LEVEL);
            level.setTextInt(m_batteryLevel);
            out.push_back(level);
        }
        break;
    default: break;
    }
    return out;
}

Cpf_Status BluetoothDaemonSim::pushNewDevice(const QByteArray &description)
{
    return m_peer.push(message(BT_MSG_NEW_DEVICE, 0, description));
}

Cpf_Status BluetoothDaemonSim::pushStatus(int32_t radio, int32_t connection)
{
    {
        std::lock_guard lock(m_mutex);
        // Only the radio flag enters the model; the connection word goes out as given and
        // m_connected keeps its entries.
        m_radioOn = radio != 0;
    }
    return m_peer.push(statusMessage(BT_MSG_STATUS, 0, {}, radio, connection));
}

Cpf_Status BluetoothDaemonSim::pushRadioOff()
{
    {
        std::lock_guard lock(m_mutex);
        m_radioOn = false;
        m_connected.clear();
    }
    return m_peer.push(statusMessage(BT_MSG_DISABLE, 0, {}, 0, 0));
}

Cpf_Status BluetoothDaemonSim::pushConnected(int32_t slot, const QByteArray &text, int32_t radio, int32_t connection)
{
    {
        std::lock_guard lock(m_mutex);
        m_radioOn = true;
        // Keeps the part before the first comma: "A1,Pen" stores "A1", which a later disconnect
        // request must name. The slot counts as connected even if the connection argument is 0.
        m_connected[slot != BT_SLOT_RFID_READER ? BT_SLOT_REMOTE : BT_SLOT_RFID_READER] = text.split(',').value(0);
    }
    return m_peer.push(statusMessage(BT_MSG_CONNECT, slot, text, radio, connection));
}

Cpf_Status BluetoothDaemonSim::pushDisconnected(
    int32_t slot, const QByteArray &address, int32_t radio, int32_t connection)
{
    {
        std::lock_guard lock(m_mutex);
        // Drops the slot whatever address it holds, unlike a disconnect request, which must match
        // it.
        m_connected.erase(slot != BT_SLOT_RFID_READER ? BT_SLOT_REMOTE : BT_SLOT_RFID_READER);
    }
    return m_peer.push(statusMessage(BT_MSG_DISCONNECT, slot, address, radio, connection));
}

Cpf_Status BluetoothDaemonSim::pushPinRequest()
{
    // The client's response comes back as a request of the same kind, and record() keeps its text
    // for lastPin().
    return m_peer.push(message(BT_MSG_PIN_CODE));
}

Cpf_Status BluetoothDaemonSim::pushRfid(const QByteArray &tag)
{
    return m_peer.push(message(BT_MSG_RFID, 0, tag));
}

Cpf_Status BluetoothDaemonSim::pushRfidTemp(const QByteArray &tag)
{
    return m_peer.push(message(BT_MSG_RFID_TEMP, 0, tag));
}

Cpf_Status BluetoothDaemonSim::pushBatteryLevel(int32_t level)
{
    // Leaves m_batteryLevel alone, so a later battery request still reports the level from
    // setBatteryLevel().
    BT_Msg msg = message(BT_MSG_BATTERY_LEVEL);
    msg.setTextInt(level);
    return m_peer.push(msg);
}

} // namespace sim
