#pragma once

#include <QByteArray>

namespace sim {

// A listening SOCK_SEQPACKET socket at path (an old one is replaced), the
// form in which the stand-ins serve device files under a device root; -1 when
// it cannot be made.
int listenOnDeviceSocket(const QByteArray &path);

} // namespace sim
