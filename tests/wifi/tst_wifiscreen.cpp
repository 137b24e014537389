// The "Wifi" dialog's passphrase typed with the on-screen keyboard, on the
// front end's own screen (not offscreen), where the windows' stacking and
// which window is active are the platform's own: the keyboard opened in the
// middle of a passphrase stays over the dialog and takes the keys, also after
// a message over it is answered, and the letters typed before it, with the
// keypad, and those typed on it make one passphrase, which joins the network.
// Keys come the way the keypad window delivers the hardware monitor's;
// nothing is given the focus by the test.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"
#include "ModelScreenMain.h"
#include "ScreenPixels.h"

#include "ButtonBar.h"
#include "ButtonField.h"
#include "ComboBoxField.h"
#include "DeviceRoot.h"
#include "KeyContainer.h"
#include "LeftRightComboBox.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "OnscreenKeyboard.h"
#include "ProcessingDialog.h"
#include "ScreenFrame.h"
#include "Settings.h"
#include "StaticTextField.h"
#include "VeltrinApplication.h"
#include "VeltrinFbScreen.h"
#include "VeltrinPlatform.h"
#include "WifiDialog.h"
#include "WifiSettings.h"
#include "WirelessSim.h"
#include "mainwindow.h"
#include "wireless/WirelessInterface.h"

#include <QApplication>
#include <QBackingStore>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QtPlugin>
#include <qpa/qplatformbackingstore.h>

#include <atomic>
#include <memory>

Q_IMPORT_PLUGIN(VeltrinPlatformPlugin)

namespace {
using S = Cfg_Settings;

// Only stops a hang: the screen is redrawn from the event loop, which a
// loaded machine runs late.
constexpr int kScreenWaitMs = 20000;

// The key of the keyboard that has the focus of the application: the one
// the next Select presses. Null when the keys go elsewhere.
QPushButton *focusedKey(OnscreenKeyboard *keyboard)
{
    auto *key = qobject_cast<QPushButton *>(QApplication::focusWidget());
    return key && keyboard->isAncestorOf(key) ? key : nullptr;
}
} // namespace

class TestWifiScreen : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    std::unique_ptr<sim::WirelessSim> m_radio;

    bool reaches(int mode)
    {
        return QTest::qWaitFor([&] { return WifiSettings::Instance()->wifiMode() == mode; }, 15000);
    }


    void closeAll()
    {
        if (OnscreenKeyboard *keyboard = ScreenFrame::onscreenKeyboard())
            keyboard->updatePosition(nullptr);
        bar()->DeleteHandlers<SmartDialog>();
        drainDeletes();
    }

    // The dialog opened, WiFi chosen with the keypad, Down to the network
    // list, Right to ssid and Down to its passphrase once the manager has
    // answered for it (the field is open for a secured network).
    WifiDialog *openOnThePassphrase(const QString &ssid)
    {
        auto *dialog = new WifiDialog;
        if (!dialog->Install(-1, true))
            return nullptr;
        // The dialog's window becomes active once the platform gets to it.
        if (!QTest::qWaitFor([&] { return dialog->dialogWindow()->isActiveWindow(); }))
            return nullptr;
        keypadKey(Qt::Key_Right); // Off to WiFi
        QComboBox *combo = dialog->networks()->comboBox();
        QLineEdit *field = dialog->passphraseRow()->lineEdit();
        if (!reaches(WIFI_STANDARD) || !QTest::qWaitFor([&] { return combo->findText(ssid) > 0; }, 10000)
            || !wifiManagerCaughtUp() || !QTest::qWaitFor([&] { return !bar()->Find<ProcessingDialog>(); }, 60000))
            return nullptr;
        keypadKey(Qt::Key_Down);
        for (int i = 0; i < combo->count() && combo->currentText() != ssid; ++i)
            keypadKey(Qt::Key_Right);
        if (combo->currentText() != ssid || !QTest::qWaitFor([&] { return field->isEnabled(); }) || !wifiManagerCaughtUp())
            return nullptr;
        keypadKey(Qt::Key_Down);
        return QApplication::focusWidget() == field ? dialog : nullptr;
    }

    // With the keyboard open, "-" (row 3, column 1) pressed with Select.
    static void typeADash(OnscreenKeyboard *keyboard)
    {
        QPushButton *key = focusedKey(keyboard);
        QVERIFY(key);
        for (int i = 0; i < 6 && key && key != keyboard->key(2, 0); ++i) {
            keypadKey(Qt::Key_Down);
            key = focusedKey(keyboard);
        }
        QCOMPARE(key, keyboard->key(2, 0));
        keypadKey(KeyContainer::Key_Select);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VELTRIN_WIFI_TIME_PERCENT", "20");
        QVERIFY(m_unit.start());
        QVERIFY(VeltrinFbScreen::primary());
        m_radio = std::make_unique<sim::WirelessSim>(DeviceRoot::root());
        QVERIFY(m_radio->install());
        QVERIFY(m_radio->addNetwork(QStringLiteral("Barn"), true, 75, QStringLiteral("barn-pass-1")));
        QVERIFY(m_radio->addNetwork(QStringLiteral("Loft"), true, 60, QStringLiteral("loft-pass-1")));
        QVERIFY(m_radio->addNetwork(QStringLiteral("Shed"), true, 50, QStringLiteral("shedpass")));
        QVERIFY(m_radio->addNetwork(QStringLiteral("Yard"), false, 40, QString()));
        QVERIFY(startMainWindow());
    }

    void init()
    {
        QVERIFY(m_unit.pushChange(S::WIFI_ENABLED, "Off"));
        QVERIFY(m_unit.pushChange(S::WIFI_STARTUPRECONNECT, "off"));
        QVERIFY(m_unit.pushChange(S::SAMBA_ENABLED, "Off"));
        QVERIFY(m_unit.pushChange(S::WIFI_SSID, ""));
        QVERIFY(reaches(WIFI_OFF));
    }

    void cleanup()
    {
        closeAll();
        QMetaObject::invokeMethod(
            WifiSettings::Instance(), "enableWireless", Qt::QueuedConnection, Q_ARG(WIFI_MODES, WIFI_OFF));
        QVERIFY(reaches(WIFI_OFF));
        QVERIFY(wifiManagerCaughtUp());
        closeAll();
        // The link the test made goes.
        QFile::remove(DeviceRoot::root() + QLatin1String(WirelessStandIn::kLink));
    }

    // Barn's "barn" typed on the keypad, then Annotate for the keyboard, since
    // the keypad has no "-": opening the keyboard is not the end of the typing
    // (nothing goes to the manager, nothing is said of a passphrase too
    // short), and a message that does come up over the keyboard, answered
    // with Select, leaves it over the dialog with the keys where they were.
    // The field keeps its letters throughout: "-", "pass", "-" and "1", typed
    // on the keyboard and the keypad in turn, make "barn-pass-1", the
    // network's passphrase, which Connect then joins. (Each row has a network
    // of its own: the manager keeps a passphrase between rows.)
    void theKeyboardTypesOnAfterAMessageOverIt_data()
    {
        QTest::addColumn<bool>("message");
        QTest::addColumn<QString>("ssid");
        QTest::newRow("nothing over it") << false << QStringLiteral("Barn");
        QTest::newRow("a message over it") << true << QStringLiteral("Loft");
    }
    void theKeyboardTypesOnAfterAMessageOverIt()
    {
        QFETCH(bool, message);
        QFETCH(QString, ssid);
        const QString word = ssid.toLower();
        WifiDialog *dialog = openOnThePassphrase(ssid);
        QVERIFY(dialog);
        QLineEdit *field = dialog->passphraseRow()->lineEdit();
        QCOMPARE(field->text(), QString());
        typeOnKeypad(word);
        QCOMPARE(field->text(), word);

        keypadKey(KeyContainer::Key_Annotate);
        OnscreenKeyboard *keyboard = ScreenFrame::onscreenKeyboard();
        QVERIFY(keyboard && keyboard->isVisible());
        QCOMPARE(keyboard->editor(), field);
        QVERIFY(wifiManagerCaughtUp());
        QCOMPARE(messageTexts(QStringLiteral("WARNING!")), QStringList());
        QTRY_VERIFY(focusedKey(keyboard));
        keypadKey(Qt::Key_Down);
        keypadKey(Qt::Key_Down);
        QCOMPARE(focusedKey(keyboard), keyboard->key(2, 0)); // "-"

        if (message) {
            // A message of the manager's own: Connect asked without a network.
            QMetaObject::invokeMethod(WifiSettings::Instance(), "connectToNetwork", Qt::QueuedConnection,
                Q_ARG(QString, QString()), Q_ARG(bool, false));
            QVERIFY(wifiManagerCaughtUp());
            const QString told = QStringLiteral("No SSID was selected. Please select one and try again.");
            QCOMPARE(messageTexts(QStringLiteral("WARNING!")), QStringList{told});
            MessageDialog *shown = bar()->Find<MessageDialog>();
            QVERIFY(shown);
            // Within its rounded corners.
            QWidget *window = shown->dialogWindow();
            QTRY_COMPARE_WITH_TIMEOUT(pixelsNotShown(window, window->rect().adjusted(8, 8, -8, -8)), 0, kScreenWaitMs);
            QVERIFY(savePicture(VeltrinFbScreen::primary()->image(), QStringLiteral(SCREENS_DIR),
                QStringLiteral("wifi-message-over-keyboard")));
            keypadKey(KeyContainer::Key_Select); // OK
            QCOMPARE(messageTexts(QStringLiteral("WARNING!")), QStringList());
        }

        // The keyboard stays for the field, over the dialog, and takes the
        // keys, its key where it stood; the field keeps its letters.
        QVERIFY(keyboard->isVisible());
        QCOMPARE(keyboard->editor(), field);
        QCOMPARE(field->text(), word);
        QTRY_COMPARE_WITH_TIMEOUT(pixelsNotShown(keyboard), 0, kScreenWaitMs);
        QTRY_COMPARE(focusedKey(keyboard), keyboard->key(2, 0));
        QVERIFY(savePicture(VeltrinFbScreen::primary()->image(), QStringLiteral(SCREENS_DIR),
            QStringLiteral("wifi-keyboard-") + QLatin1String(message ? "after-message" : "typing")));
        keypadKey(KeyContainer::Key_Select);
        QCOMPARE(field->text(), word + QStringLiteral("-"));

        // Letters on the keypad with the keyboard closed, then the keyboard
        // again: the letters typed so far stay each time.
        keypadKey(KeyContainer::Key_Annotate);
        QVERIFY(!keyboard->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), field);
        typeOnKeypad(QStringLiteral("pass"));
        QCOMPARE(field->text(), word + QStringLiteral("-pass"));
        keypadKey(KeyContainer::Key_Annotate);
        QVERIFY(keyboard->isVisible());
        QTRY_VERIFY(focusedKey(keyboard));
        typeADash(keyboard);
        QCOMPARE(field->text(), word + QStringLiteral("-pass-"));
        keypadKey(KeyContainer::Key_Annotate);
        QTRY_COMPARE(QApplication::focusWidget(), field);
        typeOnKeypad(QStringLiteral("1"));
        QCOMPARE(field->text(), word + QStringLiteral("-pass-1"));
        // In the clear only while it is being typed.
        QCOMPARE(field->displayText(), word + QStringLiteral("-pass-1"));

        // Leaving the field ends the typing: the passphrase goes to the
        // manager whole, and Connect joins the network with it.
        keypadKey(Qt::Key_Down); // Auto Reconnect
        QVERIFY(wifiManagerCaughtUp());
        QCOMPARE(messageTexts(QStringLiteral("WARNING!")), QStringList());
        QCOMPARE(field->text(), word + QStringLiteral("-pass-1"));
        QVERIFY(field->displayText() != field->text());
        keypadKey(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), dialog->connectRow()->buttons().first());
        keypadKey(KeyContainer::Key_Select);
        QTRY_COMPARE_WITH_TIMEOUT(Settings::value(S::WIFI_SSID).toString(), ssid, 30000);
        QCOMPARE(m_radio->link().value(0), ssid.toUtf8());
        QTRY_COMPARE_WITH_TIMEOUT(dialog->status()->value(), QStringLiteral("Connected"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!bar()->Find<ProcessingDialog>(), 30000);
    }

    // Typed on the keypad alone, a passphrase keeps its letters when a
    // message comes over the field: the message takes the focus and the
    // field shows dots, but once it is answered the next letters type on
    // after the first instead of replacing them. (The letters the message's
    // focus-out hands the manager are too few to store; its warning about
    // them is dropped while the message is up.)
    void lettersTypedBeforeAMessageStay()
    {
        WifiDialog *dialog = openOnThePassphrase(QStringLiteral("Shed"));
        QVERIFY(dialog);
        QLineEdit *field = dialog->passphraseRow()->lineEdit();
        typeOnKeypad(QStringLiteral("shed"));
        QCOMPARE(field->displayText(), QStringLiteral("shed"));

        QMetaObject::invokeMethod(WifiSettings::Instance(), "connectToNetwork", Qt::QueuedConnection,
            Q_ARG(QString, QString()), Q_ARG(bool, false));
        QVERIFY(wifiManagerCaughtUp());
        QCOMPARE(messageTexts(QStringLiteral("WARNING!")),
            QStringList{"No SSID was selected. Please select one and try again."});
        QVERIFY(field->displayText() != field->text());
        // The manager has answered what the focus-out handed it.
        QVERIFY(wifiManagerCaughtUp());
        keypadKey(KeyContainer::Key_Select); // OK
        QCOMPARE(messageTexts(QStringLiteral("WARNING!")), QStringList());
        QTRY_COMPARE(QApplication::focusWidget(), field);

        typeOnKeypad(QStringLiteral("pass"));
        QCOMPARE(field->text(), QStringLiteral("shedpass"));
        QCOMPARE(field->displayText(), QStringLiteral("shedpass"));
        keypadKey(Qt::Key_Down); // Auto Reconnect: the passphrase goes to the manager
        QVERIFY(wifiManagerCaughtUp());
        QCOMPARE(messageTexts(QStringLiteral("WARNING!")), QStringList());
        keypadKey(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), dialog->connectRow()->buttons().first());
        keypadKey(KeyContainer::Key_Select);
        QTRY_COMPARE_WITH_TIMEOUT(Settings::value(S::WIFI_SSID).toString(), QStringLiteral("Shed"), 30000);
        QCOMPARE(m_radio->link().value(0), QByteArray("Shed"));
        QTRY_VERIFY_WITH_TIMEOUT(!bar()->Find<ProcessingDialog>(), 30000);
    }
};

VELTRIN_MODEL_SCREEN_TEST_MAIN(TestWifiScreen, VeltrinApplication)

#include "tst_wifiscreen.moc"
