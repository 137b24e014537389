#pragma once

#include "Ipv4Address.h"

#include <QObject>
#include <QString>

class LoopbackUdpSocket;

// The system manager's mailbox of the front end: one UDP socket on
// 127.0.0.1:<port> (the system manager runs on this unit; nobody else may
// start or stop the front end). Each datagram starts with a 32-bit kind,
// little endian; every answer is an 8-byte datagram (kind and a zero word) to
// the sender:
// - INIT: answered here with 3, then INIT_COMP;
// - START: startRequested(); a directly connected slot that built the screen
//   calls confirmStart(), which answers 7, then START_COMP;
// - PING: answered here with PING_ACK;
// - SHUTDOWN: traced, answered with SHUTDOWN_COMP (flushed out before
//   anything else happens), then shutdownRequested();
// - any other kind is dropped, a datagram shorter than a kind is logged and
//   dropped.
// The main window owns one when it was given a port. Everything runs on the
// GUI thread.
class SystemManagerMailbox : public QObject
{
    Q_OBJECT

public:
    // port 0: a free port the system picks (see port()).
    explicit SystemManagerMailbox(quint16 port, QObject *parent = nullptr);
    ~SystemManagerMailbox() override;

    bool isOpen() const;
    // The port bound, 0 when the bind failed.
    quint16 port() const;

    // Handles every datagram waiting on the socket, in order.
    void readDatagrams();
    // Answers the START being handled; without one (called outside a slot on
    // startRequested) it does nothing.
    void confirmStart();

Q_SIGNALS:
    void startRequested();
    void shutdownRequested();

private:
    void answer(qint32 kind);

    LoopbackUdpSocket *m_socket = nullptr;
    // The sender of the datagram being handled.
    Ipv4Address m_replyHost;
    quint16 m_replyPort = 0;
    bool m_startPending = false;
};
