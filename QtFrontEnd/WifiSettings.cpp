#include "WifiSettings.h"

#include "CommandRunner.h"
#include "CpfLog.h"
#include "Ctl_MgrIf.h"
#include "DeviceRoot.h"
#include "Settings.h"
#include "WholeFile.h"
#include "wireless/SupplicantFile.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

using S = Cfg_Settings;

const char kMainFile[] = "/etc/wpa_supplicant.conf";
const char kPrimaryFile[] = "/tmp/wpa_supplicant.primary.conf";
const char kUdhcpdFile[] = "/etc/udhcpd.conf";
const char kHostapdFile[] = "/etc/hostapd.conf";
const char kHostapdExample[] = "/etc/hostapd.conf.example";
const char kSupplicantScript[] = "/usr/local/etc/wpa_supplicant";
const char kModules[] = "/lib/modules/2.6.37/updates/";
const char kWl18xx[] = "drivers/net/wireless/ti/wl18xx/wl18xx.ko";
const char kCalibratorRxTest[] = "/usr/local/bin/calibrator_rx_test.sh";
const char kCalibratorTxTest[] = "/usr/local/bin/calibrator_tx_test.sh";
const char kCalibratorCleanup[] = "/usr/local/bin/calibrator_cleanup.sh";

// Tests shorten every pause and timer of the manager by a percentage. The
// limits on outside programs are guards against a tool that hangs, not
// pauses: they stay whole, so that a slow start on a loaded machine is not
// taken for a hung tool.
int scaled(int ms)
{
    static const int percent = [] {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("VELTRIN_WIFI_TIME_PERCENT", &ok);
        return ok && value > 0 ? value : 100;
    }();
    return qMax(1, int(qint64(ms) * percent / 100));
}

QString text(S::SettingId id)
{
    return Settings::value(id).toString();
}

void set(S::SettingId id, const QVariant &value)
{
    Settings::setValue(id, value, Ctl_MsgPayload::APPLY_NORMAL);
}

} // namespace

WifiSettings *WifiSettings::Instance()
{
    static WifiSettings *const settings = [] {
        auto *manager = new WifiSettings;
        auto *thread = new QThread;
        thread->setObjectName(QStringLiteral("WifiSettings"));
        manager->moveToThread(thread);
        thread->start(QThread::InheritPriority);
        return manager;
    }();
    return settings;
}

WifiSettings::WifiSettings(QObject *parent) : QObject(parent)
{
}

WifiSettings::~WifiSettings()
{
    delete monitorTimer;
    delete testProcess;
}

const char *WifiSettings::modeName(int value)
{
    switch (value) {
    case WIFI_OFF: return "WIFI_OFF";
    case WIFI_STANDARD: return "WIFI_STANDARD";
    case WIFI_DIRECT: return "WIFI_DIRECT";
    default: return "UNKNOWN";
    }
}

QByteArray WifiSettings::trimQuotes(const QByteArray &input)
{
    return SupplicantFile::trimQuotes(input);
}

void WifiSettings::trimQuotes(QByteArray *input)
{
    *input = trimQuotes(*input);
}

bool WifiSettings::isValidIpv4(const QString &address)
{
    const QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

bool WifiSettings::isConfigSafe(const QString &value)
{
    for (const QChar c : value)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    return true;
}

QString WifiSettings::ssidSettingText(const QString &ssid)
{
    const QByteArray bytes = SupplicantFile::bytes(ssid);
    if (bytes.isValidUtf8() && !SupplicantFile::fromEscaped(ssid, nullptr))
        return ssid;
    return SupplicantFile::escaped(bytes);
}

QString WifiSettings::ssidFromSettingText(const QString &text)
{
    QByteArray bytes;
    return SupplicantFile::fromEscaped(text, &bytes) ? SupplicantFile::text(bytes) : text;
}

// ---------------------------------------------------------------------------
// Outside programs and pauses

void WifiSettings::pause(int ms)
{
    QThread::msleep(ulong(scaled(ms)));
}

void WifiSettings::waitForProcess(QProcess &process, int limitMs, int site)
{
    const int limit = limitMs;
    if (process.state() == QProcess::NotRunning || process.waitForFinished(limit))
        return;
    CPF_LOG(WARN, "WifiSettings") << QString::asprintf(
        "WifiSettings: Line %d, timeout after %dms, terminating.", site, limit);
    process.terminate();
    process.waitForFinished(1000);
}

void WifiSettings::runAndWait(const QString &program, const QStringList &arguments, int limitMs, int site)
{
    QProcess process;
    if (!CommandRunner::start(process, program, arguments))
        return;
    process.closeWriteChannel();
    if (limitMs < 0)
        process.waitForFinished(-1);
    else
        waitForProcess(process, limitMs, site);
}

// ---------------------------------------------------------------------------
// Radio tests

QProcess *WifiSettings::startCalibratorTest(const char *script, const QString &line)
{
    stopTest();
    testProcess = new QProcess;
    // A script that cannot be started is logged by the runner; the dialog
    // still counts the test as running, and its stop runs the clean-up.
    CommandRunner::start(*testProcess, QLatin1String(script), line.split(QLatin1Char(' '), Qt::KeepEmptyParts));
    return testProcess;
}

QProcess *WifiSettings::startRXCalibratorTest(QString line)
{
    return startCalibratorTest(kCalibratorRxTest, line);
}

QProcess *WifiSettings::startTXCalibratorTest(QString line)
{
    return startCalibratorTest(kCalibratorTxTest, line);
}

bool WifiSettings::stopTest()
{
    if (!testProcess)
        return true;
    QProcess *ended = testProcess;
    testProcess = nullptr;
    // This may run inside the process's own finished() signal (the transmit
    // dialog's finish handler): cut its connections first, so that neither
    // this end nor a later one reaches a dialog, and delete it later.
    ended->disconnect();
    ended->kill();
    ended->terminate();
    if (ended->state() != QProcess::NotRunning)
        ended->waitForFinished(1000);
    ended->deleteLater();

    QProcess cleanup;
    if (CommandRunner::start(cleanup, QLatin1String(kCalibratorCleanup), {})) {
        cleanup.closeWriteChannel();
        waitForProcess(cleanup, 20000, __LINE__);
    }
    return true;
}

namespace {
void runWaited(const QString &program, const QStringList &arguments)
{
    QProcess process;
    if (CommandRunner::start(process, program, arguments)) {
        process.closeWriteChannel();
        process.waitForFinished(-1);
    }
}

void killDaemons()
{
    runWaited(QStringLiteral("killall"), {QStringLiteral("-9"), QStringLiteral("wpa_supplicant")});
    runWaited(QStringLiteral("killall"), {QStringLiteral("-9"), QStringLiteral("hostapd")});
}

QString module(const char *relative)
{
    return QLatin1String(kModules) + QLatin1String(relative);
}
} // namespace

// ---------------------------------------------------------------------------
// Start-up

void WifiSettings::initialize()
{
    if (initialized)
        return;
    initialized = true;

    parseWPASupplicant();
    if (WirelessInterface::instance().kernelVersion() < 0)
        CPF_LOG(ERROR, "WifiSettings") << "socket: wireless extensions not available";

    static const char *const modules[] = {
        "../kernel/net/ipv6/ipv6.ko",
        "compat/compat.ko",
        "net/wireless/cfg80211.ko",
        "net/mac80211/mac80211.ko",
        "drivers/net/wireless/ti/wlcore/wlcore_sdio.ko",
        "drivers/net/wireless/ti/wlcore/wlcore.ko",
    };
    for (const char *relative : modules)
        runWaited(QStringLiteral("/sbin/insmod"), {module(relative)});

    monitorTimer = new QTimer;
    connect(monitorTimer, &QTimer::timeout, this, &WifiSettings::monitorNetwork);
    monitorTimer->setSingleShot(false);
    monitorTimer->setInterval(scaled(5000));
}

void WifiSettings::startupReconnect()
{
    CPF_LOG(DEBUG, "WifiSettings") << "start-up reconnect armed";
    // The timer belongs to the manager's thread: arm it there.
    QMetaObject::invokeMethod(this, &WifiSettings::armStartupReconnect, Qt::QueuedConnection);
}

void WifiSettings::armStartupReconnect()
{
    reconnectStep = 1;
    reconnectDeadline = 0;
    initialize();
    monitorTimer->setInterval(scaled(500));
    monitorTimer->start();
}

int WifiSettings::setStreaming(bool on)
{
    return Ctl_MgrIf::Instance()->streamingSet(on);
}

// ---------------------------------------------------------------------------
// Switching the radio

void WifiSettings::enableWireless(WIFI_MODES requested)
{
    const int current = mode.load();
    if ((requested == WIFI_STANDARD || requested == WIFI_DIRECT) && current == WIFI_OFF) {
        set(S::WIFI_CONNECTED, QStringLiteral("Off"));
        CPF_LOG(DEBUG, "WifiSettings") << QString::asprintf(
            "WifiSettings::enableWireless %s->%s\n", modeName(current), modeName(requested));
        set(S::WIFI_ENABLED, requested == WIFI_STANDARD ? QStringLiteral("WiFi") : QStringLiteral("Direct"));
        mode = requested;
        // The progress lasts as long as the radio takes to start and scan:
        // a pause the vet waits through, shortened as the others are.
        if (requested == WIFI_STANDARD)
            emit newProcessingDialog(
                QStringLiteral("Activating Wifi and Scanning for networks"), scaled(8000), QString());
        runWaited(QStringLiteral("/sbin/insmod"), {module(kWl18xx)});
        pause(1000);
        runWaited(QStringLiteral("ifconfig"), {QStringLiteral("wlan0"), QStringLiteral("up")});
        if (requested == WIFI_STANDARD) {
            WifiNetworkList list;
            scanForSSIDs();
            getSSIDs(list);
            emit scanFinished(list);
            scanCount = 0;
            if (monitorTimer)
                monitorTimer->start();
        }
    } else if (requested == WIFI_OFF && current != WIFI_OFF) {
        if (monitorTimer)
            monitorTimer->stop();
        emit newProcessingDialog(QStringLiteral("Resetting wireless chip, please wait ..."), 5000,
            QStringLiteral("Error shutting down wireless chip"));
        CPF_LOG(DEBUG, "WifiSettings") << QString::asprintf(
            "WifiSettings::enableWireless %s->%s - turning WIFI_CONNECTED Off\n", modeName(current), "WIFI_OFF");
        QProcess stop;
        const bool started = CommandRunner::start(stop, QLatin1String(kSupplicantScript), {QStringLiteral("stop")});
        if (started)
            stop.closeWriteChannel();
        mode = WIFI_OFF;
        set(S::WIFI_ENABLED, QStringLiteral("Off"));
        set(S::WIFI_CONNECTED, QStringLiteral("Off"));
        set(S::STREAMING_ENABLED, QStringLiteral("Off"));
        set(S::SAMBA_ENABLED, QStringLiteral("Off"));
        if (started)
            waitForProcess(stop, 8000, __LINE__);
        killDaemons();
        runWaited(QStringLiteral("ifconfig"), {QStringLiteral("wlan0"), QStringLiteral("down")});
        runWaited(QStringLiteral("rmmod"), {QStringLiteral("wl18xx")});
        emit progressComplete();
        emit wifiDown();
    } else if (requested == WIFI_STANDARD && current == WIFI_STANDARD) {
        WifiNetworkList list;
        scanForSSIDs();
        getSSIDs(list);
        emit scanFinished(list);
        scanCount = 0;
    }
}

// ---------------------------------------------------------------------------
// Scanning

void WifiSettings::scanForSSIDs()
{
    // Every scan replaces (and releases) the records of the last one.
    scanResults.clear();
    WirelessInterface::instance().scan(scanResults);
}

bool WifiSettings::getSSIDs(WifiNetworkList &list)
{
    list.clear();
    for (const WirelessScanRecord &record : std::as_const(scanResults)) {
        if (record.essid.isEmpty())
            continue;
        const QString name = SupplicantFile::text(record.essid);
        const QPair<QString, bool> entry(name, isEncryptedNetwork(name, false));
        if (!list.contains(entry))
            list << entry;
    }
    const QString joined = ssidFromSettingText(text(S::WIFI_SSID));
    if (!joined.isEmpty()) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list.at(i).first == joined) {
                list.move(i, 0);
                break;
            }
        }
    }
    auto containsNetwork = [](const WifiNetworkList &networks, const QString &name) {
        for (const auto &entry : networks)
            if (entry.first == name)
                return true;
        return false;
    };
    bool changed = false;
    for (const auto &entry : std::as_const(previousNetworks)) {
        if (!containsNetwork(list, entry.first)) {
            CPF_LOG(DEBUG, "WifiSettings") << "Wifi: Lost network [" << entry.first << "]";
            changed = true;
        }
    }
    for (const auto &entry : std::as_const(list)) {
        if (!containsNetwork(previousNetworks, entry.first)) {
            CPF_LOG(DEBUG, "WifiSettings") << "Wifi: Found network [" << entry.first << "]";
            changed = true;
        }
    }
    previousNetworks = list;
    return changed;
}

bool WifiSettings::isEncryptedNetwork(const QString &ssid, bool hidden) const
{
    if (hidden)
        return true;
    for (const WirelessScanRecord &record : scanResults) {
        if (SupplicantFile::text(record.essid) == ssid)
            return record.hasKey && !(record.keyFlags & WirelessInterface::kEncodeDisabled);
    }
    return true;
}

bool WifiSettings::scannedAsSecured(const QString &ssid) const
{
    for (const WirelessScanRecord &record : scanResults) {
        if (record.hasKey && !(record.keyFlags & WirelessInterface::kEncodeDisabled)
            && SupplicantFile::text(record.essid) == ssid)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// The store of known networks and the supplicant files

bool WifiSettings::parseWPASupplicant(const QString &)
{
    QFile file(DeviceRoot::path(QLatin1String(kMainFile)));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (const SupplicantFile::Network &network : SupplicantFile::networks(file.readAll(), &layoutAsRead)) {
        passphrases[network.ssid] = network.passphrase;
        if (network.hidden)
            hiddenNetworks.insert(network.ssid);
        // A name the file holds twice is written once; the comments above
        // each block stay.
        const QByteArrayList notes = asRead.value(network.ssid).notes + network.notes;
        asRead[network.ssid] = network;
        asRead[network.ssid].notes = notes;
    }
    return true;
}

void WifiSettings::getPassphrase(QString ssid, bool hidden)
{
    if (ssid.isEmpty()) {
        emit passphrase(ssid, false, QString());
        return;
    }
    const bool encrypted = isEncryptedNetwork(ssid, hidden);
    QString answer;
    // Asking about a network makes it known only when it is open: an entry
    // without a passphrase is written as an open network, and a secured one
    // written so would let the unit join any open access point of its name.
    if (encrypted)
        answer = passphrases.value(ssid);
    else
        passphrases[ssid] = QString();
    emit passphrase(ssid, encrypted, answer);
}

// The store, its files and the network joined all use the SSID and the
// passphrase exactly as given: a name or key trimmed of blanks or quotes
// would be another network or another key (and a passphrase cut below eight
// characters no key at all, leaving the network open).
void WifiSettings::setPassphrase(QString ssid, bool hidden, QString value)
{
    if (!isEncryptedNetwork(ssid, hidden) || value.isEmpty())
        return;
    // The dialog hands back what it showed: a passphrase the file held that
    // cannot be typed (one that is not ASCII) is no new passphrase.
    if (passphrases.contains(ssid) && passphrases.value(ssid) == value)
        return;
    if (!SupplicantFile::isStorablePassphrase(value.toUtf8())) {
        CPF_LOG(WARN, "WifiSettings") << "passphrase not stored: it must be 8 to 63 printable ASCII characters "
                                         "without a # after an odd number of quotes, or 64 hex digits";
        emit warning(QStringLiteral("WARNING!"),
            QStringLiteral("The passphrase was not stored.\nA passphrase is 8 to 63 characters (English letters, "
                           "digits,\nblanks and punctuation, and no # after an odd number of \" characters)\nor 64 hex "
                           "digits."));
        return;
    }
    passphrases[ssid] = value;
    updateWPASupplicantFiles(ssid, false, hidden);
}

QByteArray WifiSettings::networkBlock(const QString &ssid, bool priority) const
{
    const QString passphrase = passphrases.value(ssid);
    const bool hidden = hiddenNetworks.contains(ssid);
    // A network the file held and the unit did not give another passphrase
    // goes back as the file held it: its other settings, its comments and the
    // spelling of its name stay.
    const auto read = asRead.constFind(ssid);
    if (read != asRead.cend() && !read->block.isEmpty() && read->passphrase == passphrase) {
        if (read->open && scannedAsSecured(ssid))
            return {};
        return SupplicantFile::kept(read->block, hidden, priority);
    }
    // The store's empty entry is an open network or one of unknown security;
    // one the scan shows secured is never written open.
    if (passphrase.isEmpty() && scannedAsSecured(ssid))
        return {};
    return SupplicantFile::block(ssid, passphrase, hidden, priority);
}

QString WifiSettings::notJoinable(const QString &ssid, bool hidden) const
{
    const bool known = passphrases.contains(ssid);
    if (known && !networkBlock(ssid, false).isEmpty())
        return {};
    if (SupplicantFile::bytes(ssid).size() > 32)
        return QStringLiteral("The SSID %1 is longer than 32 bytes. Please check it and try again.").arg(ssid);
    if (known || isEncryptedNetwork(ssid, hidden))
        return QStringLiteral("The network %1 needs its passphrase (8 characters or more). Please enter it and try "
                              "again.")
            .arg(ssid);
    // An open network not asked about yet: its join goes on as it always
    // has, with the files as they are.
    return {};
}

bool WifiSettings::writeConfig(const QString &devicePath, const QByteArray &bytes, bool ownerOnly)
{
    QString reason;
    const QFileDevice::Permissions permissions = ownerOnly
        ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (writeWholeFile(DeviceRoot::path(devicePath), bytes, permissions, &reason))
        return true;
    CPF_LOG(ERROR, "WifiSettings") << "cannot write " << devicePath << ": " << reason << "; the old file is kept";
    return false;
}

bool WifiSettings::updateWPASupplicantFiles(QString ssid, bool writeAll, bool hidden)
{
    if (hidden && !ssid.isEmpty())
        hiddenNetworks.insert(ssid);
    // Writing them all is a connection to ssid. The store also knows every
    // open network the vet passed on the list and every passphrase typed:
    // only the networks connected to and those the file held go into the
    // files, where the supplicant would join any of them in range.
    if (writeAll && !ssid.isEmpty())
        connectedNetworks.insert(ssid);
    // The main file keeps the lines the unit does not write (comments, the
    // supplicant's own settings) where they stood.
    QList<SupplicantFile::Written> main;
    for (auto it = passphrases.cbegin(); it != passphrases.cend(); ++it) {
        if (!connectedNetworks.contains(it.key()) && !asRead.contains(it.key()))
            continue;
        const bool chosen = it.key() == ssid;
        if (writeAll)
            main << SupplicantFile::Written{asRead.value(it.key()).notes, networkBlock(it.key(), chosen)};
        const QByteArray primary = chosen ? networkBlock(it.key(), false) : QByteArray();
        if (!primary.isEmpty() && writeConfig(QLatin1String(kPrimaryFile), SupplicantFile::header() + primary, true))
            primaryChanged = true;
    }
    if (writeAll)
        writeConfig(QLatin1String(kMainFile), SupplicantFile::compose(layoutAsRead, main), true);
    return true;
}

// ---------------------------------------------------------------------------
// Joining a network

void WifiSettings::connectToNetwork(QString ssid, bool hidden)
{
    if (ssid.isEmpty()) {
        emit warning(
            QStringLiteral("WARNING!"), QStringLiteral("No SSID was selected. Please select one and try again."));
        return;
    }
    if (mode.load() == WIFI_OFF)
        return;
    // Without a block of its own in the files the supplicant would be
    // restarted on them as they are, and join another network or none:
    // nothing is written or restarted, and the vet is told what is missing.
    if (const QString why = notJoinable(ssid, hidden); !why.isEmpty()) {
        emit warning(QStringLiteral("WARNING!"), why);
        return;
    }
    emit newProcessingDialog(QStringLiteral("Connecting to network ") + ssid, 45000,
        QStringLiteral(
            "Failed to connect within the allocated time.\nPlease double check the network SSID and passphrase"));
    updateWPASupplicantFiles(ssid, true, hidden);
    // With a restart ahead the link of now is not the one asked for: it is
    // not reported, so that the progress stays until the new link is found.
    if (!primaryChanged && isConnected(true))
        return;
    primaryChanged = false;
    runAndWait(QStringLiteral("ifconfig"), {QStringLiteral("wlan0"), QStringLiteral("down")}, 8000, __LINE__);
    pause(250);
    runAndWait(QStringLiteral("rmmod"), {QStringLiteral("wl18xx")}, 8000, __LINE__);
    pause(250);
    runAndWait(QStringLiteral("/sbin/insmod"), {module(kWl18xx)}, 5000, __LINE__);
    pause(250);
    runAndWait(QStringLiteral("ifconfig"), {QStringLiteral("wlan0"), QStringLiteral("up")}, 5000, __LINE__);
    pause(250);
    pause(1000);
    runAndWait(QLatin1String(kSupplicantScript), {QStringLiteral("restart")}, 5000, __LINE__);
}

bool WifiSettings::isConnected(bool report)
{
    QByteArray essid;
    char address[32] = {};
    const bool connected =
        WirelessInterface::instance().accessPointAndEssid(essid) && !essid.isEmpty() && getIPAddress(address);
    if (report) {
        if (connected) {
            set(S::WIFI_SSID, ssidSettingText(SupplicantFile::text(essid)));
            set(S::WIFI_CONNECTED, QStringLiteral("ON"));
            emit progressComplete();
            emit ipAddress(QString::fromLatin1(address));
        } else {
            set(S::WIFI_SSID, QString());
            set(S::WIFI_CONNECTED, QStringLiteral("OFF"));
            emit ipAddress(QString());
        }
    }
    return connected;
}

// ---------------------------------------------------------------------------
// The direct network

bool WifiSettings::writeDirectFiles(const QString &ssid, const QString &passphrase, const QString &ip)
{
    const QStringList parts = ip.split(QLatin1Char('.'));
    const int a = parts.value(0).toInt();
    const int b = parts.value(1).toInt();
    const int c = parts.value(2).toInt();
    QByteArray udhcpd;
    udhcpd += QString::asprintf("start       %d.%d.%d.20\n", a, b, c).toLatin1();
    udhcpd += QString::asprintf("end         %d.%d.%d.30\n", a, b, c).toLatin1();
    udhcpd += "interface   wlan0\n";
    udhcpd += "option  lease   86400\n";
    udhcpd += "option  subnet  255.255.255.0\n";
    udhcpd += "option  dns  " + ip.toLatin1() + "\n";
    udhcpd += "option  router " + ip.toLatin1() + "\n";
    udhcpd += "option  domain local";

    // Each file is replaced whole; a failed attempt is tried again, eleven
    // attempts in all, each followed by a short pause.
    auto attempts = [this](const QString &path, const QByteArray &bytes, bool ownerOnly) {
        for (int attempt = 0; attempt < 11; ++attempt) {
            const bool ok = writeConfig(path, bytes, ownerOnly);
            pause(100);
            if (ok)
                return true;
        }
        return false;
    };
    if (!attempts(QLatin1String(kUdhcpdFile), udhcpd, false))
        return false;

    QFile example(DeviceRoot::path(QLatin1String(kHostapdExample)));
    if (!example.open(QIODevice::ReadOnly)) {
        CPF_LOG(ERROR, "WifiSettings") << "cannot read " << kHostapdExample << ": " << example.errorString();
        return false;
    }
    QByteArray hostapd = example.readAll();
    hostapd += "own_ip_addr=" + ip.toUtf8() + "\n";
    hostapd += "ssid=" + ssid.toUtf8() + "\n";
    hostapd += "wpa=3\n";
    hostapd += "wpa_passphrase=" + passphrase.toUtf8() + "\n";
    // It holds the network's passphrase.
    return attempts(QLatin1String(kHostapdFile), hostapd, true);
}

void WifiSettings::activateDirectNetwork(QString ssid, QString passphrase, QString ip)
{
    if (text(S::WIFI_CONNECTED).compare(QLatin1String("on"), Qt::CaseInsensitive) == 0 && ip == lastDirectIp
        && ssid == lastDirectSsid && passphrase == lastDirectPassphrase) {
        CPF_LOG(WARN, "WifiSettings") << "Preventing restart of active direct network!\n";
        return;
    }
    // These texts end up in configuration files and a command line.
    if (!isValidIpv4(ip)) {
        CPF_LOG(ERROR, "WifiSettings") << "Not activating the direct network: invalid IP address [" << ip << "]";
        return;
    }
    if (!isConfigSafe(ssid) || !isConfigSafe(passphrase)) {
        CPF_LOG(ERROR, "WifiSettings")
            << "Not activating the direct network: the SSID or passphrase holds a control character";
        return;
    }
    emit newProcessingDialog(QStringLiteral("Activating direct networking"), 20000,
        QStringLiteral("Failed to activate network.\n\nPlease ensure the password is empty or more than 8 "
                       "characters,\nthe SSID doesn't contain invalid characters and the IP address is valid."));
    lastDirectSsid = ssid;
    lastDirectPassphrase = passphrase;
    lastDirectIp = ip;
    if (!writeDirectFiles(ssid, passphrase, ip))
        return;
    runWaited(QStringLiteral("/sbin/ifconfig"), {QStringLiteral("wlan0"), ip});
    pause(500);
    CommandRunner::startDetached(QStringLiteral("udhcpd"), {QStringLiteral("-S")});
    pause(1000);
    runWaited(
        QStringLiteral("/usr/sbin/hostapd"), {QStringLiteral("-d"), QStringLiteral("-B"), QLatin1String(kHostapdFile)});
    pause(2000);
    char address[32] = {};
    if (!getIPAddress(address))
        address[0] = '\0';
    set(S::WIFI_CONNECTED, QStringLiteral("ON"));
    set(S::WIFI_SIGNAL_STRENGTH, 100);
    emit ipAddress(QString::fromLatin1(address));
    emit progressComplete();
}

void WifiSettings::connectToDirectNetwork()
{
    activateDirectNetwork(text(S::WIFI_DIRECT_SSID), text(S::WIFI_DIRECT_PASSPHRASE), text(S::WIFI_DIRECT_IP));
}

// ---------------------------------------------------------------------------
// The monitor

void WifiSettings::monitorNetwork()
{
    if (reconnectStep != 0) {
        const bool direct = text(S::WIFI_STARTUPRECONNECT).toLower() == QLatin1String("direct");
        bool finish = false;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (reconnectDeadline != 0 && now > reconnectDeadline) {
            CPF_LOG(WARN, "WifiSettings") << "** monitorNetwork() timeout\n";
            finish = true;
        } else if (reconnectStep == 1) {
            reconnectDeadline = now + scaled(20000);
            enableWireless(direct ? WIFI_DIRECT : WIFI_STANDARD);
            reconnectStep = 2;
        } else if (reconnectStep == 2) {
            if (mode.load() != WIFI_OFF) {
                if (direct) {
                    connectToDirectNetwork();
                } else {
                    const QString ssid = ssidFromSettingText(text(S::WIFI_STARTUPRECONNECT_SSID));
                    connectToNetwork(ssid, hiddenNetworks.contains(ssid));
                }
                reconnectStep = 3;
            }
        } else if (reconnectStep == 3) {
            setStreaming(text(S::STREAMING_ENABLED).toLower() == QLatin1String("on"));
            finish = true;
        } else {
            finish = true;
        }
        if (finish) {
            reconnectStep = 0;
            reconnectDeadline = 0;
            monitorTimer->setInterval(scaled(5000));
        }
    }
    if (reconnectStep == 0 && mode.load() == WIFI_STANDARD) {
        if (isConnected(true)) {
            int quality = 0;
            int maximum = 0;
            const int strength = getSignalStrength(quality, maximum) && maximum != 0 ? quality * 100 / maximum : 0;
            set(S::WIFI_SIGNAL_STRENGTH, strength);
        }
        if (screenIsUp && scanCount <= 2) {
            ++scanCount;
            scanForSSIDs();
            WifiNetworkList list;
            if (getSSIDs(list))
                emit scanFinished(list);
        }
    }
}

void WifiSettings::screenUp()
{
    screenIsUp = true;
    if (isConnected(false))
        return;
    runAndWait(QLatin1String(kSupplicantScript), {QStringLiteral("stop")}, 5000, __LINE__);
    killDaemons();
}

void WifiSettings::screenDown()
{
    screenIsUp = false;
}

// ---------------------------------------------------------------------------
// Status readers

bool WifiSettings::getSignalStrength(int &quality, int &maximum)
{
    if (mode.load() == WIFI_DIRECT) {
        quality = 100;
        maximum = 100;
        return true;
    }
    QByteArray printed;
    if (!WirelessInterface::instance().statistics(printed))
        return false;
    char separator = 0;
    return std::sscanf(printed.constData(), "Quality%c%d/%d", &separator, &quality, &maximum) == 3;
}

bool WifiSettings::getBitrate(char textOut[32])
{
    QByteArray printed;
    if (!WirelessInterface::instance().bitrate(printed))
        return false;
    qstrncpy(textOut, printed.constData(), 32);
    return true;
}

bool WifiSettings::getIPAddress(char textOut[32])
{
    QByteArray address;
    if (!WirelessInterface::instance().ipv4Address(address))
        return false;
    qstrncpy(textOut, address.constData(), 32);
    return true;
}
