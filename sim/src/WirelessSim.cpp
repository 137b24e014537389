#include "WirelessSim.h"

#include "StubTool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace sim {

namespace {
// Shared with the front end's wireless layer (device paths).
const char kNetworks[] = "/var/lib/wireless-standin/networks";
const char kLink[] = "/var/lib/wireless-standin/link";

QByteArray quote(const QString &text)
{
    QByteArray quoted = QFile::encodeName(text);
    quoted.replace('\'', "'\\''");
    return '\'' + quoted + '\'';
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}
} // namespace

const char *const WirelessSim::kHostapdExample = "interface=wlan0\n"
                                                 "driver=nl80211\n"
                                                 "hw_mode=g\n"
                                                 "channel=6\n"
                                                 "wpa_key_mgmt=WPA-PSK\n"
                                                 "wpa_pairwise=TKIP CCMP\n";

const char *const WirelessSim::kSmbConf = "[global]\n"
                                          "   workgroup = WORKGROUP\n"
                                          " \tnetbios name\t =  veltrin\n"
                                          "   security = user\n"
                                          "\n"
                                          "[data]\n"
                                          "   path = /home/root/veltrin_data\n"
                                          "   valid users = zol\n";

WirelessSim::WirelessSim(const QString &root) : m_root(root)
{
}

bool WirelessSim::install() const
{
    const QByteArray root = quote(m_root);
    const QByteArray state = "state=" + root + "/var/lib/wireless-standin\nmkdir -p \"$state\"\n";
    const QByteArray rmmod = state + "rm -f \"$state/link\"\n";
    const QByteArray supplicant = "root=" + root + "\n" + state
        + "rm -f \"$state/link\"\n"
          "[ \"$1\" = restart ] || [ \"$1\" = start ] || exit 0\n"
          "conf=\"$root/tmp/wpa_supplicant.primary.conf\"\n"
          "[ -f \"$conf\" ] && [ -f \"$state/networks\" ] || exit 0\n"
          "ssid=$(sed -n 's/^[[:space:]]*ssid=\"\\(.*\\)\"$/\\1/p' \"$conf\" | head -n 1)\n"
          "psk=$(sed -n 's/^[[:space:]]*psk=\"\\(.*\\)\"$/\\1/p' \"$conf\" | head -n 1)\n"
          "[ -n \"$psk\" ] || psk=$(sed -n 's/^[[:space:]]*psk=\\([0-9A-Fa-f]\\{64\\}\\)$/\\1/p' \"$conf\" | head -n 1)\n"
          "probe=$(grep -c '^[[:space:]]*scan_ssid=1$' \"$conf\")\n"
          "tab=$(printf '\\t')\n"
          "while IFS=\"$tab\" read -r name enc quality pass hidden; do\n"
          "  [ \"$name\" = \"$ssid\" ] || continue\n"
          "  [ \"$hidden\" = 1 ] && [ \"$probe\" = 0 ] && break\n"
          "  if [ \"$enc\" = 0 ] || [ \"$pass\" = \"$psk\" ]; then\n"
          "    printf '%s\\t%s\\t%s\\n' \"$name\" \"$quality\" " + quote(clientAddress()) + " > \"$state/link\"\n"
          "  fi\n"
          "  break\n"
          "done < \"$state/networks\"\n";
    const QByteArray hostapd = "root=" + root + "\n" + state
        + "for conf in \"$@\"; do :; done\n"
          "conf=\"$root$conf\"\n"
          "ssid=$(sed -n 's/^ssid=//p' \"$conf\" | tail -n 1)\n"
          "ip=$(sed -n 's/^own_ip_addr=//p' \"$conf\" | tail -n 1)\n"
          "printf '%s\\t100\\t%s\\n' \"$ssid\" \"$ip\" > \"$state/link\"\n";
    return StubTool::install(m_root, QStringLiteral("/sbin/insmod"))
        && StubTool::installScript(m_root, QStringLiteral("/sbin/rmmod"), rmmod)
        && StubTool::install(m_root, QStringLiteral("/sbin/ifconfig"))
        && StubTool::install(m_root, QStringLiteral("/usr/bin/killall"))
        && StubTool::installScript(m_root, QStringLiteral("/usr/local/etc/wpa_supplicant"), supplicant)
        && StubTool::installScript(m_root, QStringLiteral("/usr/sbin/hostapd"), hostapd)
        && StubTool::install(m_root, QStringLiteral("/usr/sbin/udhcpd"))
        && StubTool::installScript(m_root, QStringLiteral("/usr/bin/smbpasswd"), {}, {}, 0, true)
        && StubTool::install(m_root, QStringLiteral("/etc/init.d/smb.sh"))
        && writeFile(m_root + QStringLiteral("/etc/hostapd.conf.example"), kHostapdExample)
        && writeFile(m_root + QStringLiteral("/etc/smb.conf"), kSmbConf)
        && QDir().mkpath(m_root + QStringLiteral("/var/lib/wireless-standin"))
        && QDir().mkpath(m_root + QStringLiteral("/tmp"));
}

bool WirelessSim::addNetwork(
    const QString &ssid, bool encrypted, int quality, const QString &passphrase, bool hidden) const
{
    const QString path = m_root + QLatin1String(kNetworks);
    QByteArray table;
    QFile old(path);
    if (old.open(QIODevice::ReadOnly))
        table = old.readAll();
    table += ssid.toUtf8() + '\t' + (encrypted ? "1" : "0") + '\t' + QByteArray::number(quality) + '\t'
        + passphrase.toUtf8() + '\t' + (hidden ? "1" : "0") + '\n';
    return writeFile(path, table);
}

QList<QByteArray> WirelessSim::link() const
{
    QFile file(m_root + QLatin1String(kLink));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().trimmed().split('\t');
}

} // namespace sim
