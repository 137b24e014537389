#include "SupplicantFile.h"

#include <QByteArrayList>

#include <cctype>

namespace SupplicantFile {

namespace {

bool isHexKey(const QByteArray &text)
{
    if (text.size() != 64)
        return false;
    for (const char c : text)
        if (!std::isxdigit(uchar(c)))
            return false;
    return true;
}

bool isQuotablePassphrase(const QByteArray &text)
{
    if (text.size() < 8 || text.size() > 63)
        return false;
    for (const char c : text)
        if (uchar(c) < 0x20 || uchar(c) > 0x7e)
            return false;
    return true;
}

// Between double quotes only printable ASCII without a quote, and not when
// trimming would change it on reading; names read from a quoted line are
// 8-bit text, so anything else goes in hex (its UTF-8 bytes).
bool isQuotableSsid(const QByteArray &text)
{
    for (const char c : text)
        if (uchar(c) < 0x20 || uchar(c) > 0x7e || c == '"')
            return false;
    return trimQuotes(text) == text;
}

bool isHexForm(const QByteArray &value)
{
    if (value.isEmpty() || value.size() % 2 != 0)
        return false;
    for (const char c : value)
        if (!std::isxdigit(uchar(c)))
            return false;
    return true;
}

} // namespace

QByteArray trimQuotes(const QByteArray &input)
{
    qsizetype begin = 0;
    qsizetype end = input.size();
    auto trimmable = [](char c) { return c == '"' || c == ' ' || (c >= '\t' && c <= '\r'); };
    while (begin < end && trimmable(input.at(begin)))
        ++begin;
    while (end > begin && trimmable(input.at(end - 1)))
        --end;
    return input.mid(begin, end - begin);
}

bool isStorablePassphrase(const QByteArray &text)
{
    return isQuotablePassphrase(text) || isHexKey(text);
}

void read(const QByteArray &contents, QMap<QString, QString> &passphrases, QSet<QString> &hidden)
{
    QString ssid;
    QString psk;
    bool probe = false;
    auto store = [&] {
        passphrases[ssid] = psk;
        if (probe)
            hidden.insert(ssid);
    };
    // Whole lines, however long: a long line must not end the reading and
    // lose the networks after it at the next rewrite.
    const QByteArrayList lines = contents.split('\n');
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray key = line.left(equals);
        const QByteArray value = line.mid(equals + 1);
        const bool quoted = value.size() >= 2 && value.startsWith('"') && value.endsWith('"');
        if (key == "network") {
            if (!ssid.isEmpty())
                store();
            ssid.clear();
            psk.clear();
            probe = false;
        } else if (key == "ssid") {
            // Names in the file are 8-bit text, except the hex form, which
            // holds the bytes that were written (UTF-8).
            if (!quoted && isHexForm(value))
                ssid = QString::fromUtf8(QByteArray::fromHex(value));
            else
                ssid = QString::fromLatin1(trimQuotes(value));
        } else if (key == "psk") {
            const QByteArray passphrase = quoted ? value.mid(1, value.size() - 2) : trimQuotes(value);
            // Only what the supplicant itself takes is kept.
            psk = isStorablePassphrase(passphrase) ? QString::fromLatin1(passphrase) : QString();
        } else if (key == "scan_ssid" && trimQuotes(value) == "1") {
            probe = true;
        }
    }
    if (!ssid.isEmpty())
        store();
}

QByteArray header()
{
    return "ctrl_interface=/var/run/wpa_supplicant\nupdate_config=1\n\n";
}

QByteArray block(const QString &ssid, const QString &passphrase, bool probe, bool priority)
{
    QByteArray text = "network={\n";
    if (probe)
        text += "\tscan_ssid=1\n";
    const QByteArray name = ssid.toUtf8();
    if (isQuotableSsid(name))
        text += "\tssid=\"" + name + "\"\n";
    else
        text += "\tssid=" + name.toHex() + "\n";
    const QByteArray key = passphrase.toUtf8();
    if (isQuotablePassphrase(key))
        text += "\tpsk=\"" + key + "\"\n\tkey_mgmt=WPA-PSK\n";
    else if (isHexKey(key))
        text += "\tpsk=" + key + "\n\tkey_mgmt=WPA-PSK\n";
    else
        text += "\tkey_mgmt=NONE\n";
    text += "\tauth_alg=OPEN\n";
    if (priority)
        text += "\tpriority=1\n";
    text += "}\n\n";
    return text;
}

} // namespace SupplicantFile
