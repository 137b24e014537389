// Round trips through the mailbox layer over loopback UDP: the floor under
// every control-manager request that awaits an answer.
#include "Cpf_MgrIfThread.h"
#include "Cpf_Mutex.h"
#include "MailboxPeer.h"

#include <atomic>
#include <benchmark/benchmark.h>

namespace {
using Payload = sim::RawPayload<1044>;

// Requests get their reply in the calling thread through receive(), while pushes arrive at
// _handleMsg and are only counted.
class Client : public Cpf_MgrIfThread<Payload>
{
public:
    // The base class is constructed before m_box, so its constructor must not use the mailbox yet,
    // only keep hold of it.
    explicit Client(uint16_t peerPort) : Cpf_MgrIfThread<Payload>(m_box), m_box(0, CPF_LOOPBACK_HOST), m_peer(peerPort)
    {
        m_box.setPeer(CPF_LOOPBACK_HOST, peerPort);
        m_box.open();
        start();
    }
    ~Client()
    {
        // Stopped here and not left to the base destructor, by which time m_box, pushes and the
        // _handleMsg override are gone.
        stop();
        m_box.close();
    }
    uint16_t port() const { return m_box.localPort(); }

    Cpf_Status request(const Payload &req, Payload &reply)
    {
        // Held from send to receive, so that concurrent callers cannot take each other's replies.
        m_mutex.lock();
        flush();
        Cpf_IpcMsg<Payload> msg(CPF_IPC_MSG_PAYLOAD);
        msg.payloadSet(req);
        Cpf_Status status = m_box.send(msg, CPF_LOOPBACK_HOST, m_peer);
        // After a failed send there is no reply to wait for, and reply stays untouched.
        if (status == CPF_OK)
            status = receive(reply);
        m_mutex.unlock();
        return status;
    }

    std::atomic<long> pushes{0};

protected:
    void _handleMsg(Payload) override { pushes.fetch_add(1, std::memory_order_relaxed); }

private:
    Cpf_IpcMbox<Payload> m_box;
    uint16_t m_peer;
    Cpf_Mutex m_mutex;
};

void BM_RequestReply(benchmark::State &state)
{
    sim::MailboxPeer<Payload> peer;
    peer.start();
    peer.setResponder([](const Payload &r) { return std::optional<Payload>(r); });
    Client client(peer.port());
    Payload req{}, reply{};
    for (auto _ : state) {
        if (client.request(req, reply) != CPF_OK)
            state.SkipWithError("request failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RequestReply)->UseRealTime();

void BM_Push(benchmark::State &state)
{
    sim::MailboxPeer<Payload> peer;
    peer.start();
    Client client(peer.port());
    // The client binds port 0, so its real port is known only after construction.
    peer.setClient(CPF_LOOPBACK_HOST, client.port());
    Payload p{};
    long sent = 0;
    for (auto _ : state) {
        peer.push(p);
        // At sent = 64 the wait below lasts until 32 pushes are counted, so at most 96 are ever
        // outstanding.
        ++sent;
        // Keep the socket buffer from overflowing: wait for the receiver now and then.
        if (sent % 64 == 0)
            while (client.pushes.load() < sent - 32) { }
    }
    while (client.pushes.load() < sent - 64) { }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Push)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
