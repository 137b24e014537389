#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

// The WPA supplicant's configuration file as the WiFi manager reads and
// writes it: per SSID a passphrase (empty for an open network) and whether
// the network must be probed by name.
namespace SupplicantFile {

// An SSID is bytes, and so is a passphrase read from the file. As text they
// are read as UTF-8; a byte that is not part of valid UTF-8 becomes one of
// the code points U+DC80 to U+DCFF, which valid UTF-8 never yields, so that
// bytes() gives back exactly the bytes read.
QString text(const QByteArray &bytes);
QByteArray bytes(const QString &text);

// Removes white space and double quotes at both ends.
QByteArray trimQuotes(const QByteArray &text);

// A passphrase the unit takes as typed and the file carries exactly: 8 to 63
// printable ASCII characters without a "#" after an odd number of double
// quotes (the supplicant would cut it there), or a key of 64 hex digits.
bool isStorablePassphrase(const QByteArray &text);

// One network of a file as the reader keeps it.
struct Network {
    QString ssid;
    QString passphrase;
    bool hidden = false;
    // "key_mgmt=NONE" without a WEP key: the network is joined without any key.
    bool open = false;
    // The block as the file holds it, from its "network={" line to its "}"
    // line; empty when the block has no end.
    QByteArray block;
};

// The networks of contents that the supplicant can use, in file order. Quoted
// values are read as the supplicant reads them, everything between the
// quotes. Left out: a network whose key the supplicant would not take (kept
// without it, it would be written back as an open network) and one whose
// name is longer than the 32 bytes of an SSID (the supplicant refuses a file
// holding it whole).
QList<Network> networks(const QByteArray &contents);

// Reads the networks of contents into passphrases and hidden (entries
// already there stay unless the file names them again).
void read(const QByteArray &contents, QMap<QString, QString> &passphrases, QSet<QString> &hidden);

// The two lines and the empty line that open every file.
QByteArray header();

// One network's block. An SSID that is not printable ASCII without a double
// quote is written in hex; a passphrase is written quoted (8 to 63
// characters the supplicant takes between quotes), bare (64 hex digits) or,
// when empty, not at all (then "key_mgmt=NONE"). A passphrase the file
// cannot carry, or a name of no SSID (empty, or longer than 32 bytes), gives
// no block.
QByteArray block(const QString &ssid, const QString &passphrase, bool hidden, bool priority);

// A block as the file held it (Network::block), with only "scan_ssid=1" and
// "priority=1" set as block() sets them: every other line stays as it was.
QByteArray kept(const QByteArray &asRead, bool hidden, bool priority);

} // namespace SupplicantFile
