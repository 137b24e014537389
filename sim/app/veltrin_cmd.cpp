// veltrin-cmd: the command-line tool of the front end's command server.
//
//   veltrin-cmd [--port N] <command> [argument...]
//
// Sends one request (its own program name, the command and the arguments,
// joined by ";") to 127.0.0.1 and prints the reply. The exit status is 0 for
// an "OK: " reply, 1 for an "ERROR: " reply and 2 when no reply came.

#include "IpcFrames.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>

#include <cstdio>

namespace {
constexpr quint16 kDefaultPort = 49152;
constexpr int kTimeoutMs = 60000;

int usage(const QString &program)
{
    std::fprintf(stderr, "usage: %s [--port N] <command> [argument...]\n       %s help\n", qPrintable(program),
        qPrintable(program));
    return 2;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    const QString program = QFileInfo(arguments.takeFirst()).fileName();
    quint16 port = kDefaultPort;
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("--port")) {
        bool ok = false;
        port = arguments.value(1).toUShort(&ok);
        if (!ok || port == 0)
            return usage(program);
        arguments.remove(0, 2);
    }
    if (arguments.isEmpty())
        return usage(program);
    for (const QString &argument : std::as_const(arguments)) {
        // The request's fields are separated by ";" and empty ones are
        // dropped: such an argument cannot travel as it is.
        if (argument.isEmpty() || argument.contains(QLatin1Char(';'))) {
            std::fprintf(stderr, "%s: an argument can be neither empty nor contain ';'\n", qPrintable(program));
            return 2;
        }
    }

    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    if (!socket.waitForConnected(5000)) {
        std::fprintf(stderr, "%s: cannot connect to 127.0.0.1:%u: %s\n", qPrintable(program), unsigned(port),
            qPrintable(socket.errorString()));
        return 2;
    }
    socket.write(IpcFrames::encodeRequest((QStringList{program} + arguments).join(QLatin1Char(';'))));
    socket.flush();

    IpcFrames::ReplyReader reader;
    IpcFrames::ReplyReader::Message reply;
    for (;;) {
        const IpcFrames::ReplyReader::Status status = reader.next(reply);
        if (status == IpcFrames::ReplyReader::Reply)
            break;
        if (status == IpcFrames::ReplyReader::Broken) {
            std::fprintf(stderr, "%s: broken reply: %s\n", qPrintable(program), qPrintable(reader.error()));
            return 2;
        }
        if (!socket.waitForReadyRead(kTimeoutMs)) {
            std::fprintf(stderr, "%s: no reply: %s\n", qPrintable(program), qPrintable(socket.errorString()));
            return 2;
        }
        reader.append(socket.readAll());
    }
    const QString text = reply.text();
    std::fprintf(stdout, "%s\n", qPrintable(text));
    return text.startsWith(QLatin1String("OK: ")) ? 0 : 1;
}
