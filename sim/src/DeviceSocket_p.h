#pragma once

#include <QByteArray>

#include <cstddef>

namespace sim {

// A listening SOCK_SEQPACKET socket at path (an old one is replaced), the
// form in which the stand-ins serve device files under a device root; -1 when
// it cannot be made.
int listenOnDeviceSocket(const QByteArray &path);

// Sends one answer on a device socket: the fixed reply record, then the
// answer's bytes when there are any, as one packet.
void sendDeviceReply(int fd, const void *reply, size_t replySize, const QByteArray &answer);

} // namespace sim
