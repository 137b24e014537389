#include "IpcServer.h"

#include "CpfLog.h"
#include "Cpf_Trace.h"
#include "IpcClient.h"
#include "IpcPacer_p.h"
#include "LoopbackTcpConnection.h"
#include "LoopbackTcpServer.h"

IpcServer::IpcServer(Ipv4Address address, quint16 port, QObject *parent)
    : QObject(parent), m_server(new LoopbackTcpServer(this)), m_pacer(new IpcPacer(this))
{
    if (!address.isLoopback()) {
        CPF_LOG(ERROR, "IpcServer") << "Unable to start IPC Server " << address.toString() << " is no loopback address";
    } else if (!m_server->listen(address, port)) {
        CPF_LOG(ERROR, "IpcServer") << "Unable to start IPC Server " << m_server->errorString();
    }
    // A server that did not start names no address.
    const QString listening = m_server->isListening() ? m_server->serverAddress().toString() : QString();
    cpf_trace(0, "TRACE: IPC server is listening to %s:%d\n", qPrintable(listening), int(m_server->serverPort()));
    connect(m_server, &LoopbackTcpServer::newConnection, this, &IpcServer::handleNewConnection);
}

IpcServer::~IpcServer()
{
    cpf_trace(0, "TRACE: IPC server destroyed!\n");
    // Deleting a client removes it from the list through its destroyed()
    // signal, so the list is taken first.
    const QList<IpcClient *> clients = std::exchange(m_clients, {});
    for (IpcClient *client : clients) {
        disconnect(client, nullptr, this, nullptr);
        delete client;
    }
}

bool IpcServer::isListening() const
{
    return m_server->isListening();
}

quint16 IpcServer::serverPort() const
{
    return m_server->serverPort();
}

qint64 IpcServer::unsentBytes() const
{
    return m_pacer->unsentInAll();
}

void IpcServer::handleNewConnection()
{
    // Every connection waiting is taken: several can queue up between two
    // turns of the event loop.
    while (LoopbackTcpConnection *socket = m_server->nextPendingConnection()) {
        auto *client = new IpcClient(socket, m_pacer);
        m_clients.append(client);
        connect(client, &QObject::destroyed, this, &IpcServer::removeClient);
    }
}

void IpcServer::removeClient(QObject *client)
{
    m_clients.removeAll(static_cast<IpcClient *>(client));
}
