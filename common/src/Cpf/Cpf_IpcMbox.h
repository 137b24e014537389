#pragma once

#include "Cpf_IpcMsg.h"
#include "Cpf_Status.h"
#include "Cpf_UdpSocket_p.h"

#include <cstdint>

// 127.0.0.1 in host order, the address of every peer on the device.
constexpr uint32_t CPF_LOOPBACK_HOST = 0x7F000001u;
constexpr uint32_t CPF_ANY_HOST = 0u;

// One UDP socket that sends and receives whole datagrams of one size:
// a 32-bit kind and the payload D.
//
// Datagrams of any other length are logged and dropped (never taken as a
// message padded with the previous one's bytes). With setPeer, datagrams from
// any other sender are logged and dropped as well: the peers are processes on
// the same device, and nobody else may inject replies or pushes.
template <class D>
class Cpf_IpcMbox
{
public:
    using Msg = Cpf_IpcMsg<D>;

    explicit Cpf_IpcMbox(uint16_t localPort = 0, uint32_t bindHost = CPF_ANY_HOST)
        : m_socket(localPort, bindHost, Msg::datagramSize())
    {
    }
    virtual ~Cpf_IpcMbox() = default;

    Cpf_IpcMbox(const Cpf_IpcMbox &) = delete;
    Cpf_IpcMbox &operator=(const Cpf_IpcMbox &) = delete;

    Cpf_Status open() { return m_socket.open(); }
    Cpf_Status close() { return m_socket.close(); }

    // host in host byte order: 127.0.0.1 is 2130706433.
    Cpf_Status send(const Msg &msg, uint32_t host, uint16_t port) { return m_socket.send(msg.bytes(), host, port); }

    // timeoutMs 0 waits without limit. fromHost/fromPort, when given, receive
    // the sender of the datagram.
    Cpf_Status receive(Msg &msg, uint32_t timeoutMs, uint32_t *fromHost = nullptr, uint16_t *fromPort = nullptr)
    {
        return m_socket.receive(msg.bytes(), timeoutMs, fromHost, fromPort);
    }

    // Accept datagrams only from this address (and port, unless 0).
    void setPeer(uint32_t host, uint16_t port = 0) { m_socket.setPeer(host, port); }

    // Shuts the socket down so that a receiver blocked on it returns; the
    // descriptor is released by close().
    void wake() { m_socket.wake(); }

    bool isOpen() const { return m_socket.isOpen(); }
    // The port the socket is bound to (the system's choice for port 0).
    uint16_t localPort() const { return m_socket.boundPort(); }

private:
    Cpf_UdpSocket m_socket;
};
