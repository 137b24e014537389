// Feeds arbitrary datagrams through the real receive path of a device client:
// a UDP socket on loopback, the mailbox's length and sender checks, the
// receive thread's dispatch into pushes and the reply pipe, and the
// requester's flush. After each input a well-formed marker push is sent; the
// input is done when the marker arrives, so every input is fully processed
// before the next one.

#include "Cpf_MgrIfThread.h"
#include "MailboxPeer.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
using Payload = sim::RawPayload<1044>;
constexpr char kMagic[] = "fuzz-marker";

class FuzzClient : public Cpf_MgrIfThread<Payload>
{
public:
    FuzzClient() : Cpf_MgrIfThread<Payload>(m_box), m_box(0, CPF_LOOPBACK_HOST)
    {
        m_box.setPeer(CPF_LOOPBACK_HOST);
        if (m_box.open() != CPF_OK || start() != CPF_OK)
            std::abort();
    }
    ~FuzzClient()
    {
        stop();
        m_box.close();
    }
    uint16_t port() const { return m_box.localPort(); }

    bool waitForMarker(uint64_t sequence, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        return m_seen.wait_for(lock, timeout, [&] { return m_lastMarker >= sequence; });
    }

protected:
    void _handleMsg(Payload msg) override
    {
        // Touch every byte, as a real handler reading the message would.
        unsigned sum = 0;
        for (unsigned char b : msg.bytes)
            sum += b;
        m_checksum.fetch_add(sum, std::memory_order_relaxed);
        if (std::memcmp(msg.bytes, kMagic, sizeof kMagic) == 0) {
            uint64_t sequence;
            std::memcpy(&sequence, msg.bytes + sizeof kMagic, sizeof sequence);
            std::lock_guard lock(m_mutex);
            m_lastMarker = sequence;
            m_seen.notify_all();
        }
    }

private:
    Cpf_IpcMbox<Payload> m_box;
    std::mutex m_mutex;
    std::condition_variable m_seen;
    uint64_t m_lastMarker = 0;
    std::atomic<unsigned> m_checksum{0};
};

int g_sender = -1;
sockaddr_in g_to{};

void sendBytes(const void *data, size_t size)
{
    ::sendto(g_sender, data, size, 0, reinterpret_cast<const sockaddr *>(&g_to), sizeof g_to);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static FuzzClient *client = [] {
        // Quiet: every dropped datagram logs a line, which would drown the
        // fuzzer's own output.
        std::freopen("/dev/null", "w", stdout);
        auto *c = new FuzzClient;
        g_sender = ::socket(AF_INET, SOCK_DGRAM, 0);
        g_to.sin_family = AF_INET;
        g_to.sin_port = htons(c->port());
        g_to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return c;
    }();
    static uint64_t sequence = 0;

    // The first byte splits the input into up to four datagrams, so that
    // sequences (a reply, then a push, then junk) are explored too.
    size_t parts = size ? 1 + data[0] % 4 : 1;
    const uint8_t *p = size ? data + 1 : data;
    size_t left = size ? size - 1 : 0;
    for (size_t i = 0; i < parts; ++i) {
        const size_t chunk = (i + 1 == parts) ? left : left / (parts - i);
        sendBytes(p, chunk);
        p += chunk;
        left -= chunk;
    }

    Cpf_IpcMsg<Payload> marker(CPF_IPC_MSG_PAYLOAD);
    std::memcpy(marker.payload().bytes, kMagic, sizeof kMagic);
    ++sequence;
    std::memcpy(marker.payload().bytes + sizeof kMagic, &sequence, sizeof sequence);
    // On a loaded machine a datagram can be dropped at a full socket buffer:
    // the marker is sent again until it is seen.
    do
        sendBytes(marker.bytes(), marker.datagramSize());
    while (!client->waitForMarker(sequence, std::chrono::milliseconds(200)));
    client->flush();
    return 0;
}
