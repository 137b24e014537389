/*
 * Answers wireless queries for one fixed interface through the wireless-tools library, and the
 * IPv4 query through a plain ioctl. Every query that needs a socket opens its own and closes it
 * before returning, so the object holds no state and the calls need no order. Results go out
 * through the reference argument, and the return value tells whether they were obtained.
 */
#include "WirelessInterface.h"

#include "CpfLog.h"

#include <iwlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A writable array, because the library declares its interface name parameters as plain char
// pointers.
char kInterface[] = "wlan0";

// A wireless-tools socket, closed when it goes out of scope.
class IwSocket
{
public:
    IwSocket() : m_fd(iw_sockets_open())
    {
        if (m_fd < 0)
            std::perror("socket");
    }
    ~IwSocket()
    {
        if (m_fd >= 0)
            iw_sockets_close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    IwSocket(const IwSocket &) = delete;
    IwSocket &operator=(const IwSocket &) = delete;
    int fd() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// The wireless-tools library on the device's "wlan0".
class IwWirelessInterface : public WirelessInterface
{
public:
    int kernelVersion() override { return iw_get_kernel_we_version(); }

    bool scan(QList<WirelessScanRecord> &records) override
    {
        // Cleared first, so a failed scan leaves an empty list and not the records of an earlier
        // one. A scan that finds nothing returns true with the list empty.
        records.clear();
        const int version = kernelVersion();
        IwSocket socket;
        if (!socket.valid())
            return false;
        wireless_scan_head head{};
        if (iw_scan(socket.fd(), kInterface, version, &head) < 0)
            return false;
        // The library hands over a list it allocated; it is released here,
        // once its records are copied.
        for (wireless_scan *result = head.result; result;) {
            WirelessScanRecord record;
            // Without a usable name the record is still added, with its essid left unset. The
            // length is bounded because a name of full size need not end in a zero byte.
            if (result->b.has_essid && result->b.essid_on)
                record.essid = QByteArray(result->b.essid, int(qstrnlen(result->b.essid, IW_ESSID_MAX_SIZE)));
            record.hasKey = result->b.has_key;
            record.keyFlags = unsigned(result->b.key_flags);
            records << record;
            // The link must be read before the node that holds it is freed.
            wireless_scan *next = result->next;
            std::free(result);
            result = next;
        }
        return true;
    }

    bool accessPointAndEssid(QByteArray &essid) override
    {
        essid.clear();
        IwSocket socket;
        if (!socket.valid())
            return false;
        struct iwreq request {
        };
        // The address itself is not used; the query has to succeed before the name is asked for.
        if (iw_get_ext(socket.fd(), kInterface, SIOCGIWAP, &request) < 0)
            return false;
        char buffer[IW_ESSID_MAX_SIZE + 1] = {};
        // The request data is a union, so the address from the first query is wiped before the
        // name fields are set.
        std::memset(&request, 0, sizeof request);
        request.u.essid.pointer = buffer;
        request.u.essid.length = sizeof buffer;
        request.u.essid.flags = 0;
        if (iw_get_ext(socket.fd(), kInterface, SIOCGIWESSID, &request) < 0)
            return false;
        essid = QByteArray(buffer, int(qstrnlen(buffer, IW_ESSID_MAX_SIZE)));
        return true;
    }

    bool statistics(QByteArray &printed) override
    {
        IwSocket socket;
        if (!socket.valid())
            return false;
        iwrange range{};
        // A failed range query does not end the call. The range is zeroed again, so nothing partly
        // written reaches the calls below.
        if (iw_get_range_info(socket.fd(), kInterface, &range) < 0)
            std::memset(&range, 0, sizeof range);
        iwstats stats{};
        // On failure printed keeps what the caller had in it, as bitrate and ipv4Address also do
        // with their argument.
        if (iw_get_stats(socket.fd(), kInterface, &stats, &range, 1) < 0)
            return false;
        char buffer[256] = {};
        iw_print_stats(buffer, sizeof buffer, &stats.qual, &range, 1);
        printed = QByteArray(buffer);
        return true;
    }

    bool bitrate(QByteArray &printed) override
    {
        IwSocket socket;
        if (!socket.valid())
            return false;
        struct iwreq request {
        };
        if (iw_get_ext(socket.fd(), kInterface, SIOCGIWRATE, &request) < 0)
            return false;
        char buffer[32] = {};
        // The library turns the numeric rate into text with its unit.
        iw_print_bitrate(buffer, sizeof buffer, request.u.bitrate.value);
        printed = QByteArray(buffer);
        return true;
    }

    bool ipv4Address(QByteArray &address) override
    {
        // The datagram socket serves just as a handle for the ioctl; nothing is sent over it.
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0) {
            std::perror("socket");
            return false;
        }
        struct ifreq request {
        };
        request.ifr_addr.sa_family = AF_INET;
        // The request starts zeroed and one byte less than the field is copied, so the name stays
        // terminated.
        std::strncpy(request.ifr_name, kInterface, IFNAMSIZ - 1);
        // The result is stored so that the socket is closed on both outcomes.
        const bool ok = ::ioctl(fd, SIOCGIFADDR, &request) == 0;
        ::close(fd);
        if (!ok)
            return false;
        char text[32] = {};
        const auto *in = reinterpret_cast<const sockaddr_in *>(&request.ifr_addr);
        ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        address = QByteArray(text);
        return true;
    }
};

} // namespace

std::unique_ptr<WirelessInterface> makeIwWirelessInterface()
{
    return std::make_unique<IwWirelessInterface>();
}
