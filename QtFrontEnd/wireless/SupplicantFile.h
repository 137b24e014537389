#pragma once

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>

// The WPA supplicant's configuration file as the WiFi manager reads and
// writes it: per SSID a passphrase (empty for an open network) and whether
// the network must be probed by name.
namespace SupplicantFile {

// Removes white space and double quotes at both ends.
QByteArray trimQuotes(const QByteArray &text);

// A passphrase the file carries exactly as typed: 8 to 63 printable ASCII
// characters without a "#" after an odd number of double quotes (the
// supplicant would cut it there), or a key of 64 hex digits.
bool isStorablePassphrase(const QByteArray &text);

// Reads the networks of contents into passphrases and hidden (entries
// already there stay unless the file names them again). Quoted values are
// read as the supplicant reads them, everything between the quotes; a
// network whose key is not storable is left out.
void read(const QByteArray &contents, QMap<QString, QString> &passphrases, QSet<QString> &hidden);

// The two lines and the empty line that open every file.
QByteArray header();

// One network's block. An SSID that cannot stand between double quotes is
// written in hex; a passphrase is written quoted (8 to 63 printable
// characters), bare (64 hex digits) or, when empty, not at all (then
// "key_mgmt=NONE"). A passphrase that is not storable gives no block.
QByteArray block(const QString &ssid, const QString &passphrase, bool hidden, bool priority);

} // namespace SupplicantFile
