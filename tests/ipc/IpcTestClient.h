#pragma once

// The command-line tool's side of the command server, for tests: one
// connection that sends framed requests and collects framed replies while
// the event loop runs (the server may live in the same thread).

#include "IpcFrames.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

class IpcTestClient
{
public:
    bool connectTo(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        if (!m_socket.waitForConnected(5000))
            return false;
        // What the test sends leaves at once, however little.
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return true;
    }

    void sendRaw(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }
    void send(const QString &request) { sendRaw(IpcFrames::encodeRequest(request)); }

    // The next reply; false when none came within timeoutMs.
    bool reply(IpcFrames::ReplyReader::Message &message, int timeoutMs = 10000)
    {
        IpcFrames::ReplyReader::Status status = IpcFrames::ReplyReader::NeedMore;
        (void)QTest::qWaitFor(
            [&] {
                m_reader.append(m_socket.readAll());
                status = m_reader.next(message);
                return status != IpcFrames::ReplyReader::NeedMore;
            },
            timeoutMs);
        return status == IpcFrames::ReplyReader::Reply;
    }

    // Sends request and waits for its reply's text ("<no reply>" when none
    // came).
    QString ask(const QString &request, int timeoutMs = 10000)
    {
        send(request);
        IpcFrames::ReplyReader::Message message;
        return reply(message, timeoutMs) ? message.text() : QStringLiteral("<no reply>");
    }

    // Whether the server closed this connection within timeoutMs.
    bool closedByServer(int timeoutMs = 5000)
    {
        return QTest::qWaitFor(
            [&] {
                m_socket.readAll();
                return m_socket.state() == QAbstractSocket::UnconnectedState;
            },
            timeoutMs);
    }

    QTcpSocket &socket() { return m_socket; }

private:
    QTcpSocket m_socket;
    IpcFrames::ReplyReader m_reader;
};
