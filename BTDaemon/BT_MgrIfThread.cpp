#include "BT_MgrIfThread.h"

#include "CpfLog.h"

namespace {
constexpr int kRemoteDeviceType = 0x40000000;

// The daemon's texts are bytes of its own; they are decoded, never
// interpreted (an RFID tag is not a path, a command or a format).
QString decodedText(const BT_Msg &msg)
{
    return QString::fromUtf8(msg.textBytes());
}
} // namespace

BT_MgrIfThread::BT_MgrIfThread(Cpf_IpcMbox<BT_Msg> &mailbox) : Cpf_MgrIfThread<BT_Msg>(mailbox)
{
}

BT_MgrIfThread::~BT_MgrIfThread()
{
    // The client stops the thread first; this only guards against a thread
    // left running, which would go on using the members being destroyed.
    stop();
}

QString BT_MgrIfThread::deviceDescription(const QString &address, const QString &name, const QString &type)
{
    return QStringLiteral("%1,%2,%3").arg(address, name, type);
}

QString BT_MgrIfThread::slotDeviceType(int slot)
{
    return slot != BT_SLOT_RFID_READER ? QString::number(kRemoteDeviceType) : QStringLiteral("0");
}

void BT_MgrIfThread::_handleMsg(BT_Msg msg)
{
    switch (msg.msgType) {
    case BT_MSG_DISABLE:
    case BT_MSG_STATUS: break;
    case BT_MSG_CONNECT: {
        const QStringList parts = decodedText(msg).split(QLatin1Char(','));
        if (parts.size() >= 2) {
            Q_EMIT newDevice(
                deviceDescription(parts[0], parts[1], parts.size() >= 3 ? parts[2] : slotDeviceType(msg.arg)));
        }
        Q_EMIT Connect(parts[0], msg.arg);
        break;
    }
    case BT_MSG_DISCONNECT: Q_EMIT Disconnect(decodedText(msg).section(QLatin1Char(','), 0, 0), msg.arg); break;
    case BT_MSG_PIN_CODE: Q_EMIT PINCodeRequest(QStringLiteral("PIN")); return;
    case BT_MSG_NEW_DEVICE: Q_EMIT newDevice(decodedText(msg)); return;
    case BT_MSG_RFID: Q_EMIT RFID(decodedText(msg)); return;
    case BT_MSG_RFID_TEMP: Q_EMIT RFID_TEMP(decodedText(msg)); return;
    case BT_MSG_BATTERY_LEVEL: Q_EMIT BatteryLevel(msg.textInt()); return;
    default: {
        // A kind the daemon does not push (a request kind, or a number from a
        // newer or broken daemon): nothing here knows what it would mean.
        const char *name = BT_MsgTypeName(msg.msgType);
        CPF_LOG(WARN, "BT_MgrIfThread") << "dropped a push of kind " << int(msg.msgType) << " ("
                                        << (name ? name : "unknown") << ")";
        return;
    }
    }
    // Kinds 1, 4, 5 and 6 carry the radio and connection state.
    Q_EMIT newStatus(msg.radioState, msg.connectionState);
}
