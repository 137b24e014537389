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

// What psk="..." carries as it stands: 8 to 63 printable ASCII characters,
// blanks, quotes and backslashes included (the supplicant takes everything
// between the first and the last quote of the value). Except a "#" after an
// odd number of quotes: the supplicant pairs the quotes of a line from its
// first one and takes a "#" outside a pair for the start of a comment, which
// would cut the passphrase there.
bool isQuotablePassphrase(const QByteArray &text)
{
    if (text.size() < 8 || text.size() > 63)
        return false;
    bool insidePair = false;
    for (const char c : text) {
        if (uchar(c) < 0x20 || uchar(c) > 0x7e)
            return false;
        if (c == '"')
            insidePair = !insidePair;
        else if (c == '#' && insidePair)
            return false;
    }
    return true;
}

// Between double quotes only printable ASCII without a quote; names read
// from a quoted line are 8-bit text, so anything else goes in hex (its UTF-8
// bytes). Blanks at either end stay inside the quotes.
bool isQuotableSsid(const QByteArray &text)
{
    for (const char c : text)
        if (uchar(c) < 0x20 || uchar(c) > 0x7e || c == '"')
            return false;
    return true;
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
    // A network whose key the supplicant would not take is left out: kept
    // without it, it would be written back as an open network.
    bool unusableKey = false;
    auto store = [&] {
        if (unusableKey)
            return;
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
            unusableKey = false;
        } else if (key == "ssid") {
            // Names in the file are 8-bit text, except the hex form, which
            // holds the bytes that were written (UTF-8). Between quotes the
            // name is what the supplicant reads: everything inside them,
            // blanks at either end included.
            if (quoted)
                ssid = QString::fromLatin1(value.mid(1, value.size() - 2));
            else if (isHexForm(value))
                ssid = QString::fromUtf8(QByteArray::fromHex(value));
            else
                ssid = QString::fromLatin1(trimQuotes(value));
        } else if (key == "psk") {
            // Only what the supplicant itself takes is kept: a passphrase
            // between quotes, or a bare key of 64 hex digits.
            const QByteArray passphrase = quoted ? value.mid(1, value.size() - 2) : value;
            unusableKey = quoted ? !isQuotablePassphrase(passphrase) : !isHexKey(passphrase);
            psk = unusableKey ? QString() : QString::fromLatin1(passphrase);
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
    else if (key.isEmpty())
        text += "\tkey_mgmt=NONE\n";
    else
        return {}; // never an open network in place of a key the file cannot carry
    text += "\tauth_alg=OPEN\n";
    if (priority)
        text += "\tpriority=1\n";
    text += "}\n\n";
    return text;
}

} // namespace SupplicantFile
