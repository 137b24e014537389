#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace sim {

// The radio of the unit under a device root: networks in range, and the
// recording stubs of the wireless tools, the supplicant script, hostapd,
// udhcpd and the file-sharing tools. The front end's wireless layer reads
// the networks and the link from files under the root; the stubs change the
// link as the real programs would:
// - "/usr/local/etc/wpa_supplicant restart" joins the network of
//   "/tmp/wpa_supplicant.primary.conf" as wpa_supplicant reads it (the name
//   between quotes or in hex digits, the key as a passphrase between quotes
//   or a PSK of 64 hex digits) when it is in range, its key is right (or it
//   is open) and, for a hidden one, "scan_ssid=1" is set;
//   "stop" and "rmmod" drop the link;
// - "/usr/sbin/hostapd" serves the SSID and address of the file it is given.
// Nothing here touches the machine's own network.
class WirelessSim
{
public:
    explicit WirelessSim(const QString &root);

    // Lays out the stubs and the fixtures "/etc/hostapd.conf.example" and
    // "/etc/smb.conf".
    bool install() const;
    // A network in range; a hidden one does not show in scans. The
    // passphrase is one of 8 to 63 bytes or a PSK of 64 hex digits.
    bool addNetwork(
        const QString &ssid, bool encrypted, int quality, const QString &passphrase, bool hidden = false) const;
    // The same for a name and passphrase given as bytes (a name that is not
    // UTF-8).
    bool addNetwork(
        const QByteArray &ssid, bool encrypted, int quality, const QByteArray &passphrase, bool hidden = false) const;
    // The address the supplicant's network hands out.
    static QString clientAddress() { return QStringLiteral("192.168.1.57"); }
    // The current link: SSID, quality, address; empty when down.
    QList<QByteArray> link() const;

    static const char *const kHostapdExample;
    static const char *const kSmbConf;

private:
    QString m_root;
};

} // namespace sim
