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

// What psk="..." carries as it stands: 8 to 63 bytes, blanks, quotes and
// backslashes included (the supplicant takes everything between the first
// and the last quote of the value), no control character. Typed passphrases
// are printable ASCII; the supplicant also takes other bytes, which a file
// may hold. Except a "#" after an odd number of quotes: the supplicant pairs
// the quotes of a line from its first one and takes a "#" outside a pair for
// the start of a comment, which would cut the passphrase there.
bool isQuotablePassphrase(const QByteArray &text, bool asciiOnly)
{
    if (text.size() < 8 || text.size() > 63)
        return false;
    bool insidePair = false;
    for (const char c : text) {
        if (uchar(c) < 0x20 || uchar(c) == 0x7f || (asciiOnly && uchar(c) > 0x7e))
            return false;
        if (c == '"')
            insidePair = !insidePair;
        else if (c == '#' && insidePair)
            return false;
    }
    return true;
}

// Between double quotes only printable ASCII without a quote; anything else
// goes in hex, as the supplicant itself writes it. Blanks at either end stay
// inside the quotes.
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

// The value of a hex digit, -1 for any other character.
int hexValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The longest SSID the supplicant (and 802.11) takes.
constexpr qsizetype kSsidMax = 32;

// The key of a line ("ssid" of "\tssid=..."), empty for a line without one.
QByteArray keyOf(const QByteArray &raw)
{
    const QByteArray line = raw.trimmed();
    const qsizetype equals = line.indexOf('=');
    return equals > 0 ? line.left(equals) : QByteArray();
}

} // namespace

QString text(const QByteArray &bytes)
{
    QString result;
    result.reserve(bytes.size());
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const uchar lead = data[i];
        int length = 0;
        char32_t code = 0;
        char32_t lowest = 0;
        if (lead < 0x80) {
            result += QChar(char16_t(lead));
            ++i;
            continue;
        }
        if ((lead & 0xe0) == 0xc0) {
            length = 2;
            code = lead & 0x1f;
            lowest = 0x80;
        } else if ((lead & 0xf0) == 0xe0) {
            length = 3;
            code = lead & 0x0f;
            lowest = 0x800;
        } else if ((lead & 0xf8) == 0xf0) {
            length = 4;
            code = lead & 0x07;
            lowest = 0x10000;
        }
        bool valid = length > 0 && i + length <= size;
        for (int k = 1; valid && k < length; ++k) {
            valid = (data[i + k] & 0xc0) == 0x80;
            code = (code << 6) | (data[i + k] & 0x3f);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not
        // UTF-8: their bytes are kept one by one.
        valid = valid && code >= lowest && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
        if (!valid) {
            result += QChar(char16_t(0xdc00 + lead));
            ++i;
        } else if (QChar::requiresSurrogates(code)) {
            result += QChar(QChar::highSurrogate(code));
            result += QChar(QChar::lowSurrogate(code));
            i += length;
        } else {
            result += QChar(char16_t(code));
            i += length;
        }
    }
    return result;
}

QByteArray bytes(const QString &value)
{
    QByteArray result;
    result.reserve(value.size());
    const qsizetype size = value.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = value.at(i).unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(value.at(i + 1).unicode())) {
            result += QString(value.constData() + i, 2).toUtf8();
            ++i;
        } else if (unit >= 0xdc80 && unit <= 0xdcff) {
            result += char(unit - 0xdc00); // a byte that was not UTF-8
        } else {
            result += QString(QChar(unit)).toUtf8();
        }
    }
    return result;
}

QString escaped(const QByteArray &bytes)
{
    QString result = QStringLiteral("P\"");
    for (const char c : bytes) {
        if (c == '\\' || c == '"')
            result += QLatin1Char('\\');
        if (uchar(c) >= 0x20 && uchar(c) <= 0x7e)
            result += QLatin1Char(c);
        else
            result += QStringLiteral("\\x%1").arg(uint(uchar(c)), 2, 16, QLatin1Char('0'));
    }
    return result + QLatin1Char('"');
}

bool fromEscaped(const QString &text, QByteArray *bytes)
{
    if (text.size() < 3 || !text.startsWith(QLatin1String("P\"")) || !text.endsWith(QLatin1Char('"')))
        return false;
    const QStringView body = QStringView(text).mid(2, text.size() - 3);
    QByteArray result;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char16_t c = body.at(i).unicode();
        if (c < 0x20 || c > 0x7e || c == '"')
            return false;
        if (c != '\\') {
            result += char(c);
            continue;
        }
        const char16_t next = i + 1 < body.size() ? body.at(i + 1).unicode() : 0;
        if (next == '\\' || next == '"') {
            result += char(next);
            i += 1;
            continue;
        }
        const int high = i + 2 < body.size() ? hexValue(body.at(i + 2).unicode()) : -1;
        const int low = i + 3 < body.size() ? hexValue(body.at(i + 3).unicode()) : -1;
        if (next != 'x' || high < 0 || low < 0)
            return false;
        result += char(high * 16 + low);
        i += 3;
    }
    if (bytes)
        *bytes = result;
    return true;
}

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
    return isQuotablePassphrase(text, true) || isHexKey(text);
}

QList<Network> networks(const QByteArray &contents, QList<Piece> *layout)
{
    QList<Network> found;
    QList<Piece> pieces;
    Network current;
    bool inside = false;
    bool ended = false;
    QByteArrayList blockLines;
    // A network whose key the supplicant would not take is left out: kept
    // without it, it would be written back as an open network. So is a name
    // no SSID can have.
    bool unusable = false;
    QByteArray ssidBytes;
    QByteArray keyManagement;
    bool wepKey = false;
    // Where the current block stands among the pieces, and how many comment
    // lines end the pieces (the notes of a block starting next).
    qsizetype place = -1;
    qsizetype comments = 0;
    // Only empty lines since the end of the last block.
    bool afterBlock = false;
    auto store = [&] {
        if (!inside)
            return;
        if (ssidBytes.isEmpty() || ssidBytes.size() > kSsidMax || unusable) {
            for (qsizetype i = 0; i < current.notes.size(); ++i)
                pieces.insert(place + i, Piece{false, current.notes.at(i)});
            return;
        }
        current.ssid = text(ssidBytes);
        current.open = keyManagement.simplified() == "NONE" && !wepKey;
        current.block = ended ? blockLines.join('\n') + '\n' : QByteArray();
        found << current;
    };
    // Whole lines, however long: a long line must not end the reading and
    // lose the networks after it at the next rewrite.
    QByteArrayList lines = contents.split('\n');
    if (contents.endsWith('\n'))
        lines.removeLast(); // after the last line feed
    for (const QByteArray &raw : std::as_const(lines)) {
        const QByteArray line = raw.trimmed();
        const QByteArray key = keyOf(raw);
        if (key == "network") {
            store();
            current = Network();
            for (qsizetype i = pieces.size() - comments; i < pieces.size(); ++i)
                current.notes << pieces.at(i).line;
            pieces.resize(pieces.size() - comments);
            comments = 0;
            afterBlock = false;
            place = pieces.size();
            pieces << Piece{true, {}};
            inside = true;
            ended = false;
            blockLines = {raw};
            unusable = false;
            ssidBytes.clear();
            keyManagement.clear();
            wepKey = false;
            continue;
        }
        // Only the lines of a block describe its network; the supplicant
        // takes those outside for settings of its own.
        if (!inside || ended) {
            if (line.isEmpty() && afterBlock)
                continue;
            afterBlock = false;
            comments = line.startsWith('#') ? comments + 1 : 0;
            pieces << Piece{false, raw};
            continue;
        }
        blockLines << raw;
        if (line.startsWith('}')) {
            ended = true;
            afterBlock = true;
            continue;
        }
        const QByteArray value = line.mid(key.size() + 1);
        const bool quoted = value.size() >= 2 && value.startsWith('"') && value.endsWith('"');
        if (key == "ssid") {
            // Between quotes the name is what the supplicant reads: the
            // bytes inside them, blanks at either end included; the hex form
            // holds the bytes themselves.
            if (quoted)
                ssidBytes = value.mid(1, value.size() - 2);
            else if (isHexForm(value))
                ssidBytes = QByteArray::fromHex(value);
            else
                ssidBytes = trimQuotes(value);
        } else if (key == "psk") {
            // Only what the supplicant itself takes is kept: a passphrase
            // between quotes, or a bare key of 64 hex digits.
            const QByteArray passphrase = quoted ? value.mid(1, value.size() - 2) : value;
            unusable = quoted ? !isQuotablePassphrase(passphrase, false) : !isHexKey(passphrase);
            current.passphrase = unusable ? QString() : text(passphrase);
        } else if (key == "scan_ssid" && trimQuotes(value) == "1") {
            current.hidden = true;
        } else if (key == "key_mgmt") {
            keyManagement = value;
        } else if (key.startsWith("wep_key") && key.size() == 8) {
            wepKey = true;
        }
    }
    store();
    if (layout)
        *layout = pieces;
    return found;
}

void read(const QByteArray &contents, QMap<QString, QString> &passphrases, QSet<QString> &hidden)
{
    for (const Network &network : networks(contents)) {
        passphrases[network.ssid] = network.passphrase;
        if (network.hidden)
            hidden.insert(network.ssid);
    }
}

QByteArray header()
{
    return "ctrl_interface=/var/run/wpa_supplicant\nupdate_config=1\n\n";
}

QByteArray block(const QString &ssid, const QString &passphrase, bool probe, bool priority)
{
    const QByteArray name = bytes(ssid);
    if (name.isEmpty() || name.size() > kSsidMax)
        return {}; // the supplicant would refuse the whole file
    QByteArray text = "network={\n";
    if (probe)
        text += "\tscan_ssid=1\n";
    if (isQuotableSsid(name))
        text += "\tssid=\"" + name + "\"\n";
    else
        text += "\tssid=" + name.toHex() + "\n";
    const QByteArray key = bytes(passphrase);
    if (isQuotablePassphrase(key, false))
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

QByteArray kept(const QByteArray &asRead, bool probe, bool priority)
{
    QByteArrayList lines = asRead.split('\n');
    if (lines.size() < 3 || !lines.constLast().isEmpty())
        return {};
    lines.removeLast(); // after the last line feed
    // The supplicant takes the last of several lines of one key.
    QByteArray probeValue;
    for (const QByteArray &line : std::as_const(lines))
        if (keyOf(line) == "scan_ssid")
            probeValue = trimQuotes(line.trimmed().mid(10));
    const bool setProbe = probe && probeValue != "1";
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QByteArray key = keyOf(lines.at(i));
        if (key == "priority" || (setProbe && key == "scan_ssid"))
            lines.removeAt(i);
    }
    if (setProbe)
        lines.insert(1, "\tscan_ssid=1");
    if (priority)
        lines.insert(lines.size() - 1, "\tpriority=1");
    return lines.join('\n') + "\n\n";
}

QByteArray compose(const QList<Piece> &layout, const QList<Written> &networks)
{
    // The notes of a network not written go with the next one written.
    QList<Written> blocks;
    QByteArrayList carried;
    for (const Written &network : networks) {
        carried += network.notes;
        if (network.block.isEmpty())
            continue;
        blocks << Written{carried, network.block};
        carried.clear();
    }
    if (!carried.isEmpty())
        blocks << Written{carried, {}};

    bool hasControl = false;
    bool hasUpdate = false;
    qsizetype lastPlace = -1;
    for (qsizetype i = 0; i < layout.size(); ++i) {
        const QByteArray key = layout.at(i).block ? QByteArray() : keyOf(layout.at(i).line);
        hasControl = hasControl || key == "ctrl_interface";
        hasUpdate = hasUpdate || key == "update_config";
        if (layout.at(i).block)
            lastPlace = i;
    }
    const QByteArray control = "ctrl_interface=/var/run/wpa_supplicant\n";
    const QByteArray update = "update_config=1\n";
    QByteArray text;
    if (!hasControl && !hasUpdate) {
        text = control + update;
        if (layout.isEmpty() || layout.constFirst().block || !layout.constFirst().line.trimmed().isEmpty())
            text += '\n';
    } else if (!hasControl) {
        text = control;
    }
    bool updateMissing = hasControl && !hasUpdate;
    qsizetype next = 0;
    auto put = [&] {
        const Written &network = blocks.at(next++);
        for (const QByteArray &note : network.notes)
            text += note + '\n';
        text += network.block;
    };
    for (qsizetype i = 0; i < layout.size(); ++i) {
        const Piece &piece = layout.at(i);
        if (!piece.block) {
            text += piece.line + '\n';
            if (updateMissing && keyOf(piece.line) == "ctrl_interface") {
                text += update;
                updateMissing = false;
            }
            continue;
        }
        if (next < blocks.size())
            put();
        while (i == lastPlace && next < blocks.size())
            put();
    }
    while (next < blocks.size())
        put();
    return text;
}

} // namespace SupplicantFile
