#include "WirelessSim.h"

#include "StubTool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QSaveFile>

#include <cctype>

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

bool isHexKey(const QByteArray &text)
{
    if (text.size() != 64)
        return false;
    for (const char c : text)
        if (!std::isxdigit(uchar(c)))
            return false;
    return true;
}

// PBKDF2 with HMAC-SHA1 (RFC 8018), by which 802.11 makes the PSK of a
// passphrase.
QByteArray pbkdf2Sha1(const QByteArray &password, const QByteArray &salt, int iterations, int length)
{
    QByteArray key;
    QMessageAuthenticationCode mac(QCryptographicHash::Sha1, password);
    for (quint32 block = 1; key.size() < length; ++block) {
        const char index[4] = {char(block >> 24), char(block >> 16), char(block >> 8), char(block)};
        mac.reset();
        mac.addData(salt);
        mac.addData(index, 4);
        QByteArray u = mac.result();
        QByteArray sum = u;
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (qsizetype k = 0; k < sum.size(); ++k)
                sum[k] = char(sum.at(k) ^ u.at(k));
        }
        key += sum;
    }
    return key.left(length);
}

// The access point's PSK in lower-case hex digits: the key itself when its
// passphrase is one of 64 hex digits, else derived from the passphrase and
// the SSID as wpa_passphrase does; empty when the passphrase is neither.
QByteArray pskHex(const QByteArray &ssid, const QByteArray &passphrase)
{
    if (isHexKey(passphrase))
        return passphrase.toLower();
    if (passphrase.size() < 8 || passphrase.size() > 63)
        return {};
    return pbkdf2Sha1(passphrase, ssid, 4096, 32).toHex();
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
    // The first network of the primary file as wpa_supplicant reads it: the
    // name between the first and the last double quote, or in hex digits;
    // the key as a passphrase of 8 to 63 bytes between quotes, or as the
    // PSK itself in 64 hex digits. Names are compared by their bytes, in
    // hex; a key in hex against the table's PSK.
    const QByteArray supplicant = "root=" + root + "\n" + state
        + "rm -f \"$state/link\"\n"
          "[ \"$1\" = restart ] || [ \"$1\" = start ] || exit 0\n"
          "conf=\"$root/tmp/wpa_supplicant.primary.conf\"\n"
          "[ -f \"$conf\" ] && [ -f \"$state/networks\" ] || exit 0\n"
          "hex() { od -An -v -tx1 | tr -d ' \\n'; }\n"
          "value() { sed -n \"s/^[[:space:]]*$1=\\(.*[^[:space:]]\\)[[:space:]]*\\$/\\1/p\" \"$conf\" | head -n 1; }\n"
          "unquote() { printf '%s' \"$1\" | sed 's/^\"//; s/\"$//'; }\n"
          "ishex() { case \"$1\" in ''|*[!0-9A-Fa-f]*) return 1 ;; esac; }\n"
          "ssid=$(value ssid)\n"
          "case \"$ssid\" in\n"
          "  \\\"*\\\") ssid=$(unquote \"$ssid\" | hex) ;;\n"
          "  *) ishex \"$ssid\" && [ $((${#ssid} % 2)) = 0 ] || exit 0\n"
          "     ssid=$(printf '%s' \"$ssid\" | tr A-F a-f) ;;\n"
          "esac\n"
          "psk=$(value psk)\n"
          "pass=\n"
          "key=\n"
          "case \"$psk\" in\n"
          "  \\\"*\\\") pass=$(unquote \"$psk\")\n"
          "     [ ${#pass} -ge 8 ] && [ ${#pass} -le 63 ] || pass= ;;\n"
          "  *) ishex \"$psk\" && [ ${#psk} = 64 ] && key=$(printf '%s' \"$psk\" | tr A-F a-f) ;;\n"
          "esac\n"
          "probe=$(grep -c '^[[:space:]]*scan_ssid=1[[:space:]]*$' \"$conf\")\n"
          // One awk over the table, not a process per field: the restart
          // stays quick on a loaded machine, well inside the front end's
          // guard on the script. The values go through the environment,
          // which awk takes as it is, and compare as strings.
          "SSID=\"$ssid\" PASS=\"$pass\" KEY=\"$key\" PROBE=\"$probe\" LINK=\"$state/link\" ADDR="
        + quote(clientAddress())
        + " awk -F '\t' '\n"
          "  ($7 \"\") == ENVIRON[\"SSID\"] {\n"
          "    if ($5 == \"1\" && ENVIRON[\"PROBE\"] == \"0\") exit\n"
          "    if ($2 == \"0\" || (ENVIRON[\"PASS\"] != \"\" && ($4 \"\") == ENVIRON[\"PASS\"]) ||\n"
          "        (ENVIRON[\"KEY\"] != \"\" && ($6 \"\") == ENVIRON[\"KEY\"]))\n"
          "      printf \"%s\\t%s\\t%s\\n\", $1, $3, ENVIRON[\"ADDR\"] > ENVIRON[\"LINK\"]\n"
          "    exit\n"
          "  }' \"$state/networks\"\n";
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
    return addNetwork(ssid.toUtf8(), encrypted, quality, passphrase.toUtf8(), hidden);
}

bool WirelessSim::addNetwork(
    const QByteArray &ssid, bool encrypted, int quality, const QByteArray &passphrase, bool hidden) const
{
    const QString path = m_root + QLatin1String(kNetworks);
    QByteArray table;
    QFile old(path);
    if (old.open(QIODevice::ReadOnly))
        table = old.readAll();
    table += ssid + '\t' + (encrypted ? "1" : "0") + '\t' + QByteArray::number(quality) + '\t' + passphrase + '\t'
        + (hidden ? "1" : "0") + '\t' + (encrypted ? pskHex(ssid, passphrase) : QByteArray()) + '\t' + ssid.toHex()
        + '\n';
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
