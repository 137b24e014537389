// The WiFi manager against the control-manager stand-in and the radio's
// stand-in under the test's device root: the store of known networks and
// the supplicant files, the commands of each mode change in their order,
// the direct network's files, joining a network and the start-up reconnect,
// and the file-sharing service.

#include "FrontEndTest.h"

#include "CommandRunner.h"
#include "DeviceRoot.h"
#include "Samba.h"
#include "Settings.h"
#include "StdoutCapture.h"
#include "StubTool.h"
#include "SupplicantView.h"
#include "WifiSettings.h"
#include "WirelessSim.h"
#include "WriterHoldingFile.h"
#include "wireless/WirelessInterface.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

#include <sys/resource.h>

namespace {

using S = Cfg_Settings;
using Calls = QList<QStringList>;

// Path of the radio chip's own driver. Switching the radio on loads it, so it is the expected
// insmod argument after each power-up, while rmmod is expected with the bare name "wl18xx". It is
// not among the modules that initialize() loads.
const QString kWl18xx = QStringLiteral("/lib/modules/2.6.37/updates/drivers/net/wireless/ti/wl18xx/wl18xx.ko");

// Device paths in these tests begin with their own slash and are appended to this. A bare
// "/etc/..." without it would touch the machine that runs the tests.
QString root()
{
    return DeviceRoot::root();
}

// Gives "<missing>" when the file cannot be opened, so that a comparison can tell a file that was
// never written from one written empty, which gives an empty array.
QByteArray readDeviceFile(const QString &devicePath)
{
    QFile file(root() + devicePath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Creates the folders on the way and replaces what the file held. The result is true only when all
// bytes were accepted. Callers wrap it in QVERIFY so that a test does not go on with a
// half-prepared device.
bool writeDeviceFile(const QString &devicePath, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(root() + devicePath).absolutePath());
    QFile file(root() + devicePath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Cuts the record here, so that the next calls() holds only commands run after this point. A
// detached program that records itself late still lands after the cut, which is why
// directNetwork() waits for its DHCP server before it ends.
void clearCalls()
{
    // The stubs append to files in this folder: empty it, keep it.
    QDir calls(root() + QStringLiteral("/.stub-calls"));
    for (const QString &name : calls.entryList(QDir::Files))
        calls.remove(name);
}

// The commands of all stubs in one list, in the order they ran. Each entry is the program's path
// followed by its arguments, so one comparison checks the programs, their arguments and their
// sequence together.
Calls calls()
{
    return sim::StubTool::sequence(root());
}

// Builds one expected entry for comparison with calls(): call({"/sbin/ifconfig", "wlan0", "up"})
// gives a list of three strings.
QStringList call(std::initializer_list<const char *> words)
{
    QStringList list;
    for (const char *word : words)
        list << QString::fromUtf8(word);
    return list;
}

// The store a test starts from: an open network, a hidden WPA network, a
// WPA network and one with a 64-hex-digit key.
const QByteArray kHexKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

} // namespace

class TestWifiSettings : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    // Held by pointer because it is built with root(), which is asked for only after m_unit has
    // started. Being declared after m_unit, it is also destroyed before it.
    std::unique_ptr<sim::WirelessSim> m_radio;

private Q_SLOTS:
    void initTestCase()
    {
        // Pauses, waits and the reconnect's cut-off at a tenth of their length.
        qputenv("VELTRIN_WIFI_TIME_PERCENT", "10");
        // The time variable above is set before the front end starts and before the first manager
        // exists, so that nothing can have read the full lengths.
        QVERIFY(m_unit.start());
        m_radio = std::make_unique<sim::WirelessSim>(root());
        QVERIFY(m_radio->install());
    }

    // Runs before each test and each data row, so rows do not see one another's networks, link or
    // supplicant files. The results of the removals are ignored, since a file may well not be
    // there.
    void init()
    {
        // A link left by a test that stopped early would make the next manager find itself already
        // joined.
        QFile::remove(root() + QStringLiteral("/var/lib/wireless-standin/link"));
        // Forgets the networks in range. Tests rely on this when they expect a scan to list
        // exactly the networks they added themselves.
        QFile::remove(root() + QStringLiteral("/var/lib/wireless-standin/networks"));
        QFile::remove(root() + QStringLiteral("/etc/wpa_supplicant.conf"));
        QFile::remove(root() + QStringLiteral("/tmp/wpa_supplicant.primary.conf"));
        // Comes after the removals, so that nothing it lays down is deleted again.
        QVERIFY(m_radio->install());
        // Comes last, so that calls() starts empty for the test.
        clearCalls();
    }

    // --- the store and the supplicant files --------------------------------

    void storeWritesBothFilesAndReadsThemBack()
    {
        // One block of each kind: open, hidden, a name with blanks at both ends, and a bare hex
        // key. They are deliberately not in name order, and "priority=1" sits on a network that is
        // not the one chosen later, so that the rewrite has both to sort and to move it.
        QVERIFY(writeDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf"),
            "ctrl_interface=/var/run/wpa_supplicant\n"
            "update_config=1\n\n"
            "network={\n\tssid=\"Barn Open\"\n\tkey_mgmt=NONE\n}\n\n"
            "network={\n\tscan_ssid=1\n\tssid=\"Hidden Stable\"\n\tpsk=\"stable-pass-1\"\n\tkey_mgmt=WPA-PSK\n}\n\n"
            "network={\n\tssid=\" Milking Parlour \"\n\tpsk=\"parlour#2024\"\n\tkey_mgmt=WPA-PSK\n\tpriority=1\n}\n\n"
            "network={\n\tssid=\"Office\"\n\tpsk="
                + kHexKey + "\n\tkey_mgmt=WPA-PSK\n}\n"));
        // initialize() is not called: reading and writing the store needs neither the driver
        // modules nor the radio.
        WifiSettings manager;
        QVERIFY(manager.parseWPASupplicant());
        // Between quotes a name is what the supplicant reads, blanks and all.
        const QMap<QString, QString> expected{{"Barn Open", ""}, {"Hidden Stable", "stable-pass-1"},
            {" Milking Parlour ", "parlour#2024"}, {"Office", QString::fromLatin1(kHexKey)}};
        // In the store an empty passphrase means a known open network, while a network that is not
        // known has no entry at all. Tests below depend on that difference.
        QCOMPARE(manager.knownPassphrases(), expected);
        // Only the block with scan_ssid=1 counts as hidden.
        QCOMPARE(manager.knownHiddenNetworks(), QSet<QString>{"Hidden Stable"});

        // Blocks the unit did not change go back as the file held them, in
        // ascending SSID order; only "priority=1" moves to the chosen network.
        QVERIFY(manager.updateWPASupplicantFiles(QStringLiteral("Hidden Stable"), true, false));
        // A blank sorts before letters, so " Milking Parlour " comes first. Its priority line is
        // gone, and Hidden Stable has gained one as its last line. The scan_ssid=1 line stays
        // although the update was called with false as its last argument, since the store already
        // knows the network as hidden.
        const QByteArray main = "ctrl_interface=/var/run/wpa_supplicant\n"
                                "update_config=1\n\n"
                                "network={\n\tssid=\" Milking Parlour \"\n\tpsk=\"parlour#2024\"\n\tkey_mgmt=WPA-PSK\n"
                                "}\n\n"
                                "network={\n\tssid=\"Barn Open\"\n\tkey_mgmt=NONE\n}\n\n"
                                "network={\n\tscan_ssid=1\n\tssid=\"Hidden Stable\"\n\tpsk=\"stable-pass-1\"\n"
                                "\tkey_mgmt=WPA-PSK\n\tpriority=1\n}\n\n"
                                "network={\n\tssid=\"Office\"\n\tpsk="
            + kHexKey + "\n\tkey_mgmt=WPA-PSK\n}\n\n";
        QCOMPARE(readDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf")), main);
        // The primary file holds the chosen network alone, under the same two heading lines. It
        // has no priority line, as there is nothing to rank it against.
        QCOMPARE(readDeviceFile(QStringLiteral("/tmp/wpa_supplicant.primary.conf")),
            QByteArray("ctrl_interface=/var/run/wpa_supplicant\nupdate_config=1\n\n"
                       "network={\n\tscan_ssid=1\n\tssid=\"Hidden Stable\"\n\tpsk=\"stable-pass-1\"\n"
                       "\tkey_mgmt=WPA-PSK\n}\n\n"));
        // Both hold passphrases: readable by their owner only.
        for (const char *file : {"/etc/wpa_supplicant.conf", "/tmp/wpa_supplicant.primary.conf"})
            QCOMPARE(QFile::permissions(root() + QLatin1String(file)) & 0x0FFF,
                QFileDevice::ReadUser | QFileDevice::WriteUser);

        // A second manager stands for the next process: it knows only what the files say, so equal
        // results show that nothing was lost in writing.
        WifiSettings again;
        QVERIFY(again.parseWPASupplicant());
        QCOMPARE(again.knownPassphrases(), expected);
        QCOMPARE(again.knownHiddenNetworks(), QSet<QString>{"Hidden Stable"});
    }

    // An empty "stored" marks a row whose passphrase must be refused. The test returns early for
    // those rows, so their ssidLine and keyLines are not compared.
    void unquotableTextTakesTheSupplicantsForms_data()
    {
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<QString>("passphrase");
        QTest::addColumn<QByteArray>("ssidLine");
        QTest::addColumn<QByteArray>("keyLines");
        QTest::addColumn<QString>("stored");

        // A raw line break would end the ssid line and let the rest of the name read as a new
        // block. In hex the name stays on one line: "barn" is 6261726e, the line break 0a, and
        // "network={" follows as 6e6574776f726b3d7b.
        QTest::newRow("line break in SSID") << QStringLiteral("barn\nnetwork={") << QStringLiteral("good-pass")
                                            << QByteArray("\tssid=6261726e0a6e6574776f726b3d7b\n")
                                            << QByteArray("\tpsk=\"good-pass\"\n\tkey_mgmt=WPA-PSK\n")
                                            << QStringLiteral("good-pass");
        // Here the quotes are paired, and the name still goes out in hex; 22 is the quote on
        // either side of 6d6f6f, "moo".
        QTest::newRow("quote in SSID") << QStringLiteral("say \"moo\" now") << QStringLiteral("good-pass")
                                       << QByteArray("\tssid=73617920226d6f6f22206e6f77\n")
                                       << QByteArray("\tpsk=\"good-pass\"\n\tkey_mgmt=WPA-PSK\n")
                                       << QStringLiteral("good-pass");
        // The hex holds the UTF-8 bytes: the one letter "ü" becomes c3bc, so 11 characters give 12
        // bytes.
        QTest::newRow("non-ASCII SSID") << QStringLiteral("Scheune Süd") << QStringLiteral("good-pass")
                                        << QByteArray("\tssid=53636865756e652053c3bc64\n")
                                        << QByteArray("\tpsk=\"good-pass\"\n\tkey_mgmt=WPA-PSK\n")
                                        << QStringLiteral("good-pass");
        // Unlike an SSID, a passphrase has no hex form, because bare hex digits mean a finished
        // key. A quote inside it is therefore written as it is, and the supplicant takes the last
        // quote on the line as the closing one.
        QTest::newRow("quote in passphrase") << QStringLiteral("Barn") << QStringLiteral("pa\"ss word")
                                             << QByteArray("\tssid=\"Barn\"\n")
                                             << QByteArray("\tpsk=\"pa\"ss word\"\n\tkey_mgmt=WPA-PSK\n")
                                             << QStringLiteral("pa\"ss word");
        // Exactly 64 hex digits are the 256-bit key itself and are written without quotes. Between
        // quotes they would be read as a passphrase, which may have 63 characters at most.
        QTest::newRow("hex key") << QStringLiteral("Barn") << QString::fromLatin1(kHexKey)
                                 << QByteArray("\tssid=\"Barn\"\n")
                                 << QByteArray("\tpsk=" + kHexKey + "\n\tkey_mgmt=WPA-PSK\n")
                                 << QString::fromLatin1(kHexKey);
        // Too long by one for a passphrase and no key either, so neither form fits.
        QTest::newRow("64 characters, not hex") << QStringLiteral("Barn") << QString(64, QLatin1Char('z'))
                                                << QByteArray("\tssid=\"Barn\"\n") << QByteArray()
                                                << QString();
        // The line break would end the psk line before its closing quote.
        QTest::newRow("line break in passphrase") << QStringLiteral("Barn") << QStringLiteral("good\npass")
                                                  << QByteArray("\tssid=\"Barn\"\n")
                                                  << QByteArray() << QString();
        // One short of the 8 characters a WPA passphrase must have.
        QTest::newRow("7 characters") << QStringLiteral("Barn") << QStringLiteral("1234567")
                                      << QByteArray("\tssid=\"Barn\"\n") << QByteArray()
                                      << QString();
        // The supplicant takes a "#" after an odd number of quotes for the
        // start of a comment.
        QTest::newRow("# after an unpaired quote") << QStringLiteral("Barn") << QStringLiteral("ab\"cd#efgh")
                                                   << QByteArray("\tssid=\"Barn\"\n")
                                                   << QByteArray() << QString();
        // Ten characters, so it is the "ä" and not the length that gets it refused.
        // anOlderFileKeepsItsNetworks() shows that the same passphrase is kept when it was already
        // in the file.
        QTest::newRow("non-ASCII passphrase") << QStringLiteral("Barn") << QStringLiteral("Käsekuchen")
                                              << QByteArray("\tssid=\"Barn\"\n")
                                              << QByteArray() << QString();
    }

    // Follows one typed passphrase through the store into the files. An accepted one must give
    // exactly the expected block and be read back by a second manager; a refused one must give one
    // warning and leave no trace in the store or in either file.
    void unquotableTextTakesTheSupplicantsForms()
    {
        QFETCH(QString, ssid);
        QFETCH(QString, passphrase);
        QFETCH(QByteArray, ssidLine);
        QFETCH(QByteArray, keyLines);
        QFETCH(QString, stored);

        // This manager has scanned nothing and read no file, so what the store holds afterwards
        // comes from the one call to setPassphrase().
        WifiSettings manager;
        QSignalSpy warnings(&manager, &WifiSettings::warning);
        manager.setPassphrase(ssid, false, passphrase); // not scanned: counts as encrypted
        // A passphrase the file cannot carry as typed is refused, and the
        // user is told.
        QCOMPARE(warnings.size(), stored.isEmpty() ? 1 : 0);
        // The entry must be absent, not empty: an empty passphrase in the store would stand for an
        // open network.
        if (stored.isEmpty()) {
            QVERIFY(!manager.knownPassphrases().contains(ssid));
            QCOMPARE(warnings.at(0).at(0).toString(), QStringLiteral("WARNING!"));
            QVERIFY2(warnings.at(0).at(1).toString().startsWith(QStringLiteral("The passphrase was not stored")),
                qPrintable(warnings.at(0).at(1).toString()));
        }
        // Looking the network up afterwards (it counts as encrypted) does not
        // make it known without a passphrase: it is written to neither file,
        // never as an open network.
        QSignalSpy answers(&manager, &WifiSettings::passphrase);
        if (stored.isEmpty())
            manager.getPassphrase(ssid, false);
        // Asked for even after a refusal. The network is then unknown to the store, and the update
        // must cope with that without writing a block for it.
        manager.updateWPASupplicantFiles(ssid, true, false);
        const QByteArray primary = readDeviceFile(QStringLiteral("/tmp/wpa_supplicant.primary.conf"));
        const QByteArray header = "ctrl_interface=/var/run/wpa_supplicant\nupdate_config=1\n\n";
        if (stored.isEmpty()) {
            // init() removed the file, so "<missing>" shows that this update did not create it.
            QCOMPARE(primary, QByteArray("<missing>"));
            // The main file is written all the same, with its heading and no block.
            QCOMPARE(readDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf")), header);
            return;
        }
        // A block the unit makes itself gets auth_alg=OPEN. Blocks taken over from a file without
        // that line are left without it, as storeWritesBothFilesAndReadsThemBack() shows.
        QCOMPARE(primary, header + "network={\n" + ssidLine + keyLines + "\tauth_alg=OPEN\n}\n\n");

        WifiSettings again;
        QVERIFY(again.parseWPASupplicant());
        QCOMPARE(again.knownPassphrases().value(ssid, QStringLiteral("<none>")), stored);
    }

    // What wpa_supplicant reads from both files is the network as the user
    // typed it: the SSID's bytes, and the PSK that wpa_passphrase derives
    // from the typed passphrase, blanks, quotes, backslashes and "#"
    // included. The store reads the same back.
    void theSupplicantReadsWhatWasTyped_data()
    {
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<QString>("passphrase");
        QTest::newRow("plain") << QStringLiteral("Barn") << QStringLiteral("good-pass");
        // Nine characters with the blanks and only seven without them: trimming would make it too
        // short, not just different.
        QTest::newRow("blanks around the passphrase") << QStringLiteral("Barn") << QStringLiteral(" 1234567 ");
        // The typed quotes belong to the passphrase, so the file line has two at each end.
        // Dropping one pair would still leave a valid passphrase, but with another key.
        QTest::newRow("quotes around the passphrase") << QStringLiteral("Barn") << QStringLiteral("\"moo-moo-moo\"");
        // Between quotes the supplicant knows no escapes, so the backslash must be written once,
        // as typed.
        QTest::newRow("backslash and #") << QStringLiteral("Barn") << QStringLiteral("back\\slash#1");
        // Two quotes stand before the "#", an even number, so it is taken here, while ab"cd#efgh
        // with its single quote is refused in the test above.
        QTest::newRow("# after paired quotes") << QStringLiteral("Barn") << QStringLiteral("ab\"c\"d#efgh");
        QTest::newRow("blank before the SSID") << QStringLiteral(" Milking Parlour") << QStringLiteral("parlour-pass");
        QTest::newRow("blank after the SSID") << QStringLiteral("Milking Parlour ") << QStringLiteral("parlour-pass");
        // The quotes are part of the name. It is the bytes of the name, quotes included, that go
        // into the key, so losing them would change both.
        QTest::newRow("quotes around the SSID") << QStringLiteral("\"Hay Loft\"") << QStringLiteral("loft-pass");
        QTest::newRow("non-ASCII SSID") << QStringLiteral("Scheune Süd") << QStringLiteral("good-pass");
        QTest::newRow("hex key") << QStringLiteral("Barn") << QString::fromLatin1(kHexKey);
    }
    void theSupplicantReadsWhatWasTyped()
    {
        QFETCH(QString, ssid);
        QFETCH(QString, passphrase);
        WifiSettings manager;
        QSignalSpy warnings(&manager, &WifiSettings::warning);
        manager.setPassphrase(ssid, false, passphrase); // not scanned: counts as encrypted
        QCOMPARE(warnings.size(), 0);
        manager.updateWPASupplicantFiles(ssid, true, false);
        // The expected key is worked out from what was typed and not from what the manager wrote,
        // so an error in writing cannot hide in both sides of the comparison.
        const QByteArray expected = typedPsk(ssid, passphrase);
        QCOMPARE(expected.size(), 32);
        for (const char *file : {"/tmp/wpa_supplicant.primary.conf", "/etc/wpa_supplicant.conf"}) {
            // Checked for both files, since the chosen network is written to each of them.
            const SupplicantView view = supplicantReads(root() + QLatin1String(file));
            // The size is checked first so that a file the supplicant cannot use fails with the
            // supplicant's own output instead of a bare mismatch of keys.
            QVERIFY2(view.psk.size() == 32, view.output.constData());
            QCOMPARE(view.ssid, ssid.toUtf8());
            QCOMPARE(view.psk.toHex(), expected.toHex());
        }
        WifiSettings again;
        QVERIFY(again.parseWPASupplicant());
        // Comparing the whole map also catches an additional entry. The outer parentheses are
        // needed because the preprocessor would split the macro's arguments at the commas inside
        // the braces.
        QCOMPARE(again.knownPassphrases(), (QMap<QString, QString>{{ssid, passphrase}}));
    }

    // A scanned SSID is bytes: the list and the progress title show them as
    // UTF-8, and both files name exactly that access point, in hex, beside
    // the networks the file knew (a name grown past 32 bytes would make the
    // supplicant refuse both files whole).
    void scannedNamesAreTheirBytes_data()
    {
        QTest::addColumn<QByteArray>("ssid");
        QTest::addColumn<QString>("shown");
        // The literal is split before the "d" because a hex escape takes in all hex digits that
        // follow: \xbcd would be one escape and out of range.
        QTest::newRow("UTF-8") << QByteArray("Scheune S\xc3\xbc" "d") << QStringLiteral("Scheune Süd");
        // 25 characters, five of them with two bytes each, make 30 bytes. Were those ten bytes
        // taken for Latin-1 and encoded again, the name would have 20 + 20 = 40 bytes, beyond the
        // limit of 32.
        QTest::newRow("30 bytes of UTF-8") << QByteArray("K\xc3\xa4lber S\xc3\xbc" "d \xc3\x96lm\xc3\xbchle H\xc3\xb6" "fe 1")
                                           << QStringLiteral("Kälber Süd Ölmühle Höfe 1");
        // These bytes have no UTF-8 reading, so the null QString leaves the shown text unchecked.
        // The test goes on with whatever name the manager gives and asks that it still leads to
        // these exact 32 bytes.
        QTest::newRow("32 bytes, not UTF-8") << QByteArray("Caf\xe9 du Pr\xe9 \xff\xfe 12345678901234567") << QString();
    }
    void scannedNamesAreTheirBytes()
    {
        QFETCH(QByteArray, ssid);
        QFETCH(QString, shown);
        // Barn is known from the file but not in range. It is here to show that writing the
        // scanned name leaves the other network readable.
        QVERIFY(writeDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf"),
            "ctrl_interface=/var/run/wpa_supplicant\nupdate_config=1\n\n"
            "network={\n\tssid=\"Barn\"\n\tpsk=\"barn-pass\"\n\tkey_mgmt=WPA-PSK\n\tauth_alg=OPEN\n}\n\n"));
        QVERIFY(m_radio->addNetwork(ssid, true, 70, QByteArray("good-pass")));
        WifiSettings manager;
        manager.initialize();
        QSignalSpy scans(&manager, &WifiSettings::scanFinished);
        manager.enableWireless(WIFI_STANDARD);
        // The scan is finished when enableWireless() returns, so the list can be read without
        // waiting.
        QCOMPARE(scans.size(), 1);
        const auto list = scans.at(0).at(0).value<WifiNetworkList>();
        QCOMPARE(list.size(), 1);
        // The manager's own text for the network, used below for the passphrase and for Connect
        // just as a choice from the list would be.
        const QString name = list.at(0).first;
        if (!shown.isNull())
            QCOMPARE(name, shown);

        manager.setPassphrase(name, false, QStringLiteral("good-pass"));
        QSignalSpy dialogs(&manager, &WifiSettings::newProcessingDialog);
        manager.connectToNetwork(name, false);
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs.at(0).at(0).toString(), QStringLiteral("Connecting to network ") + name);
        // Both sides are bytes: the hex of what the radio sent out must stand in the file, not the
        // hex of the shown text encoded again.
        QVERIFY(readDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf")).contains("\tssid=" + ssid.toHex() + "\n"));
        for (const char *file : {"/tmp/wpa_supplicant.primary.conf", "/etc/wpa_supplicant.conf"}) {
            const SupplicantView view = supplicantReads(root() + QLatin1String(file));
            QVERIFY2(!view.refused, view.output.constData());
            // The key depends on the SSID's bytes as well as on the passphrase, so an equal key
            // also confirms the name. Looking it up by name is needed because the main file holds
            // Barn too.
            QCOMPARE(networkNamed(view, ssid).psk.toHex(), pskOf(ssid, "good-pass").toHex());
        }
        const SupplicantView all = supplicantReads(root() + QStringLiteral("/etc/wpa_supplicant.conf"));
        QCOMPARE(all.networks.size(), 2);
        QCOMPARE(networkNamed(all, "Barn").psk.toHex(), pskOf("Barn", "barn-pass").toHex());
        manager.enableWireless(WIFI_OFF);
    }

    // A file written before: names and passphrases between quotes that are
    // not ASCII (the supplicant takes both) are those bytes. A rewrite keeps
    // every network and leaves each block the unit did not change as the
    // file held it; one it changes keeps its name and key.
    void anOlderFileKeepsItsNetworks()
    {
        // Neither block could come from typing today's forms: the name is non-ASCII between quotes
        // here, and in the next block the passphrase is. Both are kept as separate arrays so that
        // the rewritten file can be compared with them byte for byte.
        const QByteArray cafe = "network={\n\tssid=\"Caf\xc3\xa9\"\n\tpsk=\"cafe-pass\"\n\tkey_mgmt=WPA-PSK\n"
                                "\tauth_alg=OPEN\n}\n";
        const QByteArray cheese = "network={\n\tssid=\"Dairy\"\n\tpsk=\"K\xc3\xa4sekuchen\"\n\tkey_mgmt=WPA-PSK\n"
                                  "\tauth_alg=OPEN\n\tpriority=1\n}\n";
        // The order is Café, Dairy, Barn, so the rewrite must sort, and Dairy carries the priority
        // that has to move to Barn.
        QVERIFY(writeDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf"),
            "ctrl_interface=/var/run/wpa_supplicant\nupdate_config=1\n\n" + cafe + "\n" + cheese + "\n"
                + "network={\n\tssid=\"Barn\"\n\tpsk=\"barn-pass\"\n\tkey_mgmt=WPA-PSK\n\tauth_alg=OPEN\n}\n\n"));
        WifiSettings manager;
        QVERIFY(manager.parseWPASupplicant());
        const QMap<QString, QString> known{
            {"Barn", "barn-pass"}, {"Café", "cafe-pass"}, {"Dairy", "Käsekuchen"}};
        QCOMPARE(manager.knownPassphrases(), known);
        // The dialog shows the stored passphrase and hands it back unchanged:
        // no warning, nothing changes.
        QSignalSpy warnings(&manager, &WifiSettings::warning);
        // This text would be refused as a new passphrase. It passes because it equals the stored
        // one and so changes nothing.
        manager.setPassphrase(QStringLiteral("Dairy"), false, QStringLiteral("Käsekuchen"));
        QCOMPARE(warnings.size(), 0);

        manager.updateWPASupplicantFiles(QStringLiteral("Barn"), true, false);
        QByteArray cheeseNow = cheese;
        // Losing the priority line is the only change Dairy's block may show.
        cheeseNow.replace("\tpriority=1\n", "");
        // In name order now: Barn with the priority, then Café and Dairy. The two names after Barn
        // keep their quoted form and are not turned into hex.
        QCOMPARE(readDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf")),
            "ctrl_interface=/var/run/wpa_supplicant\nupdate_config=1\n\n"
            "network={\n\tssid=\"Barn\"\n\tpsk=\"barn-pass\"\n\tkey_mgmt=WPA-PSK\n\tauth_alg=OPEN\n\tpriority=1\n}\n\n"
                + cafe + "\n" + cheeseNow + "\n");
        SupplicantView view = supplicantReads(root() + QStringLiteral("/etc/wpa_supplicant.conf"));
        QVERIFY2(!view.refused, view.output.constData());
        QCOMPARE(view.networks.size(), 3);
        // The supplicant must derive the same keys as before the rewrite; a block that looks right
        // but was encoded differently would fail here.
        QCOMPARE(networkNamed(view, "Caf\xc3\xa9").psk.toHex(), typedPsk(QStringLiteral("Café"), "cafe-pass").toHex());
        QCOMPARE(networkNamed(view, "Dairy").psk.toHex(), typedPsk(QStringLiteral("Dairy"), "Käsekuchen").toHex());

        // Joined as a hidden network: its block gains the probe and nothing else.
        manager.updateWPASupplicantFiles(QStringLiteral("Dairy"), true, true);
        // Built from the block without the priority: the primary file does not carry one, even for
        // the network being joined.
        QByteArray probed = cheeseNow;
        probed.replace("network={\n", "network={\n\tscan_ssid=1\n");
        QCOMPARE(readDeviceFile(QStringLiteral("/tmp/wpa_supplicant.primary.conf")),
            "ctrl_interface=/var/run/wpa_supplicant\nupdate_config=1\n\n" + probed + "\n");
        view = supplicantReads(root() + QStringLiteral("/tmp/wpa_supplicant.primary.conf"));
        QCOMPARE(view.ssid, QByteArray("Dairy"));
        QCOMPARE(view.psk.toHex(), typedPsk(QStringLiteral("Dairy"), "Käsekuchen").toHex());
    }

    // A network the scan shows secured is never written open: looked up
    // while stepping through the list, its passphrase refused, or written
    // open by an older unit, it is left out of both files. An open network
    // is still written open.
    void aSecuredNetworkIsNeverWrittenOpen_data()
    {
        // "file" is what the device starts with, "typed" a passphrase entered for Barn, and
        // "joined" the network Connect is asked for. Empty values leave their step out.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("joined");
        QTest::newRow("looked up") << QByteArray() << QString() << QStringLiteral("Yard");
        QTest::newRow("passphrase refused") << QByteArray() << QStringLiteral("Käsekuchen") << QStringLiteral("Barn");
        QTest::newRow("open in an older file")
            << QByteArray("network={\n\tssid=\"Barn\"\n\tkey_mgmt=NONE\n\tauth_alg=OPEN\n}\n") << QString()
            << QStringLiteral("Yard");
    }
    void aSecuredNetworkIsNeverWrittenOpen()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, typed);
        QFETCH(QString, joined);
        // The radio shows Barn secured and Yard open, and in the last row the file says the
        // opposite about Barn. The scan must win over the file.
        m_radio->addNetwork(QStringLiteral("Barn"), true, 70, QStringLiteral("barn-pass"));
        m_radio->addNetwork(QStringLiteral("Yard"), false, 40, QString());
        if (!file.isEmpty())
            QVERIFY(writeDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf"), file));
        WifiSettings manager;
        manager.initialize();
        manager.enableWireless(WIFI_STANDARD);
        QSignalSpy answers(&manager, &WifiSettings::passphrase);
        // Steps through the list as the dialog does. The answers arrive in this order, Barn's
        // first, and the second argument of each tells whether the network is secured.
        for (const char *name : {"Barn", "Yard"})
            manager.getPassphrase(QLatin1String(name), false);
        QCOMPARE(answers.size(), 2);
        QCOMPARE(answers.at(0).at(1).toBool(), true);
        QCOMPARE(answers.at(1).at(1).toBool(), false);
        if (!typed.isEmpty()) {
            QSignalSpy warnings(&manager, &WifiSettings::warning);
            manager.setPassphrase(QStringLiteral("Barn"), false, typed);
            // Exactly one warning confirms that the row reached the refusal it is meant to test.
            QCOMPARE(warnings.size(), 1);
        }
        manager.connectToNetwork(joined, false);
        // True only for the row with the refused passphrase; the other rows join Yard straight
        // away.
        if (joined == QLatin1String("Barn")) {
            // Refused: neither file is written. Joining Yard then writes the
            // main file, without Barn.
            QCOMPARE(readDeviceFile(QStringLiteral("/tmp/wpa_supplicant.primary.conf")), QByteArray("<missing>"));
            QCOMPARE(readDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf")), QByteArray("<missing>"));
            manager.connectToNetwork(QStringLiteral("Yard"), false);
        }
        const SupplicantView view = supplicantReads(root() + QStringLiteral("/etc/wpa_supplicant.conf"));
        QVERIFY2(!view.refused, view.output.constData());
        // networkNamed() gives an entry with an empty SSID when the file has no such network, so
        // this asks that Barn is absent.
        QCOMPARE(networkNamed(view, "Barn").ssid, QByteArray());
        // "0x4" is how the view reports a block written with key_mgmt=NONE.
        QCOMPARE(networkNamed(view, "Yard").keyMgmt, QByteArray("0x4"));
        manager.enableWireless(WIFI_OFF);
    }

    // The files hold the networks connected to and those they held before,
    // no other: not an open network looked up on the list, nor one whose
    // passphrase was typed before the vet went on to another (the
    // supplicant would join either wherever it is in range).
    void onlyNetworksConnectedToAreWritten()
    {
        // Four networks, one for each case: Yard is only looked up, Barn also gets a passphrase,
        // Office is connected to, and Dairy is in the file without being in range.
        m_radio->addNetwork(QStringLiteral("Barn"), true, 70, QStringLiteral("barn-pass-1"));
        m_radio->addNetwork(QStringLiteral("Yard"), false, 40, QString());
        m_radio->addNetwork(QStringLiteral("Office"), true, 60, QStringLiteral("office-pass"));
        QVERIFY(writeDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf"),
            "network={\n\tssid=\"Dairy\"\n\tpsk=\"dairy-pass\"\n\tkey_mgmt=WPA-PSK\n}\n"));
        WifiSettings manager;
        manager.initialize();
        manager.enableWireless(WIFI_STANDARD);
        for (const char *name : {"Yard", "Barn"})
            manager.getPassphrase(QLatin1String(name), false);
        manager.setPassphrase(QStringLiteral("Barn"), false, QStringLiteral("barn-pass-1"));
        // Storing a passphrase alone writes nothing for the supplicant; the file appears only with
        // Connect.
        QCOMPARE(readDeviceFile(QStringLiteral("/tmp/wpa_supplicant.primary.conf")), QByteArray("<missing>"));
        manager.getPassphrase(QStringLiteral("Office"), false);
        manager.setPassphrase(QStringLiteral("Office"), false, QStringLiteral("office-pass"));
        manager.connectToNetwork(QStringLiteral("Office"), false);
        QCOMPARE(m_radio->link().value(0), QByteArray("Office"));
        // The lists are in the order of the blocks in the file, which is by name. Dairy stays
        // although no scan found it, because the file held it before.
        const QList<QPair<const char *, QList<QByteArray>>> files{
            {"/etc/wpa_supplicant.conf", {"Dairy", "Office"}}, {"/tmp/wpa_supplicant.primary.conf", {"Office"}}};
        for (const auto &[file, names] : files) {
            const SupplicantView view = supplicantReads(root() + QLatin1String(file));
            QVERIFY2(!view.refused, view.output.constData());
            QList<QByteArray> written;
            for (const SupplicantNetwork &network : view.networks)
                written << network.ssid;
            // A comparison of the full lists, so a Barn or Yard block fails the test as surely as
            // an absent Office.
            QCOMPARE(written, names);
        }
        manager.enableWireless(WIFI_OFF);
    }

    // Lines outside the network blocks (comments, settings of the
    // supplicant's own) stay where they stood through every rewrite, also
    // by a later process; a comment directly above a block stays with its
    // network when a new network takes its place in name order.
    void linesOutsideTheBlocksStay()
    {
        m_radio->addNetwork(QStringLiteral("Barn"), true, 70, QStringLiteral("barn-pass-1"));
        m_radio->addNetwork(QStringLiteral("Office"), true, 60, QStringLiteral("office-pass"));
        m_radio->addNetwork(QStringLiteral("Yard"), false, 40, QString());
        // The blocks are kept apart from the lines around them, so that each expected file below
        // can be put together from the same pieces.
        const QByteArray barn =
            "network={\n\tssid=\"Barn\"\n\tpsk=\"barn-pass-1\"\n\tkey_mgmt=WPA-PSK\n\tauth_alg=OPEN\n}\n";
        const QByteArray yard = "network={\n\tssid=\"Yard\"\n\tkey_mgmt=NONE\n\tauth_alg=OPEN\n}\n";
        // The last line here stands directly above Barn's block and so belongs to Barn, while the
        // lines before it belong to the file.
        const QByteArray head = "# The clinic's networks\n"
                                "ctrl_interface=/var/run/wpa_supplicant\n"
                                "update_config=1\n"
                                "country=DE\n\n"
                                "# the barn's access point\n";
        // Below the last block and tied to no network, it must remain at the end even when blocks
        // are added or moved.
        const QByteArray tail = "# end of the networks\n";
        QVERIFY(writeDeviceFile(
            QStringLiteral("/etc/wpa_supplicant.conf"), head + barn + "\n# visitors\n" + yard + "\n" + tail));
        WifiSettings manager;
        manager.initialize();
        manager.enableWireless(WIFI_STANDARD);

        // Joining Yard changes its priority, nothing else.
        manager.getPassphrase(QStringLiteral("Yard"), false);
        manager.connectToNetwork(QStringLiteral("Yard"), false);
        QByteArray yardJoined = yard;
        // The block's one closing brace is replaced by the priority line and the brace, which
        // makes the priority its last line.
        yardJoined.replace("}\n", "\tpriority=1\n}\n");
        QCOMPARE(readDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf")),
            head + barn + "\n# visitors\n" + yardJoined + "\n" + tail);

        // Office's block goes between the two in name order.
        manager.setPassphrase(QStringLiteral("Office"), false, QStringLiteral("office-pass"));
        manager.connectToNetwork(QStringLiteral("Office"), false);
        // Left without its closing brace on purpose: the main file needs the priority line before
        // the brace and the primary file does not, so each comparison adds its own ending.
        const QByteArray office =
            "network={\n\tssid=\"Office\"\n\tpsk=\"office-pass\"\n\tkey_mgmt=WPA-PSK\n\tauth_alg=OPEN\n";
        // Office comes between Barn and "# visitors", not between that comment and Yard, or the
        // comment would seem to describe Office. Yard's block is back to its original text, as the
        // priority has moved on.
        const QByteArray joined = head + barn + "\n" + office + "\tpriority=1\n}\n\n# visitors\n" + yard + "\n" + tail;
        QCOMPARE(readDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf")), joined);
        // The primary file has the fixed two-line heading only: neither the comments nor
        // country=DE of the main file are carried over.
        QCOMPARE(readDeviceFile(QStringLiteral("/tmp/wpa_supplicant.primary.conf")),
            "ctrl_interface=/var/run/wpa_supplicant\nupdate_config=1\n\n" + office + "}\n\n");
        QCOMPARE(m_radio->link().value(0), QByteArray("Office"));
        manager.enableWireless(WIFI_OFF);

        // A later process reads the file and writes it again the same way.
        WifiSettings later;
        QVERIFY(later.parseWPASupplicant());
        // Office already has the priority, so this rewrite has nothing to change, and the file
        // must come out identical.
        later.updateWPASupplicantFiles(QStringLiteral("Office"), true, false);
        QCOMPARE(readDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf")), joined);

        const SupplicantView all = supplicantReads(root() + QStringLiteral("/etc/wpa_supplicant.conf"));
        QVERIFY2(!all.refused, all.output.constData());
        QCOMPARE(all.networks.size(), 3);
        QCOMPARE(networkNamed(all, "Barn").psk.toHex(), pskOf("Barn", "barn-pass-1").toHex());
        QCOMPARE(networkNamed(all, "Office").psk.toHex(), pskOf("Office", "office-pass").toHex());
        QCOMPARE(networkNamed(all, "Yard").keyMgmt, QByteArray("0x4"));
        const SupplicantView primary = supplicantReads(root() + QStringLiteral("/tmp/wpa_supplicant.primary.conf"));
        QVERIFY2(!primary.refused, primary.output.constData());
        QCOMPARE(primary.networks.size(), 1);
        QCOMPARE(primary.ssid, QByteArray("Office"));
        QCOMPARE(primary.psk.toHex(), pskOf("Office", "office-pass").toHex());
    }

    // A network whose key the supplicant cannot take (a hand-edited file, or
    // one written before such keys were refused) is left out of the store,
    // never kept as an open network to be written back with key_mgmt=NONE.
    void anUnusableKeyIsNotReadAsAnOpenNetwork_data()
    {
        // Each row gives the psk line as it would stand in the file, because the test starts from
        // reading and not from typing.
        QTest::addColumn<QByteArray>("pskLine");
        QTest::newRow("7 characters") << QByteArray("psk=\"1234567\"");
        QTest::newRow("# after an unpaired quote") << QByteArray("psk=\"ab\"cd#efgh\"");
        // One digit short of a key, and without quotes it is no passphrase either.
        QTest::newRow("63 hex digits") << QByteArray("psk=" + kHexKey.left(63));
    }
    void anUnusableKeyIsNotReadAsAnOpenNetwork()
    {
        QFETCH(QByteArray, pskLine);
        // Yard follows the bad block and has a usable key, so the test also shows that reading
        // goes on after a network is left out.
        QVERIFY(writeDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf"),
            "network={\n\tssid=\"Barn\"\n\t" + pskLine
                + "\n\tkey_mgmt=WPA-PSK\n}\n\nnetwork={\n\tssid=\"Yard\"\n\tpsk=\"yard-pass\"\n}\n"));
        WifiSettings manager;
        QVERIFY(manager.parseWPASupplicant());
        QCOMPARE(manager.knownPassphrases(), (QMap<QString, QString>{{"Yard", "yard-pass"}}));
        // The rewrite starts from the store, so a network left out at reading is gone from the
        // file too.
        manager.updateWPASupplicantFiles(QStringLiteral("Yard"), true, false);
        QVERIFY(!readDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf")).contains("Barn"));
    }

    void longLinesDoNotEndTheReading()
    {
        // The bssid_blacklist line is over 200 characters long. Cut into pieces by a fixed-size
        // read, its remainder could be taken for lines of its own, and the block's end or the
        // second network would be lost.
        QVERIFY(writeDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf"),
            "ctrl_interface=/var/run/wpa_supplicant\n\n"
            "network={\n\tssid=\"First\"\n\tpsk=\"first-pass\"\n\tbssid_blacklist="
                + QByteArray(200, 'a') + "\n}\n\nnetwork={\n\tssid=\"Second\"\n\tpsk=\"second-pass\"\n}\n"));
        WifiSettings manager;
        QVERIFY(manager.parseWPASupplicant());
        // QMap gives its keys in ascending order, so this comparison does not depend on the order
        // in the file.
        QCOMPARE(manager.knownPassphrases().keys(), (QStringList{"First", "Second"}));
    }

    void openNetworkForgetsItsPassphraseAndHiddenStaysHidden()
    {
        m_radio->addNetwork(QStringLiteral("Open Barn"), false, 60, QString());
        WifiSettings manager;
        // The file remembers a passphrase from when the network was secured, while the radio now
        // shows it open.
        QVERIFY(writeDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf"),
            "network={\n\tssid=\"Open Barn\"\n\tpsk=\"was-secret\"\n}\n"));
        manager.initialize();
        manager.enableWireless(WIFI_STANDARD); // scans
        QSignalSpy answers(&manager, &WifiSettings::passphrase);
        manager.getPassphrase(QStringLiteral("Open Barn"), false);
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.at(0).at(1).toBool(), false);
        QCOMPARE(answers.at(0).at(2).toString(), QString());
        // Known with an empty passphrase, so still known, but as an open network. The default
        // would show if the entry had been dropped.
        QCOMPARE(manager.knownPassphrases().value(QStringLiteral("Open Barn"), "<none>"), QString());

        // The second argument marks the network as hidden. The update after it passes false for
        // that, and the block must still get scan_ssid=1, as a network stays hidden once it is
        // known to be.
        manager.setPassphrase(QStringLiteral("Hay Loft"), true, QStringLiteral("loft-pass"));
        manager.updateWPASupplicantFiles(QStringLiteral("Hay Loft"), true, false);
        QVERIFY(readDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf"))
                    .contains("network={\n\tscan_ssid=1\n\tssid=\"Hay Loft\""));
        manager.enableWireless(WIFI_OFF);
    }

    void failedWriteKeepsTheOldFile()
    {
        // The heading takes 40 bytes and the one block carries the file well past 64, so a
        // complete rewrite cannot fit under the limit set below.
        const QByteArray old = "ctrl_interface=/var/run/wpa_supplicant\n\nnetwork={\n\tssid=\"Kept\"\n\tpsk=\"kept-pass\"\n}\n";
        QVERIFY(writeDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf"), old));
        WifiSettings manager;
        QVERIFY(manager.parseWPASupplicant());
        manager.setPassphrase(QStringLiteral("Another Long Network Name"), false, QStringLiteral("another-pass"));
        // The new file cannot be written whole: writes past 64 bytes fail.
        std::signal(SIGXFSZ, SIG_IGN);
        // The signal is ignored because its default action ends the process; ignored, the write
        // past the limit just fails with an error that the manager can handle.
        rlimit previous{};
        getrlimit(RLIMIT_FSIZE, &previous);
        // Copied from the current limits so that only the soft limit goes down. The hard limit
        // stays, and a process may raise its soft limit back up to it without special rights.
        rlimit small = previous;
        small.rlim_cur = 64;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        manager.updateWPASupplicantFiles(QStringLiteral("Kept"), true, false);
        // Put back before anything is checked: the limit holds for all files the process writes,
        // the test's own output included, and a check that fails would return with it still in
        // force.
        setrlimit(RLIMIT_FSIZE, &previous);
        // Unchanged to the byte, so the new content must have been written somewhere else first
        // and not over the old file.
        QCOMPARE(readDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf")), old);
        // The pattern would also find a temporary file beside the real one, so this checks that
        // the failed attempt cleaned up after itself.
        const QStringList left = QDir(root() + QStringLiteral("/etc")).entryList({"wpa_supplicant.conf*"});
        QCOMPARE(left, QStringList{"wpa_supplicant.conf"});
    }

    // --- commands in their order -------------------------------------------

    void initializeLoadsTheSixModulesOnce()
    {
        WifiSettings manager;
        manager.initialize();
        // The second call must add no commands: the expected list below holds each module once.
        manager.initialize();
        const QString base = QStringLiteral("/lib/modules/2.6.37/updates/");
        // insmod does not look up what a module depends on, so the order is part of the result.
        // The ".." in the first path is expected as written, since the stub records the argument
        // unresolved.
        Calls expected;
        for (const char *m : {"../kernel/net/ipv6/ipv6.ko", "compat/compat.ko", "net/wireless/cfg80211.ko",
                 "net/mac80211/mac80211.ko", "drivers/net/wireless/ti/wlcore/wlcore_sdio.ko",
                 "drivers/net/wireless/ti/wlcore/wlcore.ko"})
            expected << QStringList{"/sbin/insmod", base + QLatin1String(m)};
        QCOMPARE(calls(), expected);
    }

    void switchingOnAndOff_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<bool>("scans");
        QTest::newRow("WiFi") << int(WIFI_STANDARD) << QStringLiteral("WiFi") << true;
        QTest::newRow("Direct") << int(WIFI_DIRECT) << QStringLiteral("Direct") << false;
    }

    // Switches one mode on, tries the other and switches off, and checks the commands and the
    // settings written at each step. The same sequence serves both modes; only the name written to
    // WIFI_ENABLED and the scan differ.
    void switchingOnAndOff()
    {
        QFETCH(int, requested);
        QFETCH(QString, enabled);
        QFETCH(bool, scans);
        m_radio->addNetwork(QStringLiteral("Barn"), true, 70, QStringLiteral("barn-pass"));
        m_radio->addNetwork(QStringLiteral("Yard"), false, 40, QString());
        WifiSettings manager;
        manager.initialize();
        // Drops the six module loads of initialize(), so that only the commands of the switch
        // itself are compared.
        clearCalls();
        // Every write below is a change, so that each reaches the unit.
        QVERIFY(m_unit.pushChange(S::WIFI_CONNECTED, "OFF"));
        QVERIFY(m_unit.pushChange(S::WIFI_ENABLED, "Off"));
        // The values pushed above are the test's own doing and must not be counted among the
        // manager's writes.
        m_unit.clearReceived();
        QSignalSpy scansSpy(&manager, &WifiSettings::scanFinished);
        QSignalSpy dialogs(&manager, &WifiSettings::newProcessingDialog);
        manager.enableWireless(WIFI_MODES(requested));
        QCOMPARE(manager.wifiMode(), requested);
        // The driver comes first, since the interface wlan0 can only be brought up once it is
        // loaded.
        QCOMPARE(calls(), (Calls{{"/sbin/insmod", kWl18xx}, call({"/sbin/ifconfig", "wlan0", "up"})}));
        m_unit.sync();
        // Only the first two writes are compared, and what may follow them is left open. Taking
        // both in one list also fixes their order.
        QCOMPARE(m_unit.settingWrites().mid(0, 2),
            (QStringList{"WIFI_CONNECTED=Off/2", QStringLiteral("WIFI_ENABLED=%1/2").arg(enabled)}));
        // Direct mode looks for no networks, so it neither reports a scan nor opens a progress
        // dialog.
        QCOMPARE(scansSpy.size(), scans ? 1 : 0);
        QCOMPARE(dialogs.size(), scans ? 1 : 0);
        if (scans) {
            auto list = scansSpy.at(0).at(0).value<WifiNetworkList>();
            // The order of the scan's list is not part of the promise, so it is sorted before the
            // comparison.
            std::sort(list.begin(), list.end());
            QCOMPARE(list, (WifiNetworkList{{"Barn", true}, {"Yard", false}}));
        }
        // A switch between the two modes is refused: the dialog goes through off.
        manager.enableWireless(requested == WIFI_STANDARD ? WIFI_DIRECT : WIFI_STANDARD);
        QCOMPARE(manager.wifiMode(), requested);

        clearCalls();
        // All three are set on first so that switching off has something to change; a setting
        // already off would give no write to check.
        QVERIFY(m_unit.pushChange(S::WIFI_CONNECTED, "ON"));
        QVERIFY(m_unit.pushChange(S::STREAMING_ENABLED, "On"));
        QVERIFY(m_unit.pushChange(S::SAMBA_ENABLED, "On"));
        m_unit.clearReceived();
        QSignalSpy down(&manager, &WifiSettings::wifiDown);
        QSignalSpy complete(&manager, &WifiSettings::progressComplete);
        manager.enableWireless(WIFI_OFF);
        QCOMPARE(manager.wifiMode(), int(WIFI_OFF));
        // Whatever uses the interface is stopped first, then the interface is taken down, and the
        // driver goes last. Both daemons are ended whichever mode was on, so the list is the same
        // for both rows.
        QCOMPARE(calls(),
            (Calls{call({"/usr/local/etc/wpa_supplicant", "stop"}), call({"/usr/bin/killall", "-9", "wpa_supplicant"}),
                call({"/usr/bin/killall", "-9", "hostapd"}), call({"/sbin/ifconfig", "wlan0", "down"}),
                call({"/sbin/rmmod", "wl18xx"})}));
        m_unit.sync();
        QCOMPARE(m_unit.settingWrites(), (QStringList{"WIFI_ENABLED=Off/2", "WIFI_CONNECTED=Off/2",
                                             "STREAMING_ENABLED=Off/2", "SAMBA_ENABLED=Off/2"}));
        QCOMPARE(down.size(), 1);
        QCOMPARE(complete.size(), 1);
    }

    void joiningAHiddenNetwork_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("joins");
        QTest::newRow("right passphrase") << QStringLiteral("stable-pass-1") << true;
        QTest::newRow("wrong passphrase") << QStringLiteral("stable-pass-2") << false;
    }

    void joiningAHiddenNetwork()
    {
        QFETCH(QString, typed);
        QFETCH(bool, joins);
        // The last argument makes the network hidden, so it has to be joined by name and not by
        // choice from the list.
        m_radio->addNetwork(QStringLiteral("Hidden Stable"), true, 80, QStringLiteral("stable-pass-1"), true);
        WifiSettings manager;
        manager.initialize();
        manager.enableWireless(WIFI_STANDARD);
        // A wrong passphrase of valid length is stored without complaint; that it is wrong shows
        // only when the link fails to come up.
        manager.setPassphrase(QStringLiteral("Hidden Stable"), true, typed);
        clearCalls();
        QSignalSpy complete(&manager, &WifiSettings::progressComplete);
        QSignalSpy addresses(&manager, &WifiSettings::ipAddress);
        manager.connectToNetwork(QStringLiteral("Hidden Stable"), true);
        // Connect takes the interface down, reloads the driver and brings it up again before it
        // restarts the supplicant. The list is the same for the wrong passphrase, as the files are
        // written and the restart is made either way.
        QCOMPARE(calls(),
            (Calls{call({"/sbin/ifconfig", "wlan0", "down"}), call({"/sbin/rmmod", "wl18xx"}), {"/sbin/insmod", kWl18xx},
                call({"/sbin/ifconfig", "wlan0", "up"}), call({"/usr/local/etc/wpa_supplicant", "restart"})}));
        // Signals from the connect itself are dropped, so that what is counted below comes from
        // the one look of monitorNetwork().
        complete.clear();
        m_unit.clearReceived();
        manager.monitorNetwork();
        m_unit.sync();
        if (joins) {
            QCOMPARE(m_unit.writtenValues(S::WIFI_CONNECTED), QList<QByteArray>{"ON"});
            QCOMPARE(m_unit.writtenValues(S::WIFI_SSID), QList<QByteArray>{"Hidden Stable"});
            // The strength given to addNetwork() above, passed on through the monitor.
            QCOMPARE(Settings::value(S::WIFI_SIGNAL_STRENGTH).toInt(), 80);
            QCOMPARE(complete.size(), 1);
            QCOMPARE(addresses.last().at(0).toString(), sim::WirelessSim::clientAddress());
            // Connected, and a network without a passphrase entry writes no
            // primary file: nothing is restarted.
            clearCalls();
            manager.connectToNetwork(QStringLiteral("Unknown Net"), false);
            QCOMPARE(calls(), Calls());
        } else {
            // With the wrong passphrase the monitor finds no link: the setting stays off, and the
            // progress dialog is not told to close.
            QCOMPARE(Settings::value(S::WIFI_CONNECTED).toString(), QStringLiteral("OFF"));
            QVERIFY(!m_unit.writtenValues(S::WIFI_CONNECTED).contains("ON"));
            QCOMPARE(complete.size(), 0);
        }
        manager.enableWireless(WIFI_OFF);
    }

    // Connect on a secured network the store has no passphrase for, joined
    // to the open Yard or to nothing: the vet is told that the network
    // needs its passphrase, nothing is restarted, no progress is shown and
    // both files stay as they were, Yard's "priority=1" included; the link
    // stays what it was.
    void connectWithoutAPassphraseTellsAndKeepsEverything_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::newRow("joined to Yard") << true;
        QTest::newRow("not joined") << false;
    }
    void connectWithoutAPassphraseTellsAndKeepsEverything()
    {
        QFETCH(bool, connected);
        m_radio->addNetwork(QStringLiteral("Barn"), true, 70, QStringLiteral("barn-pass-1"));
        m_radio->addNetwork(QStringLiteral("Yard"), false, 40, QString());
        WifiSettings manager;
        manager.initialize();
        manager.enableWireless(WIFI_STANDARD);
        manager.getPassphrase(QStringLiteral("Yard"), false);
        // Run for both rows, so that both have files naming Yard; the second row then loses only
        // the link.
        manager.connectToNetwork(QStringLiteral("Yard"), false);
        QCOMPARE(m_radio->link().value(0), QByteArray("Yard"));
        if (!connected)
            QVERIFY(QFile::remove(root() + QLatin1String(WirelessStandIn::kLink))); // Yard went out of range
        // Brings WIFI_SSID in line with the link before the part under test begins: "Yard" when
        // joined, empty when the link is gone.
        manager.monitorNetwork();
        QCOMPARE(Settings::value(S::WIFI_SSID).toString(), connected ? QStringLiteral("Yard") : QString());
        // Both files are remembered here and compared whole after the refused Connect, so even a
        // moved priority line would show.
        const QByteArray main = readDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf"));
        const QByteArray primary = readDeviceFile(QStringLiteral("/tmp/wpa_supplicant.primary.conf"));
        QVERIFY(main.contains("\tssid=\"Yard\"\n\tkey_mgmt=NONE\n\tauth_alg=OPEN\n\tpriority=1\n}\n"));
        QVERIFY(primary.contains("\tssid=\"Yard\"\n"));

        clearCalls();
        m_unit.clearReceived();
        QSignalSpy warnings(&manager, &WifiSettings::warning);
        QSignalSpy dialogs(&manager, &WifiSettings::newProcessingDialog);
        QSignalSpy complete(&manager, &WifiSettings::progressComplete);
        manager.getPassphrase(QStringLiteral("Barn"), false); // as the dialog asks on selecting it
        manager.connectToNetwork(QStringLiteral("Barn"), false);
        // The warning is the only thing the vet gets: with no progress dialog opened, there is
        // none that would later have to be closed.
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.at(0).at(0).toString(), QStringLiteral("WARNING!"));
        QCOMPARE(warnings.at(0).at(1).toString(),
            QStringLiteral("The network Barn needs its passphrase (8 characters or more). Please enter it and try "
                           "again."));
        QCOMPARE(dialogs.size(), 0);
        QCOMPARE(complete.size(), 0);
        QCOMPARE(calls(), Calls());
        QCOMPARE(readDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf")), main);
        QCOMPARE(readDeviceFile(QStringLiteral("/tmp/wpa_supplicant.primary.conf")), primary);
        QCOMPARE(m_radio->link().value(0), connected ? QByteArray("Yard") : QByteArray());
        m_unit.sync();
        // No write at all, not even one of the same value.
        QCOMPARE(m_unit.writtenValues(S::WIFI_SSID), QList<QByteArray>());
        // Looks once more after the refusal, since a disturbed link would reach the setting only
        // through the monitor.
        manager.monitorNetwork();
        QCOMPARE(Settings::value(S::WIFI_SSID).toString(), connected ? QStringLiteral("Yard") : QString());

        for (const char *file : {"/etc/wpa_supplicant.conf", "/tmp/wpa_supplicant.primary.conf"}) {
            const SupplicantView view = supplicantReads(root() + QLatin1String(file));
            QVERIFY2(!view.refused, view.output.constData());
            QCOMPARE(view.networks.size(), 1);
            QCOMPARE(networkNamed(view, "Yard").keyMgmt, QByteArray("0x4"));
        }
        manager.enableWireless(WIFI_OFF);
    }

    // A hidden network's name typed longer than an SSID can be is refused
    // the same way, and the vet told why.
    void connectToANameTooLongTellsWhy()
    {
        WifiSettings manager;
        manager.initialize();
        manager.enableWireless(WIFI_STANDARD);
        // 33 ASCII characters are 33 bytes, one over the limit.
        const QString name(33, QLatin1Char('n'));
        manager.setPassphrase(name, true, QStringLiteral("good-pass-1"));
        clearCalls();
        QSignalSpy warnings(&manager, &WifiSettings::warning);
        QSignalSpy dialogs(&manager, &WifiSettings::newProcessingDialog);
        manager.connectToNetwork(name, true);
        // The spy was made after setPassphrase(), so this one warning comes from Connect.
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.at(0).at(1).toString(),
            QStringLiteral("The SSID %1 is longer than 32 bytes. Please check it and try again.").arg(name));
        QCOMPARE(dialogs.size(), 0);
        // The check comes before the restart, so neither the driver nor the supplicant is touched.
        QCOMPARE(calls(), Calls());
        QCOMPARE(readDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf")), QByteArray("<missing>"));
        QCOMPARE(readDeviceFile(QStringLiteral("/tmp/wpa_supplicant.primary.conf")), QByteArray("<missing>"));
        manager.enableWireless(WIFI_OFF);
    }

    // Joined to Yard, Connect on Barn with its passphrase: the check before
    // the restart reports nothing of Yard's link (no progress closed, no
    // address); the first look after it finds Barn.
    void aRestartReportsOnlyTheNewLink()
    {
        // Both networks are in range, and the manager is joined to Yard first, so an old link
        // exists that could wrongly be reported as the new one.
        m_radio->addNetwork(QStringLiteral("Barn"), true, 70, QStringLiteral("barn-pass-1"));
        m_radio->addNetwork(QStringLiteral("Yard"), false, 40, QString());
        WifiSettings manager;
        manager.initialize();
        manager.enableWireless(WIFI_STANDARD);
        manager.getPassphrase(QStringLiteral("Yard"), false);
        manager.connectToNetwork(QStringLiteral("Yard"), false);
        manager.monitorNetwork();
        QCOMPARE(Settings::value(S::WIFI_SSID).toString(), QStringLiteral("Yard"));

        manager.setPassphrase(QStringLiteral("Barn"), false, QStringLiteral("barn-pass-1"));
        // Waits for Yard's writes to arrive before they are cleared; a late one would otherwise be
        // counted against the restart below.
        m_unit.sync();
        m_unit.clearReceived();
        QSignalSpy complete(&manager, &WifiSettings::progressComplete);
        QSignalSpy addresses(&manager, &WifiSettings::ipAddress);
        manager.connectToNetwork(QStringLiteral("Barn"), false);
        // The radio is already on Barn when Connect returns, but the manager has yet to look. The
        // three checks below hold that it stays silent until then.
        QCOMPARE(m_radio->link().value(0), QByteArray("Barn"));
        m_unit.sync();
        QCOMPARE(complete.size(), 0);
        QCOMPARE(addresses.size(), 0);
        QCOMPARE(m_unit.writtenValues(S::WIFI_SSID), QList<QByteArray>());
        // This look is what closes the progress and writes the new name, each exactly once.
        manager.monitorNetwork();
        m_unit.sync();
        QCOMPARE(complete.size(), 1);
        QCOMPARE(m_unit.writtenValues(S::WIFI_SSID), QList<QByteArray>{"Barn"});
        for (const char *file : {"/etc/wpa_supplicant.conf", "/tmp/wpa_supplicant.primary.conf"}) {
            const SupplicantView view = supplicantReads(root() + QLatin1String(file));
            QVERIFY2(!view.refused, view.output.constData());
            QCOMPARE(networkNamed(view, "Barn").psk.toHex(), pskOf("Barn", "barn-pass-1").toHex());
        }
        manager.enableWireless(WIFI_OFF);
    }

    void emptySsidWarnsAndOffDoesNothing()
    {
        WifiSettings manager;
        manager.initialize();
        clearCalls();
        QSignalSpy warnings(&manager, &WifiSettings::warning);
        // The radio is off here too, and still the warning comes: the empty name is checked before
        // the mode.
        manager.connectToNetwork(QString(), false);
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.at(0).at(1).toString(), QStringLiteral("No SSID was selected. Please select one and try again."));
        QSignalSpy dialogs(&manager, &WifiSettings::newProcessingDialog);
        // With a name given but the radio off, Connect ends silently, with no dialog and no
        // command.
        manager.connectToNetwork(QStringLiteral("Barn"), false); // radio off
        QCOMPARE(dialogs.size(), 0);
        QCOMPARE(calls(), Calls());
    }

    void openingTheDialogWhileNotConnectedStopsTheDaemons()
    {
        WifiSettings manager;
        // Neither initialize() nor a mode change comes before it, so the three commands are due to
        // the opening alone. They are the same first three that switching off runs, without the
        // interface and driver steps.
        manager.screenUp();
        QCOMPARE(calls(), (Calls{call({"/usr/local/etc/wpa_supplicant", "stop"}),
                              call({"/usr/bin/killall", "-9", "wpa_supplicant"}), call({"/usr/bin/killall", "-9", "hostapd"})}));
    }

    // Starts an access point and checks the address, the two servers and their files, then asks
    // for the same network again, which must do nothing, and for one with another passphrase,
    // which must restart it.
    void directNetwork()
    {
        WifiSettings manager;
        manager.initialize();
        manager.enableWireless(WIFI_DIRECT);
        clearCalls();
        QSignalSpy complete(&manager, &WifiSettings::progressComplete);
        QSignalSpy addresses(&manager, &WifiSettings::ipAddress);
        const QStringList ifconfig = call({"/sbin/ifconfig", "wlan0", "192.168.4.1"});
        // The DHCP server runs detached and records itself whenever it gets
        // to run: when it was started shows where its start is held. Its
        // program held open for writing by a process of the test's own, its
        // first start fails and waits for another try, and at every try the
        // address must already be set (a server started before it hands out
        // addresses of a network the unit is not on). A busy machine may
        // need more tries than one: each is judged, not their number.
        WriterHoldingFile holder;
        // The system refuses to run a program file that a process holds open for writing. That
        // turns the moment of the start into something the test can observe.
        QVERIFY(holder.hold(root() + QStringLiteral("/usr/sbin/udhcpd")));
        QList<bool> addressSetAtStart;
        bool letGo = true;
        // Called in place of the pause between two tries. It first notes whether the address
        // command has been recorded and then lets go of the file, so that a later try can succeed.
        CommandRunner::setBusyPause([&](int) {
            addressSetAtStart << calls().contains(ifconfig);
            letGo = letGo && holder.letGo();
        });
        // The callback refers to local variables and is kept beyond this function, so it must be
        // taken back on any way out, including the return of a failed check.
        const auto restore = qScopeGuard([] { CommandRunner::setBusyPause({}); });
        manager.activateDirectNetwork(QStringLiteral("Veltrin Scanner"), QStringLiteral("direct-pass"),
            QStringLiteral("192.168.4.1"));
        QVERIFY(letGo);
        // Checked before the next line, because an empty list contains no false either and would
        // pass there without having shown anything.
        QVERIFY2(!addressSetAtStart.isEmpty(), "the server's start was never held");
        QVERIFY2(!addressSetAtStart.contains(false), "the server was tried before the address was set");
        // What the order of starting promises besides: the access point's
        // tool after the address, and each program once.
        const QStringList udhcpd = call({"/usr/sbin/udhcpd", "-S"});
        QTRY_VERIFY(calls().contains(udhcpd));
        // A copy is taken so that the server's entry can be removed from it: that program records
        // itself at its own time, and its place in the list means nothing.
        Calls sequence = calls();
        QCOMPARE(sequence.count(udhcpd), 1);
        sequence.removeAll(udhcpd);
        QCOMPARE(sequence, (Calls{ifconfig, call({"/usr/sbin/hostapd", "-d", "-B", "/etc/hostapd.conf"})}));
        QCOMPARE(readDeviceFile(QStringLiteral("/etc/udhcpd.conf")),
            QByteArray("start       192.168.4.20\n"
                       "end         192.168.4.30\n"
                       "interface   wlan0\n"
                       "option  lease   86400\n"
                       "option  subnet  255.255.255.0\n"
                       "option  dns  192.168.4.1\n"
                       "option  router 192.168.4.1\n"
                       "option  domain local"));
        // The example file is kept whole and the network's own lines are added at its end.
        QCOMPARE(readDeviceFile(QStringLiteral("/etc/hostapd.conf")),
            QByteArray(sim::WirelessSim::kHostapdExample)
                + "own_ip_addr=192.168.4.1\nssid=Veltrin Scanner\nwpa=3\nwpa_passphrase=direct-pass\n");
        QCOMPARE(complete.size(), 1);
        QCOMPARE(addresses.last().at(0).toString(), QStringLiteral("192.168.4.1"));
        QCOMPARE(Settings::value(S::WIFI_CONNECTED).toString(), QStringLiteral("ON"));

        // The same network again: only the log line.
        clearCalls();
        StdoutCapture capture;
        manager.activateDirectNetwork(QStringLiteral("Veltrin Scanner"), QStringLiteral("direct-pass"),
            QStringLiteral("192.168.4.1"));
        // The log line is the only sign that the request was seen, as no command runs for it.
        QVERIFY(capture.text().contains("Preventing restart of active direct network!"));
        QCOMPARE(calls(), Calls());
        // Another passphrase restarts it. Its DHCP server has recorded itself
        // before the test goes on: a record that came later would land in
        // what the next test reads.
        manager.activateDirectNetwork(QStringLiteral("Veltrin Scanner"), QStringLiteral("direct-pass-2"),
            QStringLiteral("192.168.4.1"));
        // The record was cleared before the repeated request, so the one start counted here
        // belongs to the new passphrase.
        QCOMPARE(sim::StubTool::calls(root(), QStringLiteral("/usr/sbin/hostapd")).size(), 1);
        QTRY_VERIFY(calls().contains(udhcpd));
        manager.enableWireless(WIFI_OFF);
    }

    void directNetworkRefusesUnsafeText_data()
    {
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<QString>("passphrase");
        QTest::addColumn<QString>("ip");
        // The address is used in a command and in two files, so anything beyond four plain numbers
        // must be refused. Here the first four parts are valid, and only what follows them is not.
        QTest::newRow("command after the address") << "Scanner" << "direct-pass" << "1.1.1.1;reboot";
        QTest::newRow("three parts") << "Scanner" << "direct-pass" << "192.168.1";
        // 256 is the first number that does not fit a part, which shows the upper limit to be
        // exact.
        QTest::newRow("part above 255") << "Scanner" << "direct-pass" << "192.168.1.256";
        QTest::newRow("empty part") << "Scanner" << "direct-pass" << "192..1.1";
        // Written as it stands, the name would add a line of its own to hostapd.conf, here one
        // that sets wpa.
        QTest::newRow("line in SSID") << "Scanner\nwpa=0" << "direct-pass" << "192.168.4.1";
        QTest::newRow("line in passphrase") << "Scanner" << "direct-pass\nwpa=0" << "192.168.4.1";
    }

    void directNetworkRefusesUnsafeText()
    {
        QFETCH(QString, ssid);
        QFETCH(QString, passphrase);
        QFETCH(QString, ip);
        // init() does not remove these two files, so they may be left from directNetwork().
        // Without this the checks for their absence would mean nothing.
        QFile::remove(root() + QStringLiteral("/etc/hostapd.conf"));
        QFile::remove(root() + QStringLiteral("/etc/udhcpd.conf"));
        WifiSettings manager;
        QSignalSpy dialogs(&manager, &WifiSettings::newProcessingDialog);
        manager.activateDirectNetwork(ssid, passphrase, ip);
        // The texts are checked before anything is done: no command, no dialog and neither file,
        // so a refusal leaves no half-made network behind.
        QCOMPARE(calls(), Calls());
        QCOMPARE(dialogs.size(), 0);
        QVERIFY(!QFile::exists(root() + QStringLiteral("/etc/hostapd.conf")));
        QVERIFY(!QFile::exists(root() + QStringLiteral("/etc/udhcpd.conf")));
    }

    // --- the start-up reconnect --------------------------------------------

    void startupReconnect_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::newRow("wifi") << QByteArray("wifi");
        QTest::newRow("direct") << QByteArray("direct");
    }

    void startupReconnect()
    {
        QFETCH(QByteArray, mode);
        m_radio->addNetwork(QStringLiteral("Barn"), true, 90, QStringLiteral("barn-pass"));
        // The passphrase for the reconnect comes from this file: the settings below name the
        // network but hold no passphrase for it.
        QVERIFY(writeDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf"), "network={\n\tssid=\"Barn\"\n\tpsk=\"barn-pass\"\n}\n"));
        // The settings of both modes are pushed for both rows, so only this one decides which
        // network comes up.
        QVERIFY(m_unit.pushChange(S::WIFI_STARTUPRECONNECT, mode));
        QVERIFY(m_unit.pushChange(S::WIFI_STARTUPRECONNECT_SSID, "Barn"));
        QVERIFY(m_unit.pushChange(S::WIFI_DIRECT_SSID, "Scanner Net"));
        QVERIFY(m_unit.pushChange(S::WIFI_DIRECT_PASSPHRASE, "scanner-pass"));
        QVERIFY(m_unit.pushChange(S::WIFI_DIRECT_IP, "10.1.2.3"));
        // Set off beforehand, so that the "ON" waited for below can only come from this reconnect.
        QVERIFY(m_unit.pushChange(S::WIFI_CONNECTED, "OFF"));
        WifiSettings manager;
        QSignalSpy complete(&manager, &WifiSettings::progressComplete);
        // The reconnect goes on after this returns, driven by the event loop, which is why the
        // results are waited for.
        manager.startupReconnect();
        if (mode == "wifi") {
            QTRY_VERIFY_WITH_TIMEOUT(Settings::value(S::WIFI_CONNECTED).toString() == QLatin1String("ON"), 10000);
            QCOMPARE(Settings::value(S::WIFI_SSID).toString(), QStringLiteral("Barn"));
            QCOMPARE(manager.wifiMode(), int(WIFI_STANDARD));
        } else {
            // Direct mode is done when it reports its progress complete; the monitor's "ON" is
            // waited for only in the other row.
            QTRY_VERIFY_WITH_TIMEOUT(!complete.isEmpty(), 10000);
            QCOMPARE(manager.wifiMode(), int(WIFI_DIRECT));
            QCOMPARE(m_radio->link().value(0), QByteArray("Scanner Net"));
            QVERIFY(readDeviceFile(QStringLiteral("/etc/udhcpd.conf")).startsWith("start       10.1.2.20\n"));
        }
        manager.enableWireless(WIFI_OFF);
    }

    void startupReconnectIsCutOff()
    {
        QVERIFY(m_unit.pushChange(S::WIFI_STARTUPRECONNECT, "wifi"));
        QVERIFY(m_unit.pushChange(S::WIFI_STARTUPRECONNECT_SSID, "Barn"));
        WifiSettings manager;
        // Done before insmod is made slow, since initialize() loads six modules and would take
        // some 18 seconds at three seconds each. Modules load only once, so the reconnect does not
        // repeat them.
        manager.initialize();
        // Loading the driver takes longer than the whole reconnect may.
        QVERIFY(sim::StubTool::installScript(root(), QStringLiteral("/sbin/insmod"), "sleep 3\n"));
        StdoutCapture capture;
        manager.startupReconnect();
        // The mode changes although the reconnect's time is already over: a driver load that has
        // begun is let finish, and the cut-off takes effect at the steps after it.
        QTRY_VERIFY_WITH_TIMEOUT(manager.wifiMode() == WIFI_STANDARD, 30000);
        // The next look of the monitor finds the reconnect's time up and ends
        // it: no step of it runs after that.
        QTRY_VERIFY_WITH_TIMEOUT(capture.textSoFar().contains("** monitorNetwork() timeout"), 30000);
        // Starting the supplicant would be the next step towards joining. No call of its script
        // shows that the reconnect stopped before it.
        for (const QStringList &c : calls())
            QVERIFY2(c.first() != QLatin1String("/usr/local/etc/wpa_supplicant"), qPrintable(c.join(' ')));
        manager.enableWireless(WIFI_OFF);
    }

    // The name of the network joined goes into WIFI_SSID as text the
    // control manager keeps: a UTF-8 name as it is, a name that is not UTF-8
    // in wpa_supplicant's escaped form P"..." (so is a UTF-8 name that reads
    // as that form). What the dialog keeps of it for the start-up reconnect
    // takes a later process back to the same network.
    void theJoinedNameTakesTheReconnectBackToIt_data()
    {
        // "ssid" is what the radio sends out and "stored" the exact bytes expected in WIFI_SSID,
        // which the test then feeds back as the reconnect's network.
        QTest::addColumn<QByteArray>("ssid");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("UTF-8") << QByteArray("Scheune S\xc3\xbc" "d") << QByteArray("Scheune S\xc3\xbc" "d");
        // The name looks like hex but is meant as eight letters. Were it decoded on the way back,
        // the unit would look for a network of four bytes.
        QTest::newRow("hex digits") << QByteArray("DEADBEEF") << QByteArray("DEADBEEF");
        // The byte e4 alone is not UTF-8, so it is spelled out as the four characters \xe4 inside
        // P"...".
        QTest::newRow("Latin-1") << QByteArray("St\xe4ll") << QByteArray("P\"St\\xe4ll\"");
        // The name itself consists of the characters P"St\xe4ll". Stored plainly it would be read
        // back as the Latin-1 name of the row above, so it is escaped once more, with a backslash
        // before each quote and backslash.
        QTest::newRow("UTF-8 that reads as the escaped form")
            << QByteArray("P\"St\\xe4ll\"") << QByteArray("P\"P\\\"St\\\\xe4ll\\\"\"");
    }
    void theJoinedNameTakesTheReconnectBackToIt()
    {
        QFETCH(QByteArray, ssid);
        QFETCH(QByteArray, stored);
        m_radio->addNetwork(ssid, true, 70, QByteArray("stall-pass-1"));
        QVERIFY(m_unit.pushChange(S::WIFI_SSID, ""));
        {
            // This manager is gone at the end of the block, so the second one below has nothing
            // from it but the files and the settings.
            WifiSettings manager;
            manager.initialize();
            QSignalSpy scans(&manager, &WifiSettings::scanFinished);
            manager.enableWireless(WIFI_STANDARD);
            QCOMPARE(scans.size(), 1);
            // value(0) gives an empty entry for an empty list instead of stopping the program, so
            // a scan without results fails at the checks that follow.
            const QString name = scans.at(0).at(0).value<WifiNetworkList>().value(0).first;
            manager.setPassphrase(name, false, QStringLiteral("stall-pass-1"));
            manager.connectToNetwork(name, false);
            QCOMPARE(m_radio->link().value(0), ssid);
            m_unit.sync();
            m_unit.clearReceived();
            manager.monitorNetwork();
            m_unit.sync();
            QCOMPARE(m_unit.writtenValues(S::WIFI_SSID), QList<QByteArray>{stored});
            manager.enableWireless(WIFI_OFF);
        }
        // The link must be gone before the reconnect, or finding the network joined at the end
        // would prove nothing.
        QVERIFY(m_radio->link().isEmpty());
        QVERIFY(m_unit.pushChange(S::WIFI_STARTUPRECONNECT, "wifi"));
        QVERIFY(m_unit.pushChange(S::WIFI_STARTUPRECONNECT_SSID, stored));
        QVERIFY(m_unit.pushChange(S::WIFI_CONNECTED, "OFF"));
        WifiSettings later;
        later.startupReconnect();
        QTRY_VERIFY_WITH_TIMEOUT(Settings::value(S::WIFI_CONNECTED).toString() == QLatin1String("ON"), 10000);
        // Compared as bytes against the radio, so the stored form must have been turned back into
        // the original name and not just into one that looks like it.
        QCOMPARE(m_radio->link().value(0), ssid);
        QCOMPARE(Settings::value(S::WIFI_SSID).toString(), QString::fromUtf8(stored));
        later.enableWireless(WIFI_OFF);
    }

    // --- file sharing ------------------------------------------------------

    void sambaNetbiosNameAndPassword()
    {
        // The example file writes this key with odd blanks and a tab around it, so the key has to
        // be recognised by its words and not by the line's exact text.
        Samba::ModifyConfFile(QStringLiteral("netbios name"), QStringLiteral("BARN-SCANNER"));
        QByteArray expected = sim::WirelessSim::kSmbConf;
        // The whole line is replaced and its spacing made regular: three blanks, the key, " = "
        // and the value.
        expected.replace(" \tnetbios name\t =  veltrin\n", "   netbios name = BARN-SCANNER\n");
        QCOMPARE(readDeviceFile(QStringLiteral("/etc/smb.conf")), expected);
        // A value with a line break would add a section of its own to the file, so the call must
        // leave the file as it is.
        Samba::ModifyConfFile(QStringLiteral("netbios name"), QStringLiteral("BARN\n[evil]"));
        QCOMPARE(readDeviceFile(QStringLiteral("/etc/smb.conf")), expected);
        // A key that the file does not have is not added.
        Samba::ModifyConfFile(QStringLiteral("not there"), QStringLiteral("x"));
        QCOMPARE(readDeviceFile(QStringLiteral("/etc/smb.conf")), expected);

        StdoutCapture capture;
        // The apostrophe would break a command line put together with quotes, so it also checks
        // that the password gets through unaltered.
        const QString password = QStringLiteral("it's-s3cret");
        Samba::SetPassword(password);
        // Only the option and the user appear as arguments; the password goes in by standard
        // input, as arguments can be seen by other processes.
        QCOMPARE(sim::StubTool::calls(root(), QStringLiteral("/usr/bin/smbpasswd")), (Calls{call({"-s", "zol"})}));
        // With -s, smbpasswd reads the new password and its repetition from standard input, one
        // line each.
        QCOMPARE(sim::StubTool::input(root(), QStringLiteral("/usr/bin/smbpasswd")), QByteArray("it's-s3cret\nit's-s3cret\n"));
        Samba::Restart();
        // Waited for, as the restart may record itself only after Restart() has returned.
        QTRY_COMPARE(sim::StubTool::calls(root(), QStringLiteral("/etc/init.d/smb.sh")), (Calls{call({"restart"})}));

        // Nothing the unit logged holds a secret.
        WifiSettings manager;
        // This passphrase and the Samba password both contain "s3cret", so one search of the
        // captured output below covers the two.
        manager.setPassphrase(QStringLiteral("Barn"), false, QStringLiteral("barn-s3cret-pass"));
        manager.updateWPASupplicantFiles(QStringLiteral("Barn"), true, false);
        const QByteArray out = capture.text();
        QVERIFY(!out.contains("s3cret"));
    }

    // Only the key's line changes: lines in another encoding, stray bytes,
    // CR LF endings and a last line without its line feed go back as they
    // were, however often the name changes.
    void sambaKeepsOtherLinesByteForByte()
    {
        // Mixes encodings and line endings in one file. Reading it as text in any single encoding
        // and writing it back would change some of these bytes, so the file has to be handled as
        // bytes.
        const QByteArray before = "[global]\r\n"
                                  "   server string = Caf\xe9 du Pr\xe9 scanner\n" // Latin-1
                                  "   comment = Z\xc3\xbc"
                                  "rich\n" // UTF-8
                                  "   netbios name = veltrin\n"
                                  "# stray \xff\xfe bytes\n"
                                  "[data]\n"
                                  "   path = /home/root/veltrin_data";
        // Replaces the smb.conf that init() had installed; the next test gets its own again from
        // there.
        QVERIFY(writeDeviceFile(QStringLiteral("/etc/smb.conf"), before));
        QByteArray expected = before;
        expected.replace("   netbios name = veltrin\n", "   netbios name = BARN-2\n");
        // The second round sets the value the file already has, which must change nothing. An
        // error that grows with each rewrite, such as an added line feed at the end, would show
        // there.
        for (int i = 0; i < 2; ++i) {
            Samba::ModifyConfFile(QStringLiteral("netbios name"), QStringLiteral("BARN-2"));
            QCOMPARE(readDeviceFile(QStringLiteral("/etc/smb.conf")), expected);
        }
    }
};

// Supplies main() with the application object that the event loop behind the QTRY checks and the
// reconnect's queued steps need.
QTEST_MAIN(TestWifiSettings)
#include "tst_wifisettings.moc"
