// The "Wifi" dialog against the WiFi manager on its own thread, the
// control-manager stand-in and the radio's stand-in under the test's device
// root: the debounced mode change and its road through off, the forced end
// of file sharing, the direct network's refusals, the shared folder's paths,
// applying file sharing on close and the progress dialogs. Pictures go to
// screens/.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"

#include "ButtonBar.h"
#include "ButtonField.h"
#include "ComboBoxField.h"
#include "DeviceRoot.h"
#include "DialogBackKey.h"
#include "EnumField.h"
#include "KeyContainer.h"
#include "LeftRightComboBox.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "OnscreenKeyboard.h"
#include "ProcessingDialog.h"
#include "ScreenFrame.h"
#include "Settings.h"
#include "StackedDialogField.h"
#include "StaticTextField.h"
#include "StubTool.h"
#include "SupplicantView.h"
#include "WifiDialog.h"
#include "WifiSettings.h"
#include "WirelessSim.h"
#include "mainwindow.h"
#include "wireless/WirelessInterface.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <memory>

namespace {
using S = Cfg_Settings;

QString root()
{
    return DeviceRoot::root();
}

bool choose(DialogField *field, const QString &option)
{
    auto *choice = qobject_cast<EnumField *>(field);
    if (!choice || !choice->buttonGroup())
        return false;
    for (QAbstractButton *button : choice->buttonGroup()->buttons()) {
        if (button->text() == option) {
            button->click();
            return true;
        }
    }
    return false;
}

QByteArray readDeviceFile(const QString &devicePath)
{
    QFile file(root() + devicePath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Chooses a network of the list as the vet does: its entry becomes
// current and is activated.
bool select(WifiDialog *dialog, const QString &ssid)
{
    QComboBox *combo = dialog->networks()->comboBox();
    const int index = combo->findText(ssid, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index <= 0)
        return false;
    combo->setCurrentIndex(index);
    emit combo->textActivated(ssid);
    return true;
}

// Types text into the focused widget a key at a time, as the keypad does.
void type(const QString &text)
{
    for (const QChar c : text) {
        const int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A + (c.toLower().unicode() - 'a');
        pressKey(key, QString(c));
    }
}

QList<int> modes(const QSignalSpy &spy)
{
    QList<int> list;
    for (const QList<QVariant> &arguments : spy)
        list << arguments.at(0).value<WIFI_MODES>();
    return list;
}
} // namespace

class TestWifiDialog : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    std::unique_ptr<sim::WirelessSim> m_radio;
    // The networks in range every test starts with.
    QByteArray m_networks;

    WifiDialog *open() { return show(new WifiDialog); }

    // Shows a dialog made by the test, which may watch it first: its opening
    // starts the mode run of a second later, which a loaded machine may
    // bring before the dialog's window is active.
    WifiDialog *show(WifiDialog *dialog)
    {
        if (!dialog->Install(-1, true) || !QTest::qWaitFor([&] { return dialog->dialogWindow()->isActiveWindow(); }))
            return nullptr;
        return dialog;
    }

    // Makes the dialog's window the active one, as it is for the keypad.
    bool activate(WifiDialog *dialog)
    {
        dialog->dialogWindow()->activateWindow();
        return QTest::qWaitFor([&] { return dialog->dialogWindow()->isActiveWindow(); });
    }

    // Waits for the mode run 1 s after opening, and for the manager.
    bool reaches(int mode)
    {
        return QTest::qWaitFor([&] { return WifiSettings::Instance()->wifiMode() == mode; }, 15000);
    }

    // The radio in client mode before the dialog opens, as after the
    // start-up reconnect: the dialog opens in WiFi mode and rescans, without
    // the radio's start-up progress (which runs its whole time when no
    // network is joined).
    bool radioOn()
    {
        QMetaObject::invokeMethod(WifiSettings::Instance(), "initialize", Qt::QueuedConnection);
        QMetaObject::invokeMethod(
            WifiSettings::Instance(), "enableWireless", Qt::QueuedConnection, Q_ARG(WIFI_MODES, WIFI_STANDARD));
        return reaches(WIFI_STANDARD) && wifiManagerCaughtUp();
    }


    void closeAll()
    {
        bar()->DeleteHandlers<SmartDialog>();
        drainDeletes();
    }

    // Joins ssid through the dialog, with its passphrase when it has one,
    // and with connected false lets it go out of range again.
    bool join(WifiDialog *dialog, const QString &ssid, const QString &passphrase, bool connected)
    {
        if (!select(dialog, ssid)
            || !QTest::qWaitFor([&] { return dialog->connectRow()->buttons().first()->isEnabled(); }))
            return false;
        if (!passphrase.isEmpty()) {
            if (!QTest::qWaitFor([&] { return dialog->passphraseRow()->lineEdit()->isEnabled(); }))
                return false;
            dialog->passphraseRow()->setValue(passphrase);
            dialog->passphraseEditingFinished();
        }
        dialog->connectRow()->buttons().first()->click();
        // The progress closes when the monitor reports the link.
        if (!QTest::qWaitFor([&] { return Settings::value(S::WIFI_SSID).toString() == ssid; }, 30000)
            || !QTest::qWaitFor([&] { return dialog->status()->value() == QLatin1String("Connected"); }, 30000)
            || !QTest::qWaitFor([&] { return !bar()->Find<ProcessingDialog>(); }, 30000))
            return false;
        if (connected)
            return true;
        return QFile::remove(root() + QLatin1String(WirelessStandIn::kLink))
            && QTest::qWaitFor([&] { return dialog->status()->value() == QLatin1String("Not Connected"); }, 20000);
    }

    // Opens the dialog, switches it to WiFi with the keypad as the vet does
    // (unless the radio is on already) and moves Down to the network list,
    // once listed is on it and no progress is over the dialog (the keys go
    // to the dialog's window). The radio's start-up progress ends after its
    // time, shortened as the manager's pauses are.
    WifiDialog *openOnTheNetworks(const QString &listed)
    {
        WifiDialog *dialog = open();
        if (!dialog || !dialog->field(QStringLiteral("WiFi Mode"))->contains(QApplication::focusWidget()))
            return nullptr;
        if (WifiSettings::Instance()->wifiMode() == WIFI_OFF)
            pressKey(Qt::Key_Right); // Off to WiFi
        QComboBox *combo = dialog->networks()->comboBox();
        if (!reaches(WIFI_STANDARD) || !QTest::qWaitFor([&] { return combo->findText(listed) > 0; }, 10000)
            || !wifiManagerCaughtUp() || !QTest::qWaitFor([&] { return !bar()->Find<ProcessingDialog>(); }, 60000)
            || !activate(dialog))
            return nullptr;
        pressKey(Qt::Key_Down);
        return dialog->networks()->contains(QApplication::focusWidget()) ? dialog : nullptr;
    }

    // On the network list, Right until name is the one chosen.
    static bool stepTo(WifiDialog *dialog, const QString &name)
    {
        QComboBox *combo = dialog->networks()->comboBox();
        for (int i = 0; i < combo->count() && combo->currentText() != name; ++i)
            pressKey(Qt::Key_Right);
        return combo->currentText() == name;
    }

    // On the network list, chooses ssid with Right, or types it into the
    // empty entry for a hidden network, then Down to the passphrase once the
    // manager has answered for the network.
    bool downToThePassphrase(WifiDialog *dialog, const QString &ssid, bool hidden)
    {
        QLineEdit *field = dialog->passphraseRow()->lineEdit();
        if (hidden) {
            if (dialog->networks()->comboBox()->currentIndex() != 0)
                return false;
            type(ssid);
        } else if (!stepTo(dialog, ssid) || !QTest::qWaitFor([&] { return field->isEnabled(); })) {
            return false;
        }
        if (!wifiManagerCaughtUp())
            return false;
        pressKey(Qt::Key_Down);
        return QApplication::focusWidget() == field;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A fifth of the manager's pauses and waits, and of the radio's
        // start-up progress (1.6 s of 8): short, yet long enough for the
        // stubs on a busy machine.
        qputenv("VELTRIN_WIFI_TIME_PERCENT", "20");
        QVERIFY(m_unit.start());
        m_radio = std::make_unique<sim::WirelessSim>(root());
        QVERIFY(m_radio->install());
        QVERIFY(m_radio->addNetwork(QStringLiteral("Barn"), true, 75, QStringLiteral("barn-pass-1")));
        QVERIFY(m_radio->addNetwork(QStringLiteral("Yard"), false, 40, QString()));
        m_networks = readDeviceFile(QLatin1String(WirelessStandIn::kNetworks));
        QVERIFY(startMainWindow());
    }

    void init()
    {
        QVERIFY(m_unit.pushChange(S::WIFI_ENABLED, "Off"));
        QVERIFY(m_unit.pushChange(S::WIFI_STARTUPRECONNECT, "off"));
        QVERIFY(m_unit.pushChange(S::SAMBA_ENABLED, "Off"));
        QVERIFY(m_unit.pushChange(S::SAMBA_HOSTNAME, "veltrin"));
        QVERIFY(m_unit.pushChange(S::SAMBA_PASSWORD, "share-pass"));
        QVERIFY(m_unit.pushChange(S::WIFI_DIRECT_SSID, "Scanner Net"));
        QVERIFY(m_unit.pushChange(S::WIFI_DIRECT_PASSPHRASE, "scanner-pass"));
        QVERIFY(m_unit.pushChange(S::WIFI_DIRECT_IP, "192.168.4.1"));
        QVERIFY(m_unit.pushChange(S::WIFI_SSID, ""));
        QVERIFY(reaches(WIFI_OFF));
    }

    void cleanup()
    {
        closeAll();
        // Back to off for the next test, through the manager's own queue.
        QMetaObject::invokeMethod(
            WifiSettings::Instance(), "enableWireless", Qt::QueuedConnection, Q_ARG(WIFI_MODES, WIFI_OFF));
        QVERIFY(reaches(WIFI_OFF));
        // What the manager sent on its way there (progress dialogs) has
        // arrived before the last close.
        QVERIFY(wifiManagerCaughtUp());
        closeAll();
        // Networks a test brought into range go out of it again.
        QFile networks(root() + QLatin1String(WirelessStandIn::kNetworks));
        QVERIFY(networks.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(networks.write(m_networks), m_networks.size());
    }

    void twoChangesWithinASecondMakeOneRun()
    {
        auto *made = new WifiDialog;
        QSignalSpy opening(made, &WifiDialog::enableWireless);
        WifiDialog *dialog = show(made);
        QVERIFY(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(opening.size(), 1, 10000); // the run of the opening
        QSignalSpy asked(dialog, &WifiDialog::enableWireless);
        QVERIFY(choose(dialog->field(QStringLiteral("WiFi Mode")), QStringLiteral("WiFi")));
        QVERIFY(dialog->modeChangePending());
        // A second choice while the first waits for its second of quiet.
        QVERIFY(choose(dialog->field(QStringLiteral("WiFi Mode")), QStringLiteral("Direct")));
        QVERIFY(dialog->modeChangePending());
        QVERIFY(asked.isEmpty());
        QVERIFY(asked.wait(10000));
        QVERIFY(reaches(WIFI_DIRECT));
        // One run, for the last choice: nothing else waits to run.
        QVERIFY(!dialog->modeChangePending());
        QVERIFY(wifiManagerCaughtUp());
        QCOMPARE(modes(asked), QList<int>{WIFI_DIRECT});
        for (StackedDialogField *row : dialog->rows())
            QCOMPARE(row->currentPage(), row->pageCount() > 1 ? 1 : 0);
        QVERIFY(savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), "wifi-direct"));
    }

    void wifiToDirectPassesThroughOff()
    {
        WifiDialog *dialog = open();
        QVERIFY(dialog);
        QVERIFY(choose(dialog->field(QStringLiteral("WiFi Mode")), QStringLiteral("WiFi")));
        QVERIFY(reaches(WIFI_STANDARD));
        QTRY_VERIFY_WITH_TIMEOUT(dialog->networks()->comboBox()->count() == 3, 10000);
        QCOMPARE(dialog->networks()->comboBox()->itemText(0), QString());
        QSignalSpy asked(dialog, &WifiDialog::enableWireless);
        QVERIFY(choose(dialog->field(QStringLiteral("WiFi Mode")), QStringLiteral("Direct")));
        QVERIFY(reaches(WIFI_DIRECT));
        QCOMPARE(modes(asked), (QList<int>{WIFI_OFF, WIFI_DIRECT}));
        QCOMPARE(dialog->rows().at(0)->currentPage(), 1);
    }

    void joiningShowsConnectedAndPaths()
    {
        WifiDialog *dialog = open();
        QVERIFY(dialog);
        QVERIFY(choose(dialog->field(QStringLiteral("WiFi Mode")), QStringLiteral("WiFi")));
        QVERIFY(reaches(WIFI_STANDARD));
        QComboBox *combo = dialog->networks()->comboBox();
        QTRY_VERIFY_WITH_TIMEOUT(combo->findText(QStringLiteral("Barn")) > 0, 10000);
        QVERIFY(!combo->itemIcon(combo->findText(QStringLiteral("Barn"))).isNull());
        combo->setCurrentIndex(combo->findText(QStringLiteral("Barn")));
        dialog->switchedSSID(QStringLiteral("Barn"));
        QTRY_VERIFY(dialog->passphraseRow()->lineEdit()->isEnabled());
        // Dots while the vet is not typing it.
        QCOMPARE(dialog->passphraseRow()->lineEdit()->echoMode(), QLineEdit::Password);
        dialog->passphraseRow()->setValue(QStringLiteral("barn-pass-1"));
        dialog->passphraseEditingFinished();
        QTRY_VERIFY(dialog->connectRow()->buttons().first()->isEnabled());
        dialog->connectRow()->buttons().first()->click();
        QTRY_COMPARE_WITH_TIMEOUT(dialog->status()->value(), QStringLiteral("Connected"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->pcPath()->value(), QStringLiteral("\\\\192.168.1.57\\data"), 10000);
        QCOMPARE(dialog->macPath()->value(), QStringLiteral("smb://192.168.1.57/data"));
        QTRY_VERIFY_WITH_TIMEOUT(!bar()->Find<ProcessingDialog>(), 10000);
        QVERIFY(messageTexts(QStringLiteral("ERROR!")).isEmpty());
        QVERIFY(savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), "wifi-connected"));
        // Not connected: the paths are emptied.
        dialog->ipAddress(QString());
        QCOMPARE(dialog->pcPath()->value(), QString());
        QCOMPARE(dialog->macPath()->value(), QString());
    }

    // Connect on a secured network without a passphrase tells the vet, and
    // the network asked for stays chosen, its passphrase field open, beside a
    // status that never calls it connected while the link is another's:
    // joined to the open Yard, to the secured Barn, or to nothing. Nothing
    // restarts and both files stay as they were. The passphrase typed next
    // is that network's: joining it leaves the block of the network joined
    // before as it was, and wpa_supplicant reads both files.
    void connectWithoutAPassphraseKeepsTheNetworkAskedFor_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("beforePassphrase");
        QTest::addColumn<bool>("connected");
        // Each row asks for a network of its own: the manager lives on
        // between rows and keeps the passphrase an earlier row typed.
        QTest::addColumn<QString>("asked");
        QTest::newRow("joined to the open Yard")
            << QStringLiteral("Yard") << QString() << true << QStringLiteral("Calving Pen");
        QTest::newRow("joined to the secured Barn")
            << QStringLiteral("Barn") << QStringLiteral("barn-pass-1") << true << QStringLiteral("Lambing Shed");
        QTest::newRow("not joined") << QStringLiteral("Yard") << QString() << false << QStringLiteral("Foaling Box");
    }
    void connectWithoutAPassphraseKeepsTheNetworkAskedFor()
    {
        QFETCH(QString, before);
        QFETCH(QString, beforePassphrase);
        QFETCH(bool, connected);
        QFETCH(QString, asked);
        const QString passphrase = QStringLiteral("pen4calves");
        QVERIFY(m_radio->addNetwork(asked, true, 65, passphrase));
        QVERIFY(radioOn());
        WifiDialog *dialog = open();
        QVERIFY(dialog);
        QComboBox *combo = dialog->networks()->comboBox();
        QLineEdit *field = dialog->passphraseRow()->lineEdit();
        QTRY_VERIFY_WITH_TIMEOUT(combo->findText(asked) > 0, 10000);
        QVERIFY(!bar()->Find<ProcessingDialog>());
        QVERIFY(join(dialog, before, beforePassphrase, connected));
        const QByteArray main = readDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf"));
        const QByteArray primary = readDeviceFile(QStringLiteral("/tmp/wpa_supplicant.primary.conf"));
        const SupplicantNetwork joinedBefore =
            networkNamed(supplicantReads(root() + QStringLiteral("/etc/wpa_supplicant.conf")), before.toUtf8());
        QCOMPARE(joinedBefore.ssid, before.toUtf8());
        const qsizetype restarts = sim::StubTool::calls(root(), QStringLiteral("/usr/local/etc/wpa_supplicant")).size();

        QVERIFY(select(dialog, asked));
        QTRY_VERIFY(field->isEnabled());
        // Chosen, not joined.
        QCOMPARE(dialog->status()->value(), QStringLiteral("Not Connected"));
        dialog->connectRow()->buttons().first()->click();
        const QString told =
            QStringLiteral("The network %1 needs its passphrase (8 characters or more). Please enter it and try again.")
                .arg(asked);
        QTRY_COMPARE_WITH_TIMEOUT(messageTexts(QStringLiteral("WARNING!")), QStringList{told}, 10000);
        QVERIFY(wifiManagerCaughtUp());
        QVERIFY(!bar()->Find<ProcessingDialog>());
        QCOMPARE(sim::StubTool::calls(root(), QStringLiteral("/usr/local/etc/wpa_supplicant")).size(), restarts);
        QCOMPARE(readDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf")), main);
        QCOMPARE(readDeviceFile(QStringLiteral("/tmp/wpa_supplicant.primary.conf")), primary);
        if (connected && beforePassphrase.isEmpty())
            QVERIFY(savePicture(
                screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), "wifi-needs-passphrase"));
        QVERIFY(answerQuestion(QStringLiteral("WARNING!"), QStringLiteral("OK")));
        drainDeletes();
        if (!connected || beforePassphrase.isEmpty())
            QVERIFY(savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR),
                connected ? "wifi-refused-joined" : "wifi-refused-not-joined"));

        QCOMPARE(Settings::value(S::WIFI_SSID).toString(), connected ? before : QString());
        QCOMPARE(combo->currentText(), asked);
        QCOMPARE(dialog->status()->value(), QStringLiteral("Not Connected"));
        QVERIFY(field->isEnabled());
        QCOMPARE(field->text(), QString());
        if (!connected)
            QCOMPARE(dialog->rows().at(5)->pageField(0)->value().trimmed(), QString());
        // What the monitor finds next changes none of it: a look of the
        // monitor on the manager's thread, and what it reported handled.
        int looks = 0;
        QObject counter;
        connect(
            WifiSettings::Instance(), &WifiSettings::ipAddress, &counter, [&] { ++looks; }, Qt::QueuedConnection);
        QMetaObject::invokeMethod(WifiSettings::Instance(), "monitorNetwork", Qt::QueuedConnection);
        QVERIFY(wifiManagerCaughtUp());
        QVERIFY(looks > 0);
        QCOMPARE(combo->currentText(), asked);
        QCOMPARE(dialog->status()->value(), QStringLiteral("Not Connected"));
        for (const char *file : {"/etc/wpa_supplicant.conf", "/tmp/wpa_supplicant.primary.conf"}) {
            const SupplicantView view = supplicantReads(root() + QLatin1String(file));
            QVERIFY2(!view.refused, view.output.constData());
            QCOMPARE(networkNamed(view, before.toUtf8()).psk, joinedBefore.psk);
            QCOMPARE(networkNamed(view, before.toUtf8()).keyMgmt, joinedBefore.keyMgmt);
            QCOMPARE(networkNamed(view, asked.toUtf8()).ssid, QByteArray());
        }

        // The vet types the passphrase and leaves the field: it is the
        // network's shown, and the main file is not written before Connect.
        QVERIFY(activate(dialog));
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        type(passphrase);
        pressKey(Qt::Key_Down); // Auto Reconnect: the passphrase goes to the manager
        QVERIFY(wifiManagerCaughtUp());
        QCOMPARE(messageTexts(QStringLiteral("WARNING!")), QStringList());
        QCOMPARE(readDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf")), main);
        pressKey(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), dialog->connectRow()->buttons().first());
        pressKey(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(Settings::value(S::WIFI_SSID).toString(), asked, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->status()->value(), QStringLiteral("Connected"), 10000);
        QCOMPARE(combo->currentText(), asked);
        QCOMPARE(m_radio->link().value(0), asked.toUtf8());
        QTRY_VERIFY_WITH_TIMEOUT(!bar()->Find<ProcessingDialog>(), 30000);
        const SupplicantView all = supplicantReads(root() + QStringLiteral("/etc/wpa_supplicant.conf"));
        QVERIFY2(!all.refused, all.output.constData());
        QCOMPARE(networkNamed(all, before.toUtf8()).psk, joinedBefore.psk);
        QCOMPARE(networkNamed(all, before.toUtf8()).keyMgmt, joinedBefore.keyMgmt);
        QCOMPARE(networkNamed(all, asked.toUtf8()).psk.toHex(), pskOf(asked.toUtf8(), passphrase.toUtf8()).toHex());
        const SupplicantView chosen = supplicantReads(root() + QStringLiteral("/tmp/wpa_supplicant.primary.conf"));
        QVERIFY2(!chosen.refused, chosen.output.constData());
        QCOMPARE(chosen.networks.size(), 1);
        QCOMPARE(chosen.ssid, asked.toUtf8());
    }

    // The list follows the network joined when the link changes, also while
    // the vet types another network's passphrase: the letters typed stay
    // with the network they were typed for and never become the joined
    // network's passphrase. The field then holds the joined network's own,
    // which the first letter the vet types replaces: it is never typed on
    // after, nor shown in the clear.
    void lettersTypedForOneNetworkNeverBecomeAnothersPassphrase_data()
    {
        QTest::addColumn<QString>("chosen"); // a network of the row's own
        QTest::addColumn<bool>("typeOver");
        QTest::newRow("left as it shows") << "Calving Pen" << false;
        QTest::newRow("a letter typed over it") << "Calving Pen 2" << true;
    }
    void lettersTypedForOneNetworkNeverBecomeAnothersPassphrase()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, typeOver);
        QVERIFY(m_radio->addNetwork(chosen, true, 65, QStringLiteral("calvingpass1")));
        QVERIFY(radioOn());
        WifiDialog *dialog = open();
        QVERIFY(dialog);
        QComboBox *combo = dialog->networks()->comboBox();
        QLineEdit *field = dialog->passphraseRow()->lineEdit();
        QTRY_VERIFY_WITH_TIMEOUT(combo->findText(chosen) > 0, 10000);
        QVERIFY(join(dialog, QStringLiteral("Barn"), QStringLiteral("barn-pass-1"), true));
        const QByteArray main = readDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf"));
        const QByteArray primary = readDeviceFile(QStringLiteral("/tmp/wpa_supplicant.primary.conf"));
        const QByteArray link = readDeviceFile(QLatin1String(WirelessStandIn::kLink));

        QVERIFY(select(dialog, chosen));
        QTRY_VERIFY(field->isEnabled());
        QVERIFY(wifiManagerCaughtUp());
        QVERIFY(activate(dialog));
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        type(QStringLiteral("calvingpass1"));

        // Barn's link drops and comes back, as the monitor reports it.
        QVERIFY(QFile::remove(root() + QLatin1String(WirelessStandIn::kLink)));
        QMetaObject::invokeMethod(WifiSettings::Instance(), "monitorNetwork", Qt::QueuedConnection);
        QVERIFY(wifiManagerCaughtUp());
        QCOMPARE(Settings::value(S::WIFI_SSID).toString(), QString());
        QFile back(root() + QLatin1String(WirelessStandIn::kLink));
        QVERIFY(back.open(QIODevice::WriteOnly) && back.write(link) == link.size());
        back.close();
        QMetaObject::invokeMethod(WifiSettings::Instance(), "monitorNetwork", Qt::QueuedConnection);
        QVERIFY(wifiManagerCaughtUp());
        QCOMPARE(Settings::value(S::WIFI_SSID).toString(), QStringLiteral("Barn"));

        // The vet is still in the field, which shows Barn's own passphrase
        // (once the manager has answered for Barn) as dots: the vet did not
        // type it.
        QVERIFY(wifiManagerCaughtUp());
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(field->text(), QStringLiteral("barn-pass-1"));
        QVERIFY(field->displayText() != field->text());
        if (typeOver) {
            type(QStringLiteral("z"));
            QCOMPARE(field->text(), QStringLiteral("z"));
            QCOMPARE(field->displayText(), QStringLiteral("z"));
            // Taken back: an empty passphrase is handed to nobody.
            pressKey(Qt::Key_Backspace);
            QCOMPARE(field->text(), QString());
        }
        // The vet leaves the field.
        pressKey(Qt::Key_Down);
        QVERIFY(wifiManagerCaughtUp());
        QCOMPARE(combo->currentText(), QStringLiteral("Barn"));
        QCOMPARE(dialog->status()->value(), QStringLiteral("Connected"));
        QCOMPARE(field->text(), typeOver ? QString() : QStringLiteral("barn-pass-1"));
        QCOMPARE(messageTexts(QStringLiteral("WARNING!")), QStringList());
        QCOMPARE(readDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf")), main);
        QCOMPARE(readDeviceFile(QStringLiteral("/tmp/wpa_supplicant.primary.conf")), primary);
    }

    // The keypad's road: Down from the mode to the network list, Right to a
    // secured network (or the name of a hidden one typed into the empty
    // entry), Down to the passphrase, which takes the letters typed next,
    // also when the manager answers for the network only after them; Down,
    // Down and Select on Connect join the network, which the files then
    // hold, and no open network passed on the way.
    void downFromTheNetworksReachesThePassphrase_data()
    {
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QString>("passphrase");
        QTest::newRow("secured network") << QStringLiteral("Hay Loft") << false << QStringLiteral("loftpass12");
        QTest::newRow("hidden network typed") << QStringLiteral("stall") << true << QStringLiteral("stallpass7");
    }
    void downFromTheNetworksReachesThePassphrase()
    {
        QFETCH(QString, ssid);
        QFETCH(bool, hidden);
        QFETCH(QString, passphrase);
        // The open Paddock stands between the empty entry and the network.
        QVERIFY(m_radio->addNetwork(QStringLiteral("Paddock"), false, 45, QString()));
        QVERIFY(m_radio->addNetwork(ssid, true, 55, passphrase, hidden));
        WifiDialog *dialog = openOnTheNetworks(QStringLiteral("Paddock"));
        QVERIFY(dialog);
        QComboBox *combo = dialog->networks()->comboBox();
        QLineEdit *field = dialog->passphraseRow()->lineEdit();
        if (hidden) {
            QCOMPARE(combo->currentIndex(), 0);
            type(ssid);
            QCOMPARE(combo->currentText(), ssid);
        } else {
            QVERIFY(stepTo(dialog, ssid));
            QTRY_VERIFY(field->isEnabled()); // the manager's answer: a secured network
        }

        // The manager answers only once the letters are in.
        auto hold = std::make_shared<QSemaphore>();
        auto held = std::make_shared<QSemaphore>();
        QMetaObject::invokeMethod(
            WifiSettings::Instance(),
            [hold, held] {
                held->release();
                hold->acquire();
            },
            Qt::QueuedConnection);
        QVERIFY(held->tryAcquire(1, 30000));
        auto release = qScopeGuard([hold] { hold->release(); });
        pressKey(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), field);
        type(passphrase);
        release.dismiss();
        hold->release();
        QVERIFY(wifiManagerCaughtUp());
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(field->text(), passphrase);

        pressKey(Qt::Key_Down); // Auto Reconnect: the passphrase goes to the manager
        pressKey(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), dialog->connectRow()->buttons().first());
        pressKey(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(Settings::value(S::WIFI_SSID).toString(), ssid, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->status()->value(), QStringLiteral("Connected"), 10000);
        QCOMPARE(combo->currentText(), ssid);
        QTRY_VERIFY_WITH_TIMEOUT(!bar()->Find<ProcessingDialog>(), 10000);
        // Not the open Paddock passed on the way, never joined: the
        // supplicant would join any Paddock in range.
        for (const char *file : {"/etc/wpa_supplicant.conf", "/tmp/wpa_supplicant.primary.conf"}) {
            const SupplicantView view = supplicantReads(root() + QLatin1String(file));
            QVERIFY2(!view.refused, view.output.constData());
            QCOMPARE(networkNamed(view, ssid.toUtf8()).psk.toHex(), pskOf(ssid.toUtf8(), passphrase.toUtf8()).toHex());
            QCOMPARE(networkNamed(view, "Paddock").ssid, QByteArray());
        }
    }

    // A rescan that finds another list while the vet types a passphrase:
    // the network chosen (from the list, or typed for a hidden one) and the
    // letters typed stay, the focus stays in the passphrase, and nothing is
    // said of a passphrase half typed. The rest typed after, it joins.
    void aRescanKeepsTheNetworkAndTheLettersTyped_data()
    {
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QString>("passphrase");
        QTest::newRow("scanned network") << QStringLiteral("Hayloft") << false << QStringLiteral("loftpass12");
        QTest::newRow("hidden network typed") << QStringLiteral("tackroom") << true << QStringLiteral("tackpass12");
    }
    void aRescanKeepsTheNetworkAndTheLettersTyped()
    {
        QFETCH(QString, ssid);
        QFETCH(bool, hidden);
        QFETCH(QString, passphrase);
        QVERIFY(m_radio->addNetwork(ssid, true, 55, passphrase, hidden));
        QVERIFY(radioOn());
        WifiDialog *dialog = openOnTheNetworks(QStringLiteral("Barn"));
        QVERIFY(dialog);
        QVERIFY(downToThePassphrase(dialog, ssid, hidden));
        QLineEdit *field = dialog->passphraseRow()->lineEdit();
        const QString half = passphrase.left(6);
        type(half);

        QVERIFY(m_radio->addNetwork(QStringLiteral("Calving Pen"), true, 65, QStringLiteral("calving-pass-1")));
        QComboBox *combo = dialog->networks()->comboBox();
        QMetaObject::invokeMethod(WifiSettings::Instance(), "enableWireless", Qt::QueuedConnection,
            Q_ARG(WIFI_MODES, WIFI_STANDARD)); // a rescan
        QTRY_VERIFY_WITH_TIMEOUT(combo->findText(QStringLiteral("Calving Pen")) > 0, 10000);
        QVERIFY(wifiManagerCaughtUp());
        QCOMPARE(combo->currentText(), ssid);
        QCOMPARE(combo->currentIndex() == 0, hidden);
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(field->text(), half);
        QVERIFY(field->isEnabled());
        QCOMPARE(messageTexts(QStringLiteral("WARNING!")), QStringList());

        type(passphrase.mid(half.size()));
        pressKey(Qt::Key_Down); // Auto Reconnect: the passphrase goes to the manager
        pressKey(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), dialog->connectRow()->buttons().first());
        pressKey(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(Settings::value(S::WIFI_SSID).toString(), ssid, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!bar()->Find<ProcessingDialog>(), 30000);
        QCOMPARE(messageTexts(QStringLiteral("WARNING!")), QStringList());
    }

    // A rescan that no longer finds the network chosen while its passphrase
    // is half typed: the list falls back to its empty entry and the
    // passphrase field is closed, and the letters go nowhere: no network
    // gets them and nothing is said of a passphrase too short.
    void aRescanThatDropsTheNetworkTakesNoHalfPassphrase()
    {
        QVERIFY(m_radio->addNetwork(QStringLiteral("Hayloft"), true, 55, QStringLiteral("loftpass12")));
        QVERIFY(radioOn());
        WifiDialog *dialog = openOnTheNetworks(QStringLiteral("Hayloft"));
        QVERIFY(dialog);
        QVERIFY(downToThePassphrase(dialog, QStringLiteral("Hayloft"), false));
        QLineEdit *field = dialog->passphraseRow()->lineEdit();
        type(QStringLiteral("loftpa"));
        const QByteArray main = readDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf"));
        const QByteArray primary = readDeviceFile(QStringLiteral("/tmp/wpa_supplicant.primary.conf"));

        // Hayloft goes out of range (the networks every test starts with).
        QFile networks(root() + QLatin1String(WirelessStandIn::kNetworks));
        QVERIFY(networks.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(networks.write(m_networks), m_networks.size());
        networks.close();
        QComboBox *combo = dialog->networks()->comboBox();
        QMetaObject::invokeMethod(WifiSettings::Instance(), "enableWireless", Qt::QueuedConnection,
            Q_ARG(WIFI_MODES, WIFI_STANDARD)); // a rescan
        QTRY_VERIFY_WITH_TIMEOUT(combo->findText(QStringLiteral("Hayloft")) < 0, 10000);
        QVERIFY(wifiManagerCaughtUp());
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(combo->currentText(), QString());
        QVERIFY(!field->isEnabled());
        QVERIFY(QApplication::focusWidget() != field);
        QCOMPARE(messageTexts(QStringLiteral("WARNING!")), QStringList());
        QCOMPARE(readDeviceFile(QStringLiteral("/etc/wpa_supplicant.conf")), main);
        QCOMPARE(readDeviceFile(QStringLiteral("/tmp/wpa_supplicant.primary.conf")), primary);
    }

    // Joined to Barn, a rescan that no longer finds it (out of range, the
    // link not yet gone): the list falls back to its empty entry, and the
    // status beside it follows the list, not "Connected" beside no network.
    void aRescanWithoutTheJoinedNetworkLeavesNoConnectedBesideTheList()
    {
        QVERIFY(radioOn());
        WifiDialog *dialog = open();
        QVERIFY(dialog);
        QComboBox *combo = dialog->networks()->comboBox();
        QTRY_VERIFY_WITH_TIMEOUT(combo->findText(QStringLiteral("Barn")) > 0, 10000);
        QVERIFY(join(dialog, QStringLiteral("Barn"), QStringLiteral("barn-pass-1"), true));

        // Only Yard left in range.
        QByteArray left;
        for (const QByteArray &line : m_networks.split('\n')) {
            if (!line.isEmpty() && !line.startsWith("Barn\t"))
                left += line + '\n';
        }
        QVERIFY(left.contains("Yard\t"));
        QFile networks(root() + QLatin1String(WirelessStandIn::kNetworks));
        QVERIFY(networks.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(networks.write(left), left.size());
        networks.close();
        QMetaObject::invokeMethod(WifiSettings::Instance(), "enableWireless", Qt::QueuedConnection,
            Q_ARG(WIFI_MODES, WIFI_STANDARD)); // a rescan
        QTRY_VERIFY_WITH_TIMEOUT(combo->findText(QStringLiteral("Barn")) < 0, 10000);
        QVERIFY(wifiManagerCaughtUp());
        QVERIFY(combo->findText(QStringLiteral("Yard")) > 0);
        QCOMPARE(combo->currentText(), QString());
        QCOMPARE(Settings::value(S::WIFI_SSID).toString(), QStringLiteral("Barn"));
        QCOMPARE(dialog->status()->value(), QStringLiteral("Not Connected"));
    }

    // Every warning of the dialog lies whole on the screen with all of its
    // text, also with the longest names in it: a passphrase refused when the
    // vet leaves the field, Connect on a network of a 32-byte name without
    // its passphrase, Connect on a typed name longer than an SSID can be.
    void everyWarningFitsTheScreen_data()
    {
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QString>("passphrase");
        QTest::addColumn<bool>("connect");
        QTest::addColumn<QString>("warning");
        const QString longest = QStringLiteral("MilkingParlourNorthGateStall1234");
        const QString tooLong = QStringLiteral("calvingshedwestwingsecondfloorofficenumber7northsidestallnumber12");
        QTest::newRow("passphrase not stored") << QStringLiteral("Barn") << false << QStringLiteral("short") << false
                                               << QStringLiteral("The passphrase was not stored.");
        QTest::newRow("needs its passphrase")
            << longest << false << QString() << true << QStringLiteral("The network %1 needs").arg(longest);
        QTest::newRow("name too long") << tooLong << true << QStringLiteral("stallpass7") << true
                                       << QStringLiteral("The SSID %1 is longer").arg(tooLong);
    }
    void everyWarningFitsTheScreen()
    {
        QFETCH(QString, ssid);
        QFETCH(bool, hidden);
        QFETCH(QString, passphrase);
        QFETCH(bool, connect);
        QFETCH(QString, warning);
        if (!hidden && ssid != QLatin1String("Barn"))
            QVERIFY(m_radio->addNetwork(ssid, true, 50, QStringLiteral("parlour-pass-1")));
        QVERIFY(radioOn());
        WifiDialog *dialog = openOnTheNetworks(QStringLiteral("Barn"));
        QVERIFY(dialog);
        QVERIFY(downToThePassphrase(dialog, ssid, hidden));
        type(passphrase);
        pressKey(Qt::Key_Down); // Auto Reconnect
        if (connect) {
            QVERIFY(wifiManagerCaughtUp());
            QCOMPARE(messageTexts(QStringLiteral("WARNING!")), QStringList());
            pressKey(Qt::Key_Down);
            pressKey(Qt::Key_Return);
        }
        QTRY_COMPARE_WITH_TIMEOUT(messageTexts(QStringLiteral("WARNING!")).size(), 1, 10000);
        QVERIFY2(messageTexts(QStringLiteral("WARNING!")).constFirst().startsWith(warning),
            qPrintable(messageTexts(QStringLiteral("WARNING!")).constFirst()));
        drainEvents();
        MessageDialog *message = bar()->Find<MessageDialog>();
        QVERIFY(message);
        QWidget *window = message->dialogWindow();
        const QRect screen(ScreenFrame::mapToGlobal(QPoint(0, 0)), ScreenFrame::size());
        QVERIFY2(screen.contains(window->frameGeometry()),
            qPrintable(QStringLiteral("window %1,%2 %3x%4 on a screen of %5x%6")
                           .arg(window->x())
                           .arg(window->y())
                           .arg(window->width())
                           .arg(window->height())
                           .arg(screen.width())
                           .arg(screen.height())));
        // No line of a text is wider than its label.
        for (const QLabel *label : window->findChildren<QLabel *>()) {
            if (!label->isVisible())
                continue;
            for (const QString &line : label->text().split(QLatin1Char('\n')))
                QVERIFY2(
                    label->fontMetrics().horizontalAdvance(line) <= label->contentsRect().width(), qPrintable(line));
        }
        QVERIFY(savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR),
            QStringLiteral("wifi-warning-")
                + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))));
        QVERIFY(answerQuestion(QStringLiteral("WARNING!"), QStringLiteral("OK")));
    }

    // The on-screen keyboard opened in the middle of a passphrase, for a
    // character the keypad lacks, is not the end of the typing: the letters
    // so far stay in the field and go nowhere. Leaving the field is: then
    // they go to the manager, which says they are too short.
    void openingTheKeyboardHandsNothingOver()
    {
        QVERIFY(radioOn());
        WifiDialog *dialog = openOnTheNetworks(QStringLiteral("Barn"));
        QVERIFY(dialog);
        QVERIFY(downToThePassphrase(dialog, QStringLiteral("Barn"), false));
        QLineEdit *field = dialog->passphraseRow()->lineEdit();
        type(QStringLiteral("barn"));
        pressKey(KeyContainer::Key_Annotate); // the on-screen keyboard
        OnscreenKeyboard *keyboard = ScreenFrame::onscreenKeyboard();
        QVERIFY(keyboard && keyboard->isVisible());
        QCOMPARE(keyboard->editor(), field);
        QVERIFY(wifiManagerCaughtUp());
        QCOMPARE(messageTexts(QStringLiteral("WARNING!")), QStringList());
        QCOMPARE(field->text(), QStringLiteral("barn"));
        // The label shows the letters typed, as the field does.
        QCOMPARE(keyboard->textLabel()->text(), QStringLiteral("barn"));
        QCOMPARE(field->displayText(), QStringLiteral("barn"));
        drainEvents();
        QVERIFY(savePicture(
            screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), "wifi-keyboard-over-passphrase"));

        pressKey(KeyContainer::Key_Annotate);
        QVERIFY(!keyboard->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), field);
        pressKey(Qt::Key_Down); // Auto Reconnect
        QTRY_COMPARE_WITH_TIMEOUT(messageTexts(QStringLiteral("WARNING!")).size(), 1, 10000);
        QVERIFY(messageTexts(QStringLiteral("WARNING!")).constFirst().startsWith(u"The passphrase was not stored."));
        QCOMPARE(field->text(), QStringLiteral("barn"));
        QVERIFY(answerQuestion(QStringLiteral("WARNING!"), QStringLiteral("OK")));
    }

    // A passphrase typed, the on-screen keyboard opened over it, and the
    // dialog left with Back while the keyboard is still open: the passphrase
    // is handed to the manager as when the vet leaves the field, whole and
    // once, and the manager keeps it for the network.
    void aPassphraseLeftWithTheKeyboardOpenIsHandedOver()
    {
        QVERIFY(radioOn());
        WifiDialog *dialog = openOnTheNetworks(QStringLiteral("Barn"));
        QVERIFY(dialog);
        QVERIFY(downToThePassphrase(dialog, QStringLiteral("Barn"), false));
        QSignalSpy handed(dialog, &WifiDialog::newPassphrase);
        type(QStringLiteral("barnpass9"));
        keypadKey(KeyContainer::Key_Annotate); // the on-screen keyboard
        OnscreenKeyboard *keyboard = ScreenFrame::onscreenKeyboard();
        QVERIFY(keyboard && keyboard->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), keyboard->key(0, 0));
        QCOMPARE(handed.size(), 0);

        QPointer<WifiDialog> alive(dialog);
        keypadKey(Qt::Key_F1 + dialog->backKey()->getIndex());
        drainDeletes();
        QVERIFY(!alive);
        QVERIFY(!keyboard->isVisible());
        QCOMPARE(handed.size(), 1);
        QCOMPARE(handed.constFirst().at(0).toString(), QStringLiteral("Barn"));
        QCOMPARE(handed.constFirst().at(2).toString(), QStringLiteral("barnpass9"));
        // The manager answers for Barn with it.
        QSignalSpy answers(WifiSettings::Instance(), &WifiSettings::passphrase);
        QMetaObject::invokeMethod(WifiSettings::Instance(), "getPassphrase", Qt::QueuedConnection,
            Q_ARG(QString, QStringLiteral("Barn")), Q_ARG(bool, false));
        QVERIFY(wifiManagerCaughtUp());
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.constFirst().at(2).toString(), QStringLiteral("barnpass9"));
    }

    // Back in the passphrase field after leaving it, the letters typed show
    // as dots, and an arrow of the keypad (which gives every key a text)
    // moves in them without emptying the field; the first letter typed then
    // replaces them, so that a passphrase the vet is not typing is never
    // shown in the clear.
    void anArrowInAPassphraseShownAsDotsKeepsIt()
    {
        QVERIFY(radioOn());
        WifiDialog *dialog = openOnTheNetworks(QStringLiteral("Barn"));
        QVERIFY(dialog);
        QVERIFY(downToThePassphrase(dialog, QStringLiteral("Barn"), false));
        QLineEdit *field = dialog->passphraseRow()->lineEdit();
        type(QStringLiteral("barnpass"));
        QCOMPARE(field->displayText(), QStringLiteral("barnpass"));
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), field);
        QVERIFY(field->displayText() != field->text());
        for (const int arrow : {Qt::Key_Left, Qt::Key_Right})
            pressKey(arrow, QString(QChar(char16_t(arrow & 0xFFFF))));
        QCOMPARE(field->text(), QStringLiteral("barnpass"));
        QVERIFY(field->displayText() != field->text());
        type(QStringLiteral("x"));
        QCOMPARE(field->text(), QStringLiteral("x"));
        QCOMPARE(field->displayText(), QStringLiteral("x"));
    }

    // A network whose name is not UTF-8 ("St\xe4ll", Latin-1), joined: the
    // dialog opened again with the settings as the control manager holds
    // them shows it chosen on the list, not typed as a hidden name.
    void aNameThatIsNotUtf8IsShownJoinedWhenOpenedAgain()
    {
        const QByteArray bytes("St\xe4ll");
        QVERIFY(m_radio->addNetwork(bytes, true, 70, QByteArray("stallpass12")));
        const QString name = SupplicantFile::text(bytes);
        QVERIFY(radioOn());
        WifiDialog *dialog = openOnTheNetworks(name);
        QVERIFY(dialog);
        QVERIFY(downToThePassphrase(dialog, name, false));
        type(QStringLiteral("stallpass12"));
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->status()->value(), QStringLiteral("Connected"), 30000);
        QCOMPARE(m_radio->link().value(0), bytes);
        QTRY_VERIFY_WITH_TIMEOUT(!bar()->Find<ProcessingDialog>(), 30000);
        closeAll();

        // The control manager's copy of the settings, as the front end reads
        // them at its start.
        for (const S::SettingId id : {S::WIFI_SSID, S::WIFI_STARTUPRECONNECT_SSID})
            QVERIFY(m_unit.pushValue(id, m_unit.controlManager().value(id)));
        WifiDialog *again = open();
        QVERIFY(again);
        QComboBox *combo = again->networks()->comboBox();
        QTRY_VERIFY_WITH_TIMEOUT(combo->findText(name) > 0, 10000);
        QVERIFY(wifiManagerCaughtUp());
        // Listed first, before Barn and Yard, which the scan finds first.
        QCOMPARE(combo->itemText(1), name);
        QCOMPARE(combo->currentIndex(), 1);
        QCOMPARE(again->status()->value(), QStringLiteral("Connected"));
        // The start-up reconnect keeps the name's bytes.
        const QByteArray escaped("P\"St\\xe4ll\"");
        QCOMPARE(Settings::value(S::WIFI_STARTUPRECONNECT_SSID).toString(), QString::fromLatin1(escaped));
        m_unit.sync();
        QCOMPARE(m_unit.controlManager().value(S::WIFI_STARTUPRECONNECT_SSID), escaped);
    }

    void offEndsFileSharing()
    {
        QVERIFY(m_unit.pushChange(S::WIFI_ENABLED, "WiFi"));
        QVERIFY(m_unit.pushChange(S::SAMBA_ENABLED, "On"));
        WifiDialog *dialog = open();
        QVERIFY(dialog);
        QVERIFY(reaches(WIFI_STANDARD));
        // Not connected, as the manager's monitor reports it.
        QVERIFY(m_unit.pushChange(S::WIFI_CONNECTED, "OFF"));
        QVERIFY(choose(dialog->field(QStringLiteral("WiFi Mode")), QStringLiteral("Off")));
        QVERIFY(reaches(WIFI_OFF));
        // "Disabled", and still so once the manager's own "Off" has arrived.
        QVERIFY(wifiManagerCaughtUp());
        QCOMPARE(dialog->status()->value(), QStringLiteral("Disabled"));
        QVERIFY(dialog->status()->textLabel()->styleSheet().contains(QLatin1String("red")));
        QCOMPARE(Settings::value(S::SAMBA_ENABLED).toString(), QStringLiteral("Off"));
        QVERIFY(!dialog->networks()->comboBox()->isEnabled());
        QVERIFY(!dialog->connectRow()->buttons().first()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!bar()->Find<ProcessingDialog>(), 10000);
        QVERIFY(savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), "wifi-off"));
    }

    void directNetworkRefusals_data()
    {
        QTest::addColumn<QString>("passphrase");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("error");
        const QString badIp = QStringLiteral("Invalid IP Address. Not starting network!");
        QTest::newRow("three parts") << "scanner-pass"
                                     << "192.168.1" << badIp;
        QTest::newRow("part above 255") << "scanner-pass"
                                        << "192.168.1.256" << badIp;
        QTest::newRow("command in address") << "scanner-pass"
                                            << "1.1.1.1;reboot" << badIp;
        QTest::newRow("short passphrase") << "1234567"
                                          << "192.168.1.1"
                                          << "Passphrase must be 8 characters or more. Not starting network!\n";
    }

    void directNetworkRefusals()
    {
        QFETCH(QString, passphrase);
        QFETCH(QString, ip);
        QFETCH(QString, error);
        WifiDialog *dialog = open();
        QVERIFY(dialog);
        QSignalSpy asked(dialog, &WifiDialog::activateDirectNetwork);
        dialog->rows().at(1)->pageField(1)->setValue(passphrase);
        dialog->rows().at(5)->pageField(1)->setValue(ip);
        dialog->activateRow()->buttons().first()->click();
        QCOMPARE(asked.size(), 0);
        QCOMPARE(messageTexts(QStringLiteral("ERROR!")), QStringList{error});
    }

    // The script runs detached and records itself when it gets to run: a
    // call of the window's (its start-up one) or of a dialog closed before
    // may land among this test's records, so each step looks for its own
    // call after the one before.
    void fileSharingAppliesOnClose()
    {
        QVERIFY(m_unit.pushChange(S::WIFI_ENABLED, "WiFi"));
        QFile::remove(root() + QStringLiteral("/.stub-calls/_etc_init.d_smb.sh.log"));
        const auto smbCalls = [] { return sim::StubTool::calls(root(), QStringLiteral("/etc/init.d/smb.sh")); };
        WifiDialog *dialog = open();
        QVERIFY(dialog);
        QVERIFY(reaches(WIFI_STANDARD));
        // Switching sharing on with a host name and password starts it at once.
        auto *sharing = qobject_cast<EnumField *>(dialog->field(QStringLiteral("File Sharing")));
        QVERIFY(sharing);
        sharing->setValue(QStringLiteral("On"));
        QTRY_COMPARE(Settings::value(S::SAMBA_ENABLED).toString().toLower(), QStringLiteral("on"));
        QTRY_VERIFY(smbCalls().contains(QStringList{"start"}));
        // Running: an edit only enables the button; closing applies it.
        auto *hostname = qobject_cast<LineEditField *>(dialog->field(QStringLiteral("Hostname")));
        QVERIFY(hostname);
        hostname->lineEdit()->setText(QStringLiteral("BARN-SCANNER"));
        emit hostname->lineEdit()->textEdited(QStringLiteral("BARN-SCANNER"));
        hostname->StoreValue();
        QVERIFY(dialog->applyRow()->buttons().first()->isEnabled());
        const qsizetype started = smbCalls().indexOf(QStringList{"start"});
        QVERIFY(!smbCalls().mid(started).contains(QStringList{"restart"}));
        QVERIFY(dialog->close(true));
        drainDeletes();
        QTRY_VERIFY(smbCalls().mid(started).contains(QStringList{"restart"}));
        QFile conf(root() + QStringLiteral("/etc/smb.conf"));
        QVERIFY(conf.open(QIODevice::ReadOnly));
        QVERIFY(conf.readAll().contains("\n   netbios name = BARN-SCANNER\n"));
    }

    void olderProgressDialogEndingKeepsTheNewer()
    {
        WifiDialog *dialog = open();
        QVERIFY(dialog);
        dialog->newProcessingDialog(QStringLiteral("Resetting wireless chip, please wait ..."), 100000, QString());
        ProcessingDialog *older = dialog->progress();
        QVERIFY(older);
        dialog->newProcessingDialog(QStringLiteral("Connecting to network Barn"), 100000, QStringLiteral("late"));
        ProcessingDialog *newer = dialog->progress();
        QVERIFY(newer && newer != older);
        QPointer<ProcessingDialog> watch(newer);
        delete older;
        QCOMPARE(dialog->progress(), newer);
        dialog->progressComplete();
        drainDeletes();
        QVERIFY(watch.isNull());
        QCOMPARE(dialog->progress(), nullptr);
    }
};

QTEST_MAIN(TestWifiDialog)
#include "tst_wifidialog.moc"
