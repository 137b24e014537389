#pragma once

#include "Ipv4Address.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>

class LoopbackTcpServer;
class QSocketNotifier;

// One accepted stream connection of a LoopbackTcpServer, non-blocking, on
// the GUI thread's event loop.
//
// Reading: what arrives is gathered in a buffer and readyRead() tells of
// it. With a read bound the buffer holds no more than that; what the peer
// sends beyond it stays with the system (whose buffers then hold the peer's
// writes) until readAll() makes room.
//
// Writing: write() queues and returns at once; the queue goes out as the
// peer takes it, bytesWritten() after each part, bytesToWrite() what is
// still queued. flush() sends what the system takes now.
//
// The peer's end of file (it closed, or shut down only its writing side)
// ends the reading, not the connection: readChannelFinished() once all that
// came before it was read, and nothing more is read; what is queued is still
// sent, and more may be written. disconnectFromHost() closes once all that
// is queued went out, abort() at once.
//
// The end: disconnected() when the connection closes that way, or when the
// peer reset it or was found gone by a write; errorOccurred() with a text
// for any other fault, then disconnected(). After either the connection is
// no longer valid and writes are dropped.
class LoopbackTcpConnection : public QObject
{
    Q_OBJECT

public:
    ~LoopbackTcpConnection() override;

    bool isValid() const { return m_fd >= 0; }
    Ipv4Address peerAddress() const { return m_peerAddress; }
    quint16 peerPort() const { return m_peerPort; }

    // 0: no bound.
    void setReadBufferSize(qint64 bytes);
    qint64 bytesAvailable() const { return m_readBuffer.size(); }
    QByteArray readAll();

    // The number of bytes queued, -1 when the connection is closed.
    qint64 write(const QByteArray &data);
    // Whether anything was sent.
    bool flush();
    qint64 bytesToWrite() const { return m_queued; }

    QString errorString() const { return m_error; }
    // Whether the peer's end of file was read.
    bool isReadFinished() const { return m_readFinished; }
    // Closes once all that is queued went out (at once when nothing is);
    // nothing more is read meanwhile. disconnected() when it closes.
    void disconnectFromHost();
    // Closes at once; what is queued is dropped. disconnected() when it was
    // open.
    void abort();

Q_SIGNALS:
    void readyRead();
    void readChannelFinished();
    void bytesWritten(qint64 bytes);
    void disconnected();
    void errorOccurred(const QString &text);

private:
    friend class LoopbackTcpServer;
    LoopbackTcpConnection(int fd, Ipv4Address peerAddress, quint16 peerPort, QObject *parent);

    void readFromSocket();
    // Sends what the system takes; false when the connection ended meanwhile.
    bool writeToSocket(qint64 &written);
    void canWrite();
    // Closes when disconnectFromHost() asked for it and nothing is queued.
    void closeWhenSent();
    void closeSocket();
    // The connection ends: the peer closed it (error 0, ECONNRESET, EPIPE)
    // or it failed.
    void end(int error);

    int m_fd = -1;
    Ipv4Address m_peerAddress;
    quint16 m_peerPort = 0;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    qint64 m_readBound = 0;
    QByteArray m_readBuffer;
    // The queue of writes; the first is sent from m_sentOfFirst on.
    std::deque<QByteArray> m_writeQueue;
    qsizetype m_sentOfFirst = 0;
    qint64 m_queued = 0;
    bool m_emittingBytesWritten = false;
    bool m_readFinished = false;
    bool m_closing = false;
    QString m_error;
};
