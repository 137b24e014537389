// The command server: the round trip of "get" for a cached setting, and
// requests per second with 1, 10 and 100 clients at once, each against a
// bare QTcpServer in the same process that answers the same frames with the
// same reply (framing only: no command table, no settings) in the same run;
// and how long the system manager's PING to the front end's mailbox waits
// while 100 clients pipeline "list", against the same PING with no client.
// The server runs in the GUI thread as in the front end; the clients are
// threads with blocking sockets. It binds the control manager's fixed port:
// run it alone.
#include "WidgetBench.h"

#include "ControlManagerSim.h"
#include "Cpf_IpcMsg.h"
#include "IpcFrames.h"
#include "IpcServer.h"
#include "Settings.h"
#include "SystemManagerMailbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
const QString kRequest = QStringLiteral("bench;get;GAIN");
QString g_reply; // the command server's reply to kRequest
quint16 g_ipcPort = 0;
quint16 g_echoPort = 0;
quint16 g_mailboxPort = 0;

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
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// The system manager's side: PINGs to the mailbox, one at a time, each
// timed until its PING_ACK; the milliseconds of each, empty on a failure.
std::vector<double> pings(int count)
{
    std::vector<double> times;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(g_mailboxPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const timeval wait{10, 0};
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0
        || ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        return times;
    }
    char ping[8] = {};
    qToLittleEndian<qint32>(CPF_IPC_MSG_PING, ping);
    for (int i = 0; i < count; ++i) {
        // Spread over the flood, not all at its start.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QElapsedTimer clock;
        clock.start();
        char answer[64];
        if (::send(fd, ping, sizeof ping, 0) != sizeof ping) {
            times.clear();
            break;
        }
        ssize_t got = 0;
        while ((got = ::recv(fd, answer, sizeof answer, 0)) >= 4
            && qFromLittleEndian<qint32>(answer) != CPF_IPC_MSG_PING_ACK) {
        }
        if (got < 4) {
            times.clear();
            break;
        }
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    ::close(fd);
    return times;
}

// A client that pipelines "list": kLists requests written at once, then
// their replies read, again and again until stop; false on a wrong or
// missing reply.
bool pipelineLists(const std::atomic<bool> &stop, std::atomic<long> &answered)
{
    constexpr int kLists = 4;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, g_ipcPort);
    if (!socket.waitForConnected(10000))
        return false;
    QByteArray batch;
    for (int i = 0; i < kLists; ++i)
        batch += IpcFrames::encodeRequest(QStringLiteral("bench;list"));
    IpcFrames::ReplyReader reader;
    while (!stop) {
        socket.write(batch);
        socket.flush();
        for (int i = 0; i < kLists; ++i) {
            IpcFrames::ReplyReader::Message reply;
            while (reader.next(reply) != IpcFrames::ReplyReader::Reply) {
                if (!socket.waitForReadyRead(30000))
                    return false;
                reader.append(socket.readAll());
            }
            if (!reply.text().startsWith(QLatin1String("OK: {")))
                return false;
            ++answered;
        }
    }
    socket.disconnectFromHost();
    return true;
}

// Range: the clients pipelining "list" meanwhile (0: the yardstick, the
// PING alone). Counters: the PING's wait p50, p99 and longest in
// milliseconds, and the lists answered a second.
void BM_PingWhileClientsPipelineList(benchmark::State &state)
{
    const int clients = int(state.range(0));
    constexpr int kPings = 100;
    std::vector<double> all;
    double lists = 0;
    double seconds = 0;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::atomic<bool> failed{false};
        std::atomic<long> answered{0};
        std::atomic<int> finished{0};
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&] {
                if (!pipelineLists(stop, answered))
                    failed = true;
                ++finished;
                QMetaObject::invokeMethod(
                    qApp, [] {}, Qt::QueuedConnection);
            });
        }
        // The flood under way before the first PING.
        while (clients > 0 && answered < clients && !failed)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::vector<double> times;
        std::atomic<bool> pinged{false};
        QElapsedTimer clock;
        clock.start();
        const long before = answered;
        std::thread manager([&] {
            times = pings(kPings);
            pinged = true;
            QMetaObject::invokeMethod(
                qApp, [] {}, Qt::QueuedConnection);
        });
        while (!pinged)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double s = clock.nsecsElapsed() / 1e9;
        lists += double(answered - before);
        seconds += s;
        stop = true;
        while (finished < clients)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        manager.join();
        for (std::thread &t : threads)
            t.join();
        QCoreApplication::processEvents();
        if (failed || times.size() != size_t(kPings)) {
            state.SkipWithError("a request or a PING was not answered");
            return;
        }
        state.SetIterationTime(s / kPings);
        all.insert(all.end(), times.begin(), times.end());
    }
    state.counters["ping_p50_ms"] = percentile(all, 0.50);
    state.counters["ping_p99_ms"] = percentile(all, 0.99);
    state.counters["ping_max_ms"] = all.empty() ? 0 : *std::max_element(all.begin(), all.end());
    state.counters["lists_per_s"] = seconds > 0 ? lists / seconds : 0;
}
BENCHMARK(BM_PingWhileClientsPipelineList)
    ->ArgName("clients")
    ->Arg(0)
    ->Arg(100)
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
    SystemManagerMailbox mailbox(0);
    if (!server.isListening() || echo.port() == 0 || !mailbox.isOpen()) {
        std::fprintf(stderr, "bench_ipc: no loopback port to listen on\n");
        return 1;
    }
    g_ipcPort = server.serverPort();
    g_echoPort = echo.port();
    g_mailboxPort = mailbox.port();
    g_reply = QStringLiteral("OK: 33");

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
