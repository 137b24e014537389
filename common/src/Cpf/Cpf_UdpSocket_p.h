/*
 * A fixed-size datagram socket whose changing state lives in atomics, because one thread may wait
 * in receive() while another calls wake(), close() or setPeer().
 */
#pragma once

#include "Cpf_Status.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

// The UDP socket under every Cpf_IpcMbox instance; the template only adds the
// datagram size and type.
class Cpf_UdpSocket
{
public:
    Cpf_UdpSocket(uint16_t localPort, uint32_t bindHost, std::size_t datagramSize);
    ~Cpf_UdpSocket();

    Cpf_Status open();
    Cpf_Status close();
    void wake();
    Cpf_Status send(const void *datagram, uint32_t host, uint16_t port);
    Cpf_Status receive(void *datagram, uint32_t timeoutMs, uint32_t *fromHost, uint16_t *fromPort);

    void setPeer(uint32_t host, uint16_t port);
    bool isOpen() const { return m_open.load(); }
    uint16_t boundPort() const;

private:
    bool acceptSender(uint32_t host, uint16_t port) const;

    const uint16_t m_localPort;
    const uint32_t m_bindHost;
    const std::size_t m_size;
    std::atomic<bool> m_open{false};
    // Set by wake() and close(), cleared by open(); receive() ends on it even while m_open is
    // still true.
    std::atomic<bool> m_shutDown{false};
    std::atomic<int> m_fd{-1};
    std::atomic<uint32_t> m_peerHost{0};
    std::atomic<uint16_t> m_peerPort{0};
};
