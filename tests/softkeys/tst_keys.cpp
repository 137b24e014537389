/*
 * Sends key events through a VeltrinApplication and checks both what a widget receives and which
 * sounds the front end reports. One KeyTarget, shown in initTestCase(), records the events that
 * reach it and can run a callback in the middle of a press. The sound tests compare the list that
 * m_unit collects with the expected ids. init() empties the record, the callback and the collected
 * sounds between tests, so counts start from zero. Key names and file names are checked by direct
 * static calls, without events.
 */
#include "FrontEndTest.h"

#include "KeyContainer.h"
#include "OemConfig.h"
#include "Settings.h"
#include "StdoutCapture.h"
#include "VeltrinApplication.h"
#include "VirtualKeyEvent.h"

#include <QKeySequence>
#include <QTest>
#include <QWidget>

#include <functional>

// What reaches a widget, and what a handler does while a key is dispatched.
class KeyTarget : public QWidget
{
public:
    // Holds copies of the event's fields, because the event itself does not outlive its dispatch.
    struct Seen {
        QEvent::Type type;
        int key;
        QString text;
    };
    QList<Seen> seen;
    // Runs inside keyPressEvent(), so whatever it does happens before the press has finished
    // dispatching. Empty means no action.
    std::function<void()> onPress;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // The base handler is not called. QWidget's version would ignore the event, and the key
        // would then be offered to a parent.
        seen.append({event->type(), event->key(), event->text()});
        if (onPress)
            onPress();
    }
    void keyReleaseEvent(QKeyEvent *event) override { seen.append({event->type(), event->key(), event->text()}); }
};

// A receiver that refuses key presses.
class Refuser : public QObject
{
public:
    int presses = 0;
    int releases = 0;
    bool event(QEvent *event) override
    {
        presses += event->type() == QEvent::KeyPress;
        releases += event->type() == QEvent::KeyRelease;
        // Returning false reports the event as unhandled, even though it was counted.
        return false;
    }
};

class TestKeys : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    // Has no parent widget, so cleanupTestCase() must delete it. It stays null if start() fails,
    // and deleting null does nothing.
    KeyTarget *m_target = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_target = new KeyTarget;
        m_target->resize(200, 100);
        QVERIFY(showActive(m_target));
    }
    void cleanupTestCase() { delete m_target; }
    void init()
    {
        m_target->seen.clear();
        // soundOfAKeyPress() leaves a callback that refers to its own local list, so it must be
        // dropped before another key is pressed.
        m_target->onPress = nullptr;
        m_unit.clearReceived();
    }

    void keyNamesAndCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        // False where two codes share a name: 97 and 65 both give Key_A, but Key_A leads back to
        // 65 only.
        QTest::addColumn<bool>("fromName");
        QTest::newRow("freeze") << 16777280 << "Key_Freeze" << true;
        QTest::newRow("review is '+'") << 43 << "Key_Review" << true;
        QTest::newRow("save is '['") << 91 << "Key_Save" << true;
        // Qt has its own Key_Help with a different number, so both directions must settle on the
        // device's code.
        QTest::newRow("device help, not Qt's") << 16777249 << "Key_Help" << true;
        QTest::newRow("gain minus is page down") << 16777239 << "Key_GainMinus" << true;
        QTest::newRow("upper-case letter, Qt's") << 65 << "Key_A" << true;
        QTest::newRow("lower-case letter") << 97 << "Key_A" << false;
        QTest::newRow("Qt key") << 16777264 << "Key_F1" << true;
        QTest::newRow("arrow") << int(Qt::Key_Left) << "Key_Left" << true;
    }
    void keyNamesAndCodes()
    {
        QFETCH(int, code);
        QFETCH(QString, name);
        QFETCH(bool, fromName);
        QCOMPARE(KeyContainer::Name(code), name);
        if (fromName)
            QCOMPARE(KeyContainer::Value(name), code);
    }

    // Starting from the name also catches two names sharing one code, since Name() can return only
    // one of them.
    void everyDeviceKeyNameRoundTrips()
    {
        const QMetaEnum *special = KeyContainer::veltrinKeyMetaEnum();
        QCOMPARE(special->keyCount(), 34);
        QCOMPARE(KeyContainer::veltrinKeyAlphaEnum()->keyCount(), 26);
        for (int i = 0; i < special->keyCount(); ++i) {
            const QString name = QString::fromLatin1(special->key(i));
            QCOMPARE(KeyContainer::Name(KeyContainer::Value(name)), name);
        }
        QCOMPARE(KeyContainer::Value(QStringLiteral("key_freeze")), -1);
        QCOMPARE(KeyContainer::Value(QStringLiteral("Key_Nothing")), -1);
        // Must be registered before the call that logs it; the test also fails if this exact
        // message never arrives.
        QTest::ignoreMessage(QtDebugMsg, "KeyContainer.h Name not mapped for value:0\n");
        QVERIFY(KeyContainer::Name(0).isNull());
    }

    // The model's keypad codes reach every widget as the codes the system
    // expects, press and release alike, each press with one key click.
    void modelKeyMapRemapsKeys()
    {
        const QMap<Qt::Key, Qt::Key> map = OemConfig::Instance()->getKeyTranslationMap();
        QVERIFY(!map.isEmpty());
        // Each key adds a press and a release to the record, so the second mapping is found at
        // indexes 2 and 3. QMap iterates in key order, which lets the second loop match the first.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            pressKey(it.key());
        QCOMPARE(m_target->seen.size(), 2 * map.size());
        int i = 0;
        for (auto it = map.cbegin(); it != map.cend(); ++it, i += 2) {
            // The expected text is the untranslated name of the mapped key, for example "Left" for
            // Qt::Key_Left.
            const QString text = QKeySequence(it.value()).toString(QKeySequence::PortableText);
            for (const KeyTarget::Seen &seen : {m_target->seen.at(i), m_target->seen.at(i + 1)}) {
                QCOMPARE(seen.key, int(it.value()));
                QCOMPARE(seen.text, text);
            }
            QCOMPARE(m_target->seen.at(i).type, QEvent::KeyPress);
            QCOMPARE(m_target->seen.at(i + 1).type, QEvent::KeyRelease);
        }
        QCOMPARE(m_unit.sounds(), QList<int>(map.size(), AUDIO_KEY_CLICK));
    }

    void soundOfAKeyPress_data()
    {
        QTest::addColumn<QList<int>>("requests");
        // The sounds left to send after the handler has made its requests in order during one
        // press.
        QTest::addColumn<QList<int>>("sent");
        QTest::newRow("untouched: key click") << QList<int>{} << QList<int>{AUDIO_KEY_CLICK};
        QTest::newRow("error beep sticks")
            << QList<int>{AUDIO_ERROR, AUDIO_INVALID, AUDIO_CONFIRM} << QList<int>{AUDIO_ERROR};
        QTest::newRow("last request wins") << QList<int>{AUDIO_INVALID, AUDIO_CONFIRM} << QList<int>{AUDIO_CONFIRM};
        QTest::newRow("silenced") << QList<int>{AUDIO_INVALID} << QList<int>{};
    }
    void soundOfAKeyPress()
    {
        QFETCH(QList<int>, requests);
        QFETCH(QList<int>, sent);
        m_target->onPress = [&requests] {
            for (int sound : requests)
                VeltrinApplication::setAudio(static_cast<userAudioSounds>(sound));
        };
        StdoutCapture capture;
        pressKey(Qt::Key_Space, QStringLiteral(" "));
        const QByteArray log = capture.text();
        QCOMPARE(m_unit.sounds(), sent);
        // The trace belongs to the final choice, not to each request: AUDIO_INVALID followed by
        // AUDIO_CONFIRM sends the confirm sound and must log nothing.
        QCOMPARE(log.contains("TRACE: AUDIO_INVALID!"), sent.isEmpty());
    }

    // A setting at its limit beeps through the settings facade; the beep is
    // the sound of the key that caused it, and the next key clicks again.
    void settingsErrorBeepJoinsTheKeyPress()
    {
        const Cfg_Settings::SettingLimits limits = Settings::limits(Cfg_Settings::BRIGHTNESS);
        QVERIFY(limits.enabled());
        // Starting at the maximum makes the step of 1 in the handler exceed the limit. Sounds
        // received up to this point are then discarded.
        Settings::setValue(Cfg_Settings::BRIGHTNESS, limits.maximum());
        m_unit.clearReceived();
        m_target->onPress = [] { Settings::adjustValue(Cfg_Settings::BRIGHTNESS, 1); };
        pressKey(Qt::Key_Up);
        m_target->onPress = nullptr;
        pressKey(Qt::Key_Up);
        QCOMPARE(m_unit.sounds(), (QList<int>{AUDIO_ERROR, AUDIO_KEY_CLICK}));
    }

    void virtualKeysArePressedAndReleased()
    {
        VirtualKeyEvent typed(';', QStringLiteral(";"));
        QApplication::sendEvent(m_target, &typed);
        QCOMPARE(m_target->seen.size(), 2);
        QCOMPARE(m_target->seen.at(0).type, QEvent::KeyPress);
        QCOMPARE(m_target->seen.at(0).text, QStringLiteral(";"));
        QCOMPARE(m_target->seen.at(1).type, QEvent::KeyRelease);
        QCOMPARE(m_target->seen.at(1).key, int(';'));

        // A release follows only an accepted press, so a refusing receiver must see one press and
        // no release.
        Refuser refuser;
        VirtualKeyEvent refused('a', QStringLiteral("a"));
        QApplication::sendEvent(&refuser, &refused);
        QCOMPARE(refuser.presses, 1);
        QCOMPARE(refuser.releases, 0);
        QCOMPARE(m_unit.sounds(), QList<int>{}); // virtual keys make no sound
    }

    void sanitizedFileNames()
    {
        // Spaces and colons become underscores while slashes and dots stay, so a path keeps its
        // directories and extension.
        QCOMPARE(VeltrinApplication::sanitizeFilename(QStringLiteral("a b:c/d.e")), QStringLiteral("a_b_c/d.e"));
        QCOMPARE(VeltrinApplication::sanitizeFilename(QStringLiteral("K\u00fch_7")), QStringLiteral("K_h_7"));
    }
};

int main(int argc, char **argv)
{
    // The application must exist before any widget is created, and being declared first it is
    // destroyed after the test object.
    VeltrinApplication app(argc, argv);
    TestKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keys.moc"
