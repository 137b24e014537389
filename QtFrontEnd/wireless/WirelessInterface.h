#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One network as a scan of the radio reports it.
struct WirelessScanRecord {
    QByteArray essid;
    bool hasKey = false; // the record carries encoding information
    unsigned keyFlags = 0; // wireless-extensions encoding flags
};

// What the WiFi manager asks of the wireless interface "wlan0" and the
// kernel. On the device this is the wireless-tools library; under a device
// root a stand-in answers from files below the root, so that a development
// machine never touches its own radio.
class WirelessInterface
{
public:
    // The wireless-extensions flag of a network that uses no encoding.
    static constexpr unsigned kEncodeDisabled = 0x8000;

    virtual ~WirelessInterface() = default;

    // The one used by the process: the stand-in when a device root is set.
    static WirelessInterface &instance();

    // Wireless-extensions version of the kernel; negative on failure.
    virtual int kernelVersion() = 0;
    // Scans "wlan0"; false (and no records) when the scan failed.
    virtual bool scan(QList<WirelessScanRecord> &records) = 0;
    // Whether the access-point and ESSID requests succeed; essid holds the
    // joined network's name (empty when none).
    virtual bool accessPointAndEssid(QByteArray &essid) = 0;
    // The link statistics printed as the wireless tools print them
    // ("Quality=x/y  Signal level=...").
    virtual bool statistics(QByteArray &printed) = 0;
    // The bit rate as the wireless tools print it ("54 Mb/s").
    virtual bool bitrate(QByteArray &printed) = 0;
    // The IPv4 address of "wlan0" in dotted form.
    virtual bool ipv4Address(QByteArray &address) = 0;
};

// The files through which the stand-in under a device root describes the
// radio (device paths). The simulator writes them; the interface only reads.
namespace WirelessStandIn {
// One network in range per line: SSID, "1" when encrypted else "0", the
// quality (0 to 100), the passphrase, "1" when hidden, and the PSK in hex
// digits (for the supplicant's stand-in), separated by tabs.
inline constexpr const char *kNetworks = "/var/lib/wireless-standin/networks";
// The link while the interface is joined or serves its own network: one line
// of SSID, quality and IPv4 address, separated by tabs. Missing when down.
inline constexpr const char *kLink = "/var/lib/wireless-standin/link";
} // namespace WirelessStandIn
