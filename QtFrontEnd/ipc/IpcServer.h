#pragma once

#include "Ipv4Address.h"

#include <QList>
#include <QObject>

class IpcClient;
class IpcPacer;
class LoopbackTcpServer;

// The local command server: accepts the connections of the command-line tool
// and gives each its own IpcClient. It listens only on a loopback address,
// since its commands change any setting and can start a system upgrade.
class IpcServer : public QObject
{
    Q_OBJECT

public:
    IpcServer(Ipv4Address address, quint16 port, QObject *parent);
    ~IpcServer() override;

    bool isListening() const;
    // The port listened on (the one asked for, or the one chosen for port 0).
    quint16 serverPort() const;
    int clientCount() const { return int(m_clients.size()); }
    // The bytes of replies its connections hold unsent, together.
    qint64 unsentBytes() const;

public Q_SLOTS:
    void handleNewConnection();
    void removeClient(QObject *client);

private:
    LoopbackTcpServer *m_server;
    // The connections' turns and shared bounds; deleted after them.
    IpcPacer *m_pacer;
    QList<IpcClient *> m_clients;
};
