#pragma once

#include "wireless/SupplicantFile.h"
#include "wireless/WirelessInterface.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

#include <atomic>

class QProcess;
class QTimer;

enum WIFI_MODES { WIFI_OFF = 0, WIFI_STANDARD = 1, WIFI_DIRECT = 2 };

using WifiNetworkList = QList<QPair<QString, bool>>;

// The WiFi manager: owns "wlan0" in one of three modes (off, client of an
// access point, access point of its own), loads and unloads the driver,
// writes the supplicant, hostapd and udhcpd files, starts and stops those
// programs, scans, keeps the passphrases of known networks and publishes
// the state through settings and signals. It lives on a thread of its own
// and is driven by queued signals; its waits and pauses block only that
// thread.
class WifiSettings : public QObject
{
    Q_OBJECT

public:
    static WifiSettings *Instance();

    // For tests: a manager on the caller's thread, not the process's one.
    explicit WifiSettings(QObject *parent = nullptr);
    ~WifiSettings() override;

    // Arms the reconnect of the saved WiFi mode after start-up; may be
    // called from any thread, the work runs on the manager's.
    void startupReconnect();
    int wifiMode() const { return mode.load(); }
    int setStreaming(bool on);

    bool getSignalStrength(int &quality, int &maximum);
    bool getBitrate(char text[32]);
    static bool getIPAddress(char text[32]);

    static const char *modeName(int mode);
    static QByteArray trimQuotes(const QByteArray &text);
    static void trimQuotes(QByteArray *text);
    // Whether an address is four decimal parts of 0 to 255, nothing else.
    static bool isValidIpv4(const QString &address);
    // Whether text may go into a line of a configuration file: no line
    // break or other control character.
    static bool isConfigSafe(const QString &text);

    // An SSID as the text of WIFI_SSID and WIFI_STARTUPRECONNECT_SSID, and
    // back. The settings hold text: a name that is UTF-8 is stored as it
    // stands, one that is not (or that reads as the escaped form) in
    // wpa_supplicant's escaped form P"...", which keeps its bytes.
    static QString ssidSettingText(const QString &ssid);
    static QString ssidFromSettingText(const QString &text);

    bool parseWPASupplicant(const QString &unused = QString());
    bool updateWPASupplicantFiles(QString ssid, bool writeAll, bool hidden);
    bool isEncryptedNetwork(const QString &ssid, bool hidden) const;

    // Test access to the store.
    const QMap<QString, QString> &knownPassphrases() const { return passphrases; }
    const QSet<QString> &knownHiddenNetworks() const { return hiddenNetworks; }
    // The radio test's script while a test runs (null otherwise), for tests
    // to see its end as the front end sees it.
    const QProcess *radioTest() const { return testProcess; }

public Q_SLOTS:
    void initialize();
    void getPassphrase(QString ssid, bool hidden);
    void setPassphrase(QString ssid, bool hidden, QString passphrase);
    void enableWireless(WIFI_MODES requested);
    void connectToNetwork(QString ssid, bool hidden);
    void activateDirectNetwork(QString ssid, QString passphrase, QString ipAddress);
    void screenUp();
    void screenDown();
    void monitorNetwork();

    // The radio tests: the calibrator's receive or transmit test script with
    // line split at single blanks as its arguments (empty pieces kept). Ends
    // the current test first. Called directly from the GUI thread; the
    // returned process is the manager's and never null, even when the script
    // could not be started.
    QProcess *startRXCalibratorTest(QString line);
    QProcess *startTXCalibratorTest(QString line);
    // Ends the current test, if any: the test process is released (none of
    // its signals reaches anyone any more) and the clean-up script runs, for
    // at most 20 s. Always true.
    bool stopTest();

Q_SIGNALS:
    void scanFinished(QList<QPair<QString, bool>> networks);
    void passphrase(QString ssid, bool encrypted, QString passphrase);
    void ipAddress(QString address);
    void newProcessingDialog(QString text, int timeoutMs, QString errorText);
    void progressComplete();
    void wifiDown();
    // A message for the user, shown by the dialog on the GUI thread.
    void warning(QString title, QString text);

private:
    void armStartupReconnect();
    void scanForSSIDs();
    bool getSSIDs(WifiNetworkList &list);
    // Whether the last scan shows a network of this name that uses encryption.
    bool scannedAsSecured(const QString &ssid) const;
    bool isConnected(bool report);
    void connectToDirectNetwork();
    void waitForProcess(QProcess &process, int limitMs, int site);
    void runAndWait(const QString &program, const QStringList &arguments, int limitMs, int site);
    void pause(int ms);
    QProcess *startCalibratorTest(const char *script, const QString &line);
    QByteArray networkBlock(const QString &ssid, bool priority) const;
    // Why a network cannot be joined as the store has it (its block would be
    // missing from the files); empty when it can.
    QString notJoinable(const QString &ssid, bool hidden) const;
    bool writeConfig(const QString &devicePath, const QByteArray &bytes, bool ownerOnly);
    bool writeDirectFiles(const QString &ssid, const QString &passphrase, const QString &ip);

    QList<WirelessScanRecord> scanResults;
    QMap<QString, QString> passphrases;
    QSet<QString> hiddenNetworks;
    // The networks as "/etc/wpa_supplicant.conf" held them when it was read,
    // and its other lines with the places of its blocks.
    QMap<QString, SupplicantFile::Network> asRead;
    QList<SupplicantFile::Piece> layoutAsRead;
    // The networks asked to be joined since the process started; with those
    // the file held, the only ones written.
    QSet<QString> connectedNetworks;
    bool primaryChanged = false;
    int reconnectStep = 0;
    qint64 reconnectDeadline = 0;
    std::atomic<int> mode{WIFI_OFF};
    QTimer *monitorTimer = nullptr;
    bool screenIsUp = false;
    int scanCount = 0;

    bool initialized = false;
    QString lastDirectSsid;
    QString lastDirectPassphrase;
    QString lastDirectIp;
    WifiNetworkList previousNetworks;

    // The running radio test script; owned here, created in the GUI thread.
    QProcess *testProcess = nullptr;
};

Q_DECLARE_METATYPE(WIFI_MODES)
