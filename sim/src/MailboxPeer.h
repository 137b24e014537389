#pragma once

#include "Cpf_IpcMbox.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace sim {

// The far end of a device mailbox, as a neighbour process plays it: it
// answers each PAYLOAD request with PAYLOAD_RESP (what the responder returns)
// and pushes PAYLOAD datagrams to the client it last heard from. Tests drive
// it in-process: what did it receive, make it push, make it stay silent.
template <class D>
class MailboxPeer
{
public:
    using Msg = Cpf_IpcMsg<D>;
    // Returns the answer to a request, or nothing to leave it unanswered.
    using Responder = std::function<std::optional<D>(const D &request)>;

    struct Received {
        Msg msg;
        uint32_t fromHost;
        uint16_t fromPort;
        // When the receiving thread took it off the socket, on which it waits
        // blocked: the sender's moment, but for that thread's wake-up.
        std::chrono::steady_clock::time_point arrived;
    };

    explicit MailboxPeer(uint16_t port = 0, uint32_t bindHost = CPF_LOOPBACK_HOST) : m_mailbox(port, bindHost) { }
    ~MailboxPeer() { stop(); }

    MailboxPeer(const MailboxPeer &) = delete;
    MailboxPeer &operator=(const MailboxPeer &) = delete;

    Cpf_Status start()
    {
        const Cpf_Status status = m_mailbox.open();
        if (status != CPF_OK)
            return status;
        m_thread = std::thread([this] { loop(); });
        return CPF_OK;
    }

    void stop()
    {
        if (!m_thread.joinable())
            return;
        m_mailbox.wake();
        m_thread.join();
        m_mailbox.close();
    }

    uint16_t port() const { return m_mailbox.localPort(); }

    void setResponder(Responder responder)
    {
        std::lock_guard lock(m_mutex);
        m_responder = std::move(responder);
    }

    // A silent peer receives and records but answers nothing.
    void setSilent(bool silent)
    {
        std::lock_guard lock(m_mutex);
        m_silent = silent;
    }

    // Pushes one PAYLOAD datagram to the client (the last sender, or the one
    // given with setClient).
    Cpf_Status push(const D &payload) { return sendToClient(CPF_IPC_MSG_PAYLOAD, payload); }

    // Sends a reply out of turn, as a late or unexpected answer would arrive.
    Cpf_Status reply(const D &payload) { return sendToClient(CPF_IPC_MSG_PAYLOAD_RESP, payload); }

    void setClient(uint32_t host, uint16_t port)
    {
        std::lock_guard lock(m_mutex);
        m_clientHost = host;
        m_clientPort = port;
    }

    std::vector<Received> received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

    void clearReceived()
    {
        std::lock_guard lock(m_mutex);
        m_received.clear();
    }

    // Waits until at least count datagrams were received.
    bool waitForReceived(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_received.size() >= count; });
    }

private:
    Cpf_Status sendToClient(Cpf_IpcMsgType type, const D &payload)
    {
        uint32_t host;
        uint16_t port;
        {
            std::lock_guard lock(m_mutex);
            host = m_clientHost;
            port = m_clientPort;
        }
        if (port == 0)
            return CPF_NOT_READY;
        Msg msg(type);
        msg.payloadSet(payload);
        return m_mailbox.send(msg, host, port);
    }

    void loop()
    {
        Msg msg;
        for (;;) {
            uint32_t host = 0;
            uint16_t port = 0;
            const Cpf_Status status = m_mailbox.receive(msg, 0, &host, &port);
            const auto arrived = std::chrono::steady_clock::now();
            if (status == CPF_NOT_IN_USE)
                return;
            if (status != CPF_OK)
                continue;
            Responder responder;
            bool silent;
            {
                std::lock_guard lock(m_mutex);
                m_received.push_back({msg, host, port, arrived});
                m_clientHost = host;
                m_clientPort = port;
                responder = m_responder;
                silent = m_silent;
            }
            m_changed.notify_all();
            if (silent || msg.type() != CPF_IPC_MSG_PAYLOAD || !responder)
                continue;
            if (const std::optional<D> answer = responder(msg.payload())) {
                Msg out(CPF_IPC_MSG_PAYLOAD_RESP);
                out.payloadSet(*answer);
                m_mailbox.send(out, host, port);
            }
        }
    }

    Cpf_IpcMbox<D> m_mailbox;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Responder m_responder;
    bool m_silent = false;
    uint32_t m_clientHost = CPF_LOOPBACK_HOST;
    uint16_t m_clientPort = 0;
    std::vector<Received> m_received;
};

// A payload of n raw bytes, for peers whose message type does not exist yet
// and for tests of the mailbox layer itself.
template <std::size_t N>
struct RawPayload {
    unsigned char bytes[N];
};

} // namespace sim
