// The command server: the round trip of "get" for a cached setting, and
// requests per second with 1, 10 and 100 clients at once, each against a
// bare QTcpServer in the same process that answers the same frames with the
// same reply (framing only: no command table, no settings) in the same run.
// The server runs in the GUI thread as in the front end; the clients are
// threads with blocking sockets. It binds the control manager's fixed port:
// run it alone.
#include "WidgetBench.h"

#include "ControlManagerSim.h"
#include "IpcFrames.h"
#include "IpcServer.h"
#include "Settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {
const QString kRequest = QStringLiteral("bench;get;GAIN");
QString g_reply; // the command server's reply to kRequest
quint16 g_ipcPort = 0;
quint16 g_echoPort = 0;

// Answers every complete request with g_reply, framed as the server frames.
class EchoServer : public QObject
{
public:
    EchoServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                auto reader = std::make_shared<IpcFrames::RequestReader>();
                connect(socket, &QTcpSocket::readyRead, socket, [socket, reader] {
                    reader->append(socket->readAll());
                    QString request;
                    while (reader->next(request) == IpcFrames::RequestReader::Request)
                        socket->write(IpcFrames::encodeReply(g_reply, 8192));
                    socket->flush();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
};

// One client's requests, one after the other; false on a wrong or missing
// reply.
bool ask(QTcpSocket &socket, int requests)
{
    const QByteArray frame = IpcFrames::encodeRequest(kRequest);
    IpcFrames::ReplyReader reader;
    for (int i = 0; i < requests; ++i) {
        socket.write(frame);
        socket.flush();
        IpcFrames::ReplyReader::Message reply;
        while (reader.next(reply) != IpcFrames::ReplyReader::Reply) {
            if (!socket.waitForReadyRead(10000))
                return false;
            reader.append(socket.readAll());
        }
        if (reply.text() != g_reply)
            return false;
    }
    return true;
}

// clients threads, connected first, then each sends its requests; the GUI
// thread serves meanwhile. The seconds from the start signal to the last
// reply, or -1 when a client failed.
double run(quint16 port, int clients, int requestsEach)
{
    std::atomic<int> connected{0};
    std::atomic<int> finished{0};
    std::atomic<bool> go{false};
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (!socket.waitForConnected(10000))
                failed = true;
            ++connected;
            while (!go)
                std::this_thread::yield();
            if (!failed && !ask(socket, requestsEach))
                failed = true;
            socket.disconnectFromHost();
            ++finished;
            // Wakes the GUI thread's wait.
            QMetaObject::invokeMethod(
                qApp, [] {}, Qt::QueuedConnection);
        });
    }
    while (connected < clients)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QElapsedTimer clock;
    clock.start();
    go = true;
    while (finished < clients)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double seconds = clock.nsecsElapsed() / 1e9;
    for (std::thread &t : threads)
        t.join();
    QCoreApplication::processEvents();
    return failed ? -1 : seconds;
}

quint16 portOf(int64_t kind)
{
    return kind == 0 ? g_ipcPort : g_echoPort;
}

// Range 0: 0 the command server, 1 the bare echo server.
void BM_GetRoundTrip(benchmark::State &state)
{
    constexpr int kRequests = 500;
    double seconds = 0;
    for (auto _ : state) {
        const double s = run(portOf(state.range(0)), 1, kRequests);
        if (s < 0) {
            state.SkipWithError("a request was not answered");
            return;
        }
        seconds += s;
        state.SetIterationTime(s / kRequests);
    }
    state.counters["us_per_request"] = seconds / state.iterations() / kRequests * 1e6;
}
BENCHMARK(BM_GetRoundTrip)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

// Ranges: server kind, clients.
void BM_Throughput(benchmark::State &state)
{
    const int clients = int(state.range(1));
    const int requestsEach = std::max(20, 2000 / clients);
    double seconds = 0;
    for (auto _ : state) {
        const double s = run(portOf(state.range(0)), clients, requestsEach);
        if (s < 0) {
            state.SkipWithError("a request was not answered");
            return;
        }
        seconds += s;
        state.SetIterationTime(s);
    }
    state.counters["requests_per_s"] = double(clients) * requestsEach * state.iterations() / seconds;
}
BENCHMARK(BM_Throughput)
    ->ArgsProduct({{0, 1}, {1, 10, 100}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir root;
    if (!prepareWidgetBench(root, "bench_ipc"))
        return 1;
    QApplication app(argc, argv);
    sim::ControlManagerSim cm;
    if (!startBenchControlManager(cm, "bench_ipc"))
        return 1;
    cm.setValue(Cfg_Settings::GAIN, "33");
    Settings::setHost(CPF_LOOPBACK_HOST);
    Settings::value(Cfg_Settings::GAIN); // cached from here on

    IpcServer server(Ipv4Address::localHost(), 0, nullptr);
    EchoServer echo;
    if (!server.isListening() || echo.port() == 0) {
        std::fprintf(stderr, "bench_ipc: no loopback port to listen on\n");
        return 1;
    }
    g_ipcPort = server.serverPort();
    g_echoPort = echo.port();
    g_reply = QStringLiteral("OK: 33");

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
