#include "SystemManagerMailbox.h"

#include "CpfLog.h"
#include "Cpf_IpcMsg.h"
#include "Cpf_Trace.h"
#include "LoopbackUdpSocket.h"

#include <QtEndian>

namespace {
// The answers that precede INIT_COMP and START_COMP; the system manager
// waits for them without naming them.
constexpr Cpf_IpcMsgType kInitAnswer = static_cast<Cpf_IpcMsgType>(3);
constexpr Cpf_IpcMsgType kStartAnswer = static_cast<Cpf_IpcMsgType>(7);
} // namespace

SystemManagerMailbox::SystemManagerMailbox(quint16 port, QObject *parent)
    : QObject(parent), m_socket(new LoopbackUdpSocket(this))
{
    // The log keeps the window's name: the system manager's operators know
    // the lines by it.
    if (!m_socket->bind(Ipv4Address::localHost(), port))
        CPF_LOG(ERROR, "mainwindow") << "cannot open the system manager's mailbox on port " << int(port) << ": "
                                     << m_socket->errorString();
    connect(m_socket, &LoopbackUdpSocket::readyRead, this, &SystemManagerMailbox::readDatagrams);
}

SystemManagerMailbox::~SystemManagerMailbox() = default;

bool SystemManagerMailbox::isOpen() const
{
    return m_socket->isBound();
}

quint16 SystemManagerMailbox::port() const
{
    return isOpen() ? m_socket->localPort() : 0;
}

void SystemManagerMailbox::readDatagrams()
{
    while (const std::optional<LoopbackUdpSocket::Datagram> datagram = m_socket->receive()) {
        const QByteArray &data = datagram->data;
        if (data.size() < qsizetype(sizeof(int32_t))) {
            CPF_LOG(ERROR, "mainwindow") << "mailbox datagram of " << int(data.size()) << " bytes ignored";
            continue;
        }
        m_replyHost = datagram->sender;
        m_replyPort = datagram->senderPort;
        switch (qFromLittleEndian<qint32>(data.constData())) {
        case CPF_IPC_MSG_INIT:
            answer(kInitAnswer);
            answer(CPF_IPC_MSG_INIT_COMP);
            break;
        case CPF_IPC_MSG_START:
            m_startPending = true;
            Q_EMIT startRequested();
            m_startPending = false;
            break;
        case CPF_IPC_MSG_SHUTDOWN:
            cpf_trace(0, "TRACE: QtFrontEnd: shutting down as directed by sys\n");
            answer(CPF_IPC_MSG_SHUTDOWN_COMP);
            // The answer is out before the shutdown ends the process: a
            // datagram is sent at once, never queued.
            Q_EMIT shutdownRequested();
            break;
        case CPF_IPC_MSG_PING: answer(CPF_IPC_MSG_PING_ACK); break;
        default: break;
        }
    }
}

void SystemManagerMailbox::confirmStart()
{
    if (!m_startPending)
        return;
    // Once only per START.
    m_startPending = false;
    answer(kStartAnswer);
    answer(CPF_IPC_MSG_START_COMP);
}

void SystemManagerMailbox::answer(qint32 kind)
{
    const Cpf_IpcMsg<int32_t> message(static_cast<Cpf_IpcMsgType>(kind));
    m_socket->send(QByteArray(reinterpret_cast<const char *>(message.bytes()), qsizetype(message.datagramSize())),
        m_replyHost, m_replyPort);
}
