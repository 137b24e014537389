#pragma once

#include "Cpf_IpcMbox.h"
#include "Cpf_Thread.h"
#include "Cpf_Trace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#include <unistd.h>

// How long a requester waits for its reply: 30 s on the device, at most.
// VELTRIN_REPLY_TIMEOUT_MS (read at the first use) shortens it for the whole
// process; Cpf_setReplyTimeoutMs for every request that starts waiting after
// it, which lets a test leave one request unanswered on purpose without
// shortening the waits for the peers that answer.
uint32_t Cpf_replyTimeoutMs();
// Sets the wait (1 ms to 30 s; any other value changes nothing) and returns
// the one before.
uint32_t Cpf_setReplyTimeoutMs(uint32_t ms);

// The receive thread of a mailbox client. Pushed messages (PAYLOAD) go to the
// client's _handleMsg on this thread; replies (PAYLOAD_RESP) go through a pipe
// to the requester waiting in receive(). Replies are matched to requests only
// by their order, so the client serialises its exchanges and checks content.
template <class D>
class Cpf_MgrIfThread : public Cpf_Thread
{
public:
    explicit Cpf_MgrIfThread(Cpf_IpcMbox<D> &mailbox) : m_mailbox(mailbox)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            cpf_log("%s pipe creation error - %s", "Cpf_MgrIfThread", std::strerror(errno));
            return;
        }
        m_pipeRead = fds[0];
        m_pipeWrite = fds[1];
        // A peer that floods replies nobody waits for must not block the
        // receive thread on a full pipe: those replies are dropped and logged.
        ::fcntl(m_pipeWrite, F_SETFL, ::fcntl(m_pipeWrite, F_GETFL) | O_NONBLOCK);
    }

    // The reply of the current exchange; CPF_TIMEOUT after the reply wait.
    Cpf_Status receive(D &reply)
    {
        if (m_pipeRead < 0)
            return CPF_PIPE_ERROR;
        for (;;) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(m_pipeRead, &readable);
            const uint32_t waitMs = Cpf_replyTimeoutMs();
            timeval tv{static_cast<time_t>(waitMs / 1000), static_cast<suseconds_t>((waitMs % 1000) * 1000)};
            const int ready = ::select(m_pipeRead + 1, &readable, nullptr, nullptr, &tv);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0) {
                cpf_log("%s %s timeout", kSource, "receive");
                return CPF_TIMEOUT;
            }
            if (ready < 0) {
                cpf_log("%s return error on select - %s", "receive", std::strerror(errno));
                return CPF_COM_ERROR;
            }
            break;
        }
        const ssize_t got = ::read(m_pipeRead, &reply, sizeof(D));
        if (got < 0) {
            cpf_log("%s pipe read error - %s", "receive", std::strerror(errno));
            return CPF_PIPE_ERROR;
        }
        if (static_cast<std::size_t>(got) != sizeof(D)) {
            cpf_log("%s pipe read incomplete (%d bytes instead of %d)", "receive", int(got), int(sizeof(D)));
            return CPF_COM_ERROR;
        }
        return CPF_OK;
    }

    // Throws away replies that arrived after their requester gave up.
    Cpf_Status flush()
    {
        if (m_pipeRead < 0)
            return CPF_OK;
        int discarded = 0;
        pollfd p{m_pipeRead, POLLIN, 0};
        // Whole replies at a time: a flood of stale replies is thrown away
        // in a few reads, not one read per byte.
        char bytes[4096];
        while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            const ssize_t n = ::read(m_pipeRead, bytes, sizeof bytes);
            if (n <= 0)
                break;
            discarded += int(n);
        }
        if (discarded)
            cpf_trace(0, "TRACE: ERROR!!!!!!!!! Cpf_MgrIfThread<D>::flush() had to throw away %d bytes\n", discarded);
        return CPF_OK;
    }

protected:
    ~Cpf_MgrIfThread()
    {
        cpf_trace(0, "TRACE: Entering dtor\n");
        if (m_pipeRead >= 0)
            ::close(m_pipeRead);
        if (m_pipeWrite >= 0)
            ::close(m_pipeWrite);
        cpf_trace(0, "TRACE: Leaving dtor\n");
    }

    virtual void _handleMsg(D msg) = 0;

    void _mainLoop() override
    {
        Cpf_IpcMsg<D> msg;
        while (!stopRequested()) {
            const Cpf_Status status = m_mailbox.receive(msg, 0);
            if (status == CPF_NOT_IN_USE)
                break; // the mailbox was shut down: nothing more will arrive
            if (status != CPF_OK) {
                cpf_log("%s %s - mailbox receive error - %d", kSource, "_mainLoop", int(status));
                continue;
            }
            _dispatch(msg);
        }
    }

    // Shutting the socket down is what gets a receive blocked without limit
    // out of its wait; the stop flag alone is only seen after a datagram.
    void _notify() override { m_mailbox.wake(); }

    // What the receive loop does with one well-formed datagram.
    void _dispatch(const Cpf_IpcMsg<D> &msg)
    {
        switch (msg.type()) {
        case CPF_IPC_MSG_PAYLOAD: _handleMsg(msg.payload()); break;
        case CPF_IPC_MSG_PAYLOAD_RESP: {
            const ssize_t written = ::write(m_pipeWrite, &msg.payload(), sizeof(D));
            if (written < 0)
                cpf_log("%s pipe write error - %s", "_mainLoop", std::strerror(errno));
            else if (static_cast<std::size_t>(written) != sizeof(D))
                cpf_log("%s pipe write incomplete (%d bytes instead of %d", "_mainLoop", int(written), int(sizeof(D)));
            break;
        }
        default: cpf_log("%s %s - Received unexpcted message %s", kSource, "_mainLoop", msg.typeGetStr()); break;
        }
    }

    Cpf_IpcMbox<D> &m_mailbox;

private:
    static constexpr const char *kSource = "common/src/Cpf/Cpf_MgrIfThread.h";
    int m_pipeRead = -1;
    int m_pipeWrite = -1;
};
