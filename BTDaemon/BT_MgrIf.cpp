#include "BT_MgrIf.h"

#include "CpfLog.h"
#include "Cpf_Trace.h"

#include <QCoreApplication>

BT_MgrIf *BT_MgrIf::s_instance = nullptr;

namespace {
// The mailbox listens where the daemon is: on loopback only when the daemon
// runs on this device, which it always does.
uint32_t bindAddressFor(uint32_t host)
{
    return (host >> 24) == 127 ? CPF_LOOPBACK_HOST : CPF_ANY_HOST;
}
} // namespace

BT_MgrIf *BT_MgrIf::Instance(unsigned int host, uint16_t port)
{
    if (!s_instance) {
        s_instance = new BT_MgrIf(host, port);
        // Stopped while the application object still exists: the receive
        // thread may be posting signals to the GUI thread until then.
        qAddPostRoutine(&BT_MgrIf::destroyInstance);
    }
    return s_instance;
}

void BT_MgrIf::destroyInstance()
{
    if (!s_instance)
        return;
    qRemovePostRoutine(&BT_MgrIf::destroyInstance);
    delete s_instance;
    s_instance = nullptr;
}

BT_MgrIf::BT_MgrIf(unsigned int host, uint16_t port)
    : QObject(nullptr), m_mailbox(0, bindAddressFor(host)), m_thread(m_mailbox), m_host(host), m_port(port)
{
    // Only the daemon may answer or push: nothing else on the device can
    // inject connections, PIN requests or RFID tags.
    m_mailbox.setPeer(host, port);

    // Each relay is connected before its cache slot, so that watchers see a
    // push before the cache takes it in. All of them are queued: the receive
    // thread only emits, every change happens in the GUI thread.
    connect(&m_thread, &BT_MgrIfThread::newDevice, this, &BT_MgrIf::newDevice, Qt::QueuedConnection);
    connect(&m_thread, &BT_MgrIfThread::newStatus, this, &BT_MgrIf::newStatus, Qt::QueuedConnection);
    connect(&m_thread, &BT_MgrIfThread::Connect, this, &BT_MgrIf::Connect, Qt::QueuedConnection);
    connect(&m_thread, &BT_MgrIfThread::Disconnect, this, &BT_MgrIf::Disconnect, Qt::QueuedConnection);
    connect(&m_thread, &BT_MgrIfThread::PINCodeRequest, this, &BT_MgrIf::PINCodeRequest, Qt::QueuedConnection);
    connect(&m_thread, &BT_MgrIfThread::RFID, this, &BT_MgrIf::RFID, Qt::QueuedConnection);
    connect(&m_thread, &BT_MgrIfThread::RFID_TEMP, this, &BT_MgrIf::RFID_TEMP, Qt::QueuedConnection);
    connect(&m_thread, &BT_MgrIfThread::BatteryLevel, this, &BT_MgrIf::BatteryLevel, Qt::QueuedConnection);
    connect(&m_thread, &BT_MgrIfThread::newDevice, this, &BT_MgrIf::processNewDevice, Qt::QueuedConnection);
    connect(&m_thread, &BT_MgrIfThread::newStatus, this, &BT_MgrIf::processStatusUpdate, Qt::QueuedConnection);
    connect(&m_thread, &BT_MgrIfThread::Connect, this, &BT_MgrIf::processConnectUpdate, Qt::QueuedConnection);
    connect(&m_thread, &BT_MgrIfThread::Disconnect, this, &BT_MgrIf::processDisconnectUpdate, Qt::QueuedConnection);

    Cpf_Status status = m_mailbox.open();
    if (status != CPF_OK) {
        CPF_LOG(ERROR, "BT_MgrIf") << "cannot open the Bluetooth daemon's mailbox: " << status;
        return;
    }
    status = m_thread.start();
    if (status != CPF_OK)
        CPF_LOG(ERROR, "BT_MgrIf") << "cannot start the receive thread: " << status;
}

BT_MgrIf::~BT_MgrIf()
{
    // stop() shuts the socket down, so a receive thread blocked without limit
    // returns at once.
    m_thread.stop();
    m_mailbox.close();
}

int BT_MgrIf::_sendMessage(const BT_Msg &msg)
{
    Cpf_IpcMsg<BT_Msg> datagram(CPF_IPC_MSG_PAYLOAD);
    datagram.payloadSet(msg);
    return m_mailbox.send(datagram, m_host, m_port);
}

int BT_MgrIf::_sendAndAwaitResponse(BT_Msg &msg)
{
    const int32_t asked = msg.msgType;
    m_thread.flush();
    const int sent = _sendMessage(msg);
    if (sent != CPF_OK)
        return sent;
    const Cpf_Status status = m_thread.receive(msg);
    if (status == CPF_OK && msg.msgType != asked)
        cpf_trace(0, "TRACE: ERROR!  BT_MgrIf::_sendAndAwaitResponse() asked for message type of %d, got %d\n",
            int(asked), int(msg.msgType));
    return status;
}

int BT_MgrIf::_exchange(BT_MsgType type, int32_t arg, const char *text)
{
    BT_Msg msg{};
    msg.msgType = type;
    msg.arg = arg;
    msg.setText(text);
    const int status = _sendAndAwaitResponse(msg);
    return status != CPF_OK ? status : msg.status;
}

int BT_MgrIf::enableBluetooth(bool on)
{
    if (!on) {
        // Whatever the daemon answers, the radio is going off: nothing stays
        // connected. The addresses are kept.
        m_radioState = 0;
        m_connectionState = 0;
        m_remote.connected = false;
        m_rfid.connected = false;
    }
    return _exchange(on ? BT_MSG_ENABLE : BT_MSG_DISABLE, 0, nullptr);
}

int BT_MgrIf::startScan(bool remotes)
{
    return _exchange(BT_MSG_SCAN, remotes ? BT_SLOT_REMOTE : BT_SLOT_RFID_READER, nullptr);
}

int BT_MgrIf::connectDevice(const char *address, bool remote)
{
    // The cache changes only when the daemon reports the connection.
    m_lastSlot = remote ? BT_SLOT_REMOTE : BT_SLOT_RFID_READER;
    return _exchange(BT_MSG_CONNECT, m_lastSlot, address);
}

int BT_MgrIf::disconnectDevice(const char *address, bool remote)
{
    m_lastSlot = remote ? BT_SLOT_REMOTE : BT_SLOT_RFID_READER;
    BT_Msg msg{};
    msg.msgType = BT_MSG_DISCONNECT;
    msg.arg = m_lastSlot;
    msg.setText(address);
    const int status = _sendAndAwaitResponse(msg);
    if (status != CPF_OK)
        return status;
    // The daemon heard the request; the slot is given up whatever it says.
    Slot &slot = slotFor(m_lastSlot);
    slot.connected = false;
    slot.address.clear();
    return msg.status;
}

int BT_MgrIf::respondWithPinCode(const char *pin)
{
    return _exchange(BT_MSG_PIN_CODE, 0, pin);
}

int BT_MgrIf::updateRemoteType(const QString &type)
{
    BT_Msg msg{};
    msg.msgType = BT_MSG_REMOTE_TYPE;
    // At most 63 bytes, so that the daemon always finds a terminator.
    msg.setText(type.toUtf8().constData(), BT_Msg::TEXT_SIZE - 1);
    return _sendMessage(msg);
}

int BT_MgrIf::requestBatteryLevel()
{
    BT_Msg msg{};
    msg.msgType = BT_MSG_BATTERY_LEVEL;
    return _sendMessage(msg);
}

int BT_MgrIf::publishStatus()
{
    Q_EMIT newStatus(m_radioState, m_connectionState);
    publishSlot(m_remote, BT_SLOT_REMOTE);
    publishSlot(m_rfid, BT_SLOT_RFID_READER);
    return CPF_OK;
}

void BT_MgrIf::publishSlot(const Slot &slot, int slotNumber)
{
    if (!slot.connected)
        return;
    const auto name = m_deviceNames.constFind(slot.address);
    if (name != m_deviceNames.constEnd())
        Q_EMIT newDevice(
            BT_MgrIfThread::deviceDescription(slot.address, *name, BT_MgrIfThread::slotDeviceType(slotNumber)));
    Q_EMIT Connect(slot.address, slotNumber);
}

void BT_MgrIf::processStatusUpdate(int radio, int connection)
{
    m_radioState = radio;
    m_connectionState = connection;
}

void BT_MgrIf::processConnectUpdate(QString address, int slot)
{
    Slot &s = slotFor(slot);
    s.connected = true;
    s.address = address;
    m_radioState = 1;
    m_connectionState = 1;
    Q_EMIT newStatus(1, 1);
}

void BT_MgrIf::processDisconnectUpdate(QString, int slot)
{
    Slot &s = slotFor(slot);
    s.connected = false;
    s.address.clear();
    if (!m_remote.connected && !m_rfid.connected)
        m_connectionState = 0;
    Q_EMIT newStatus(m_radioState, m_connectionState);
}

void BT_MgrIf::processNewDevice(QString description)
{
    const QStringList parts = description.split(QLatin1Char(','));
    if (parts.size() >= 2)
        m_deviceNames.insert(parts[0], parts[1]);
}
