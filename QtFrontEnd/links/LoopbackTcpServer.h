#pragma once

#include "Ipv4Address.h"

#include <QList>
#include <QObject>
#include <QString>

class LoopbackTcpConnection;
class QSocketNotifier;
class QTimer;

// A TCP server on a loopback address, non-blocking, on the GUI thread's
// event loop. The address is reusable at once, so a restarted front end gets
// its fixed port back while old connections linger.
class LoopbackTcpServer : public QObject
{
    Q_OBJECT

public:
    explicit LoopbackTcpServer(QObject *parent = nullptr);
    ~LoopbackTcpServer() override;

    // port 0: a free port the system picks. Only loopback addresses.
    bool listen(Ipv4Address address, quint16 port);
    bool isListening() const { return m_fd >= 0; }
    Ipv4Address serverAddress() const { return m_address; }
    // The port listened on, 0 when not listening.
    quint16 serverPort() const { return m_port; }
    // Why listen() failed.
    QString errorString() const { return m_error; }

    // The next accepted connection, the caller's to own (until then it is
    // the server's child); null when none waits.
    LoopbackTcpConnection *nextPendingConnection();

Q_SIGNALS:
    void newConnection();

private:
    void acceptConnections();

    int m_fd = -1;
    Ipv4Address m_address;
    quint16 m_port = 0;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_resume = nullptr;
    QList<LoopbackTcpConnection *> m_pending;
    QString m_error;
};
