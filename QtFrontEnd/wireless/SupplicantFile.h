#pragma once

#include <QByteArray>
#include <QByteArrayList>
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

// wpa_supplicant's escaped form of bytes, P"..." (printable ASCII as it
// stands, a backslash or double quote after a backslash, any other byte as
// \xhh): text that holds any bytes exactly. fromEscaped() reads that form
// back, and is false for any other text.
QString escaped(const QByteArray &bytes);
bool fromEscaped(const QString &text, QByteArray *bytes);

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
    // The comment lines right above the block (no empty line between), which
    // speak of this network and go where its block goes.
    QByteArrayList notes;
};

// A line of a file outside its network blocks, or the place of a block.
struct Piece {
    bool block = false;
    QByteArray line; // without its line feed
};

// The networks of contents that the supplicant can use, in file order. Quoted
// values are read as the supplicant reads them, everything between the
// quotes. Left out: a network whose key the supplicant would not take (kept
// without it, it would be written back as an open network) and one whose
// name is longer than the 32 bytes of an SSID (the supplicant refuses a file
// holding it whole).
//
// With layout, also every line outside the blocks, in file order, with a
// piece where each block stood: the lines of the supplicant's own settings,
// comments and empty lines the unit keeps. The empty lines right after a
// block are the block's, and so are its notes; a block left out leaves its
// notes where they stood.
QList<Network> networks(const QByteArray &contents, QList<Piece> *layout = nullptr);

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

// A network as a file written whole holds it: its notes and its block (a
// block() or kept() text, which ends with its empty line). No block: the
// network is not written, its notes are.
struct Written {
    QByteArrayList notes;
    QByteArray block;
};

// A whole file from the layout of the file read (empty for none) and the
// networks in the order to write them: the layout's lines as they were, the
// blocks in the places of the blocks read, one after another; blocks beyond
// those places after the last of them (or at the end), places beyond the
// blocks left empty. The notes of a network not written go before the next
// block. The header's two lines are added when the layout lacks them.
QByteArray compose(const QList<Piece> &layout, const QList<Written> &networks);

} // namespace SupplicantFile
