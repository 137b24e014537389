#pragma once

#include <QByteArray>
#include <cstdint>

// Sends bytes as one UDP datagram to 127.0.0.1:port from a socket bound to
// fromHost (any 127.x.y.z address works on Linux loopback), for tests that
// play a stranger or a broken peer. Returns false when it could not be sent.
bool sendRawDatagram(const QByteArray &bytes, uint16_t port, const char *fromHost = "127.0.0.1");
