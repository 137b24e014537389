/*
 * Runs the machine's WiFi tools and turns their printed output into values a test can compare.
 * supplicantReads finds wpa_supplicant, runs it on a configuration file and walks its debug lines
 * in order: a block's start line appends a network, and the lines after it fill that last entry.
 * networkNamed then searches the result. The expected keys come from two separate roads, pskOf by
 * calculation and typedPsk through wpa_passphrase.
 */
#include "SupplicantView.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QProcess>
#include <QStandardPaths>

QString sbinProgram(const QString &name)
{
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin"}) : found;
}

QByteArray runProgram(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A guard against a tool that hangs; both end on their own.
    if (!process.waitForFinished(60000))
        process.kill();
    // After a kill this waits for the process to end; one that has already finished returns at
    // once.
    process.waitForFinished();
    return process.readAll();
}

SupplicantView supplicantReads(const QString &hostFile)
{
    SupplicantView view;
    const QString program = sbinProgram(QStringLiteral("wpa_supplicant"));
    if (program.isEmpty()) {
        view.output = "wpa_supplicant not found (scripts/install-deps installs it)";
        view.refused = true;
        return view;
    }
    view.output = runProgram(program, {"-c", hostFile, "-D", "wired", "-i", "veltrin-none0", "-dd", "-K"});
    view.refused = view.output.contains("Failed to read or parse configuration")
        || view.output.contains("failed to parse network block");
    const QList<QByteArray> lines = view.output.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        if (line.startsWith("Line: ") && line.endsWith(" - start of a new network block")) {
            view.networks << SupplicantNetwork();
        } else if (view.networks.isEmpty()) {
            // Lines before the first block belong to no network, and last() below needs a
            // non-empty list.
            continue;
        } else if (view.networks.last().ssid.isEmpty() && line.startsWith("ssid - hexdump_ascii(len=")) {
            // Sixteen bytes a line below the title: five blanks, "%02x " each.
            QByteArray &ssid = view.networks.last().ssid;
            // The title's fixed part is 25 characters, so "ssid - hexdump_ascii(len=20):" gives
            // 20, read from two rows of 16 and 4 bytes. fromHex skips the blanks that separate or
            // pad them.
            const int length = line.mid(25).split(')').constFirst().toInt();
            for (qsizetype row = i + 1; row < lines.size() && ssid.size() < length; ++row)
                ssid += QByteArray::fromHex(lines.at(row).mid(5, 48));
        } else if (line.startsWith("key_mgmt: ")) {
            view.networks.last().keyMgmt = line.mid(10).trimmed();
        } else if (line.startsWith("PSK (from passphrase) - hexdump(len=32): ")
            || line.startsWith("PSK - hexdump(len=32): ")) {
            view.networks.last().psk = QByteArray::fromHex(line.mid(line.indexOf("): ") + 3));
        }
    }
    if (!view.networks.isEmpty()) {
        view.ssid = view.networks.constFirst().ssid;
        view.psk = view.networks.constFirst().psk;
    }
    return view;
}

SupplicantNetwork networkNamed(const SupplicantView &view, const QByteArray &ssid)
{
    for (const SupplicantNetwork &network : view.networks)
        if (network.ssid == ssid)
            return network;
    return {};
}

QByteArray pskOf(const QByteArray &ssid, const QByteArray &passphrase)
{
    // The SSID is the salt, so one passphrase gives different keys on different networks.
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha1, passphrase, ssid, 4096, 32);
}

QByteArray typedPsk(const QString &ssid, const QString &passphrase)
{
    if (passphrase.size() == 64)
        return QByteArray::fromHex(passphrase.toLatin1());
    const QByteArray printed = runProgram(sbinProgram(QStringLiteral("wpa_passphrase")), {ssid, passphrase});
    // The leading tab and "psk=" pass over the "#psk=" line, which holds the passphrase in clear.
    for (const QByteArray &line : printed.split('\n'))
        if (line.startsWith("\tpsk="))
            return QByteArray::fromHex(line.mid(5));
    return "<none: " + printed + ">";
}
