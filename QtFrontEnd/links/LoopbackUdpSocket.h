#pragma once

#include "Ipv4Address.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

class QSocketNotifier;

// A UDP socket bound to a loopback address, non-blocking, on the GUI
// thread's event loop. The port is not shared: a second bind to a port in
// use fails.
//
// readyRead() comes once a datagram is waiting and not again until
// receive() has been called: a reader that takes one datagram a pass gets
// the next one in the next pass of the event loop.
class LoopbackUdpSocket : public QObject
{
    Q_OBJECT

public:
    struct Datagram {
        QByteArray data;
        Ipv4Address sender;
        quint16 senderPort = 0;
    };

    explicit LoopbackUdpSocket(QObject *parent = nullptr);
    ~LoopbackUdpSocket() override;

    // port 0: a free port the system picks. Only loopback addresses.
    bool bind(Ipv4Address address, quint16 port);
    bool isBound() const { return m_fd >= 0; }
    // The port bound, 0 when not bound.
    quint16 localPort() const { return m_port; }
    // Why the last bind or send failed.
    QString errorString() const { return m_error; }

    // The next waiting datagram (of any length, 0 included), or none.
    std::optional<Datagram> receive();
    // One datagram, sent at once; false (errorString()) when it could not be.
    bool send(const QByteArray &data, Ipv4Address address, quint16 port);

Q_SIGNALS:
    void readyRead();

private:
    void notified();

    int m_fd = -1;
    quint16 m_port = 0;
    QSocketNotifier *m_notifier = nullptr;
    QString m_error;
};
