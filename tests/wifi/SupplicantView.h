#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What wpa_supplicant itself makes of a configuration file: per network the
// SSID bytes, the key management and the PSK, from its debug output (-dd,
// with keys shown: -K). Started on an interface that does not exist, it
// reads the file, fails to start the driver and exits.
struct SupplicantNetwork {
    QByteArray ssid;
    QByteArray psk;
    QByteArray keyMgmt; // "0x2" WPA-PSK, "0x4" NONE
};
struct SupplicantView {
    QList<SupplicantNetwork> networks;
    QByteArray ssid; // of the first network
    QByteArray psk;
    bool refused = false; // the supplicant did not take the file
    QByteArray output;
};

SupplicantView supplicantReads(const QString &hostFile);

// The network of these SSID bytes as the supplicant read it, or one with an
// empty SSID when it holds none.
SupplicantNetwork networkNamed(const SupplicantView &view, const QByteArray &ssid);

// The PSK of a passphrase for an SSID by the rule of 802.11i (what
// wpa_passphrase computes), for names and passphrases given as bytes.
QByteArray pskOf(const QByteArray &ssid, const QByteArray &passphrase);

// The PSK by wpa_supplicant's own rule for a typed passphrase
// (wpa_passphrase), or the key itself when it is 64 hex digits.
QByteArray typedPsk(const QString &ssid, const QString &passphrase);

// A program of this machine, also where only root's path has it.
QString sbinProgram(const QString &name);
// Its output (standard output and error together).
QByteArray runProgram(const QString &program, const QStringList &arguments);
