// The keyboard test menu and dialog on the model under test: the menu's
// keys, every key press and release outlined on the model's keypad picture
// and taken from everything else, the doubled select key, and the side test
// on a model without a side keypad.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "PictureChecks.h"

#include "ButtonBar.h"
#include "InvisibleButton.h"
#include "KeyContainer.h"
#include "KeyPadWidget.h"
#include "KeyboardTestDialog.h"
#include "KeyboardTestMenu.h"
#include "MyDialog.h"
#include "Qdm_Types.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

namespace {
const QColor kDarkBlue(0, 0, 128);
const QColor kBlue(0, 0, 255);

QColor outerRing(KeyPadWidget *pad, InvisibleButton *zone)
{
    const QRect at = zone->geometry();
    return pad->pictureLabel()->pixmap().toImage().pixelColor(at.x() + 1, at.center().y());
}
QColor innerRing(KeyPadWidget *pad, InvisibleButton *zone)
{
    const QRect at = zone->geometry();
    return pad->pictureLabel()->pixmap().toImage().pixelColor(at.x() + 2, at.center().y());
}
// Records the key presses the application hands on; installed before the
// test's own filter, it sees only what that filter lets through.
class KeyWitness : public QObject
{
public:
    QList<int> keys;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            keys << static_cast<QKeyEvent *>(event)->key();
        return false;
    }
};

QList<InvisibleButton *> zonesOf(KeyPadWidget *pad, int key)
{
    QList<InvisibleButton *> found;
    for (InvisibleButton *zone : pad->zones())
        if (zone->key() == key)
            found << zone;
    return found;
}
} // namespace

class TestKeyboardTest : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    ButtonBar *m_bar = nullptr;
    QWidget *m_screen = nullptr;

    KeyboardTestMenu *openMenu()
    {
        auto *menu = new KeyboardTestMenu;
        return menu->Install(-1, true) ? menu : nullptr;
    }
    // The menu, then its first key as the bar clicks it.
    KeyboardTestDialog *openMainTest()
    {
        KeyboardTestMenu *menu = openMenu();
        if (!menu)
            return nullptr;
        m_bar->clickHandler(menu, 0);
        drainEvents();
        drainDeletes();
        return m_bar->Find<KeyboardTestDialog>();
    }
    int clicks()
    {
        int n = 0;
        for (int sound : m_unit.sounds())
            n += sound == AUDIO_KEY_CLICK;
        return n;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_bar = ButtonBar::Instance();
        m_screen = showScreen();
    }
    void init() { QVERIFY(showActive(m_screen)); }
    void cleanup()
    {
        m_bar->DeleteAllMenuHandlers();
        drainEvents();
        drainDeletes();
        m_unit.clearReceived();
    }

    void menuOffersSideOnlyWithASideKeypad()
    {
        KeyboardTestMenu *menu = openMenu();
        QVERIFY(menu);
        QStringList names;
        for (int i = 0; i < Veltrin::SoftKeyCount() - 1; ++i) {
            if (!menu->getButtonName(i).isEmpty())
                names << menu->getButtonName(i);
        }
        QCOMPARE(names, (Veltrin::hasSideKeyboard() ? QStringList{"Main", "Side"} : QStringList{"Main"}));
        QCOMPARE(menu->getButtonName(Veltrin::SoftKeyCount() - 1), QStringLiteral("Back"));
        QString topic, anchor;
        QVERIFY(menu->helpPage(topic, anchor));
        QCOMPARE(topic, QStringLiteral("KeyboardTestMenu"));
        QVERIFY(savePicture(screenPicture(m_screen), QStringLiteral(SCREENS_DIR), QStringLiteral("keyboardtest-menu")));
    }

    // Q pressed and released leaves the blue outline on the model's main
    // keypad; pressed again, black and white over the blue.
    void pressAndReleaseOutlineTheKey()
    {
        KeyboardTestDialog *dialog = openMainTest();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Main Keyboard Test"));
        KeyPadWidget *pad = dialog->keyPad();
        QVERIFY(pad);
        QVERIFY(dialog->dialogWindow()->isVisible());
        InvisibleButton *q = pad->mapKeyToInvisibleButton(Qt::Key_Q);
        QVERIFY(q);
        QVERIFY(q->width() > 4 && q->height() > 4);

        pressKey(Qt::Key_Q, QStringLiteral("q"));
        QCOMPARE(outerRing(pad, q), kDarkBlue);
        QCOMPARE(innerRing(pad, q), kBlue);

        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : m_screen;
        QTest::keyPress(target, Qt::Key_Q);
        QCOMPARE(outerRing(pad, q), QColor(Qt::black));
        QCOMPARE(innerRing(pad, q), QColor(Qt::white));
        QTest::keyRelease(target, Qt::Key_Q);
        QCOMPARE(outerRing(pad, q), kDarkBlue);
    }

    // The select key is in the description twice: only the zone listed
    // first is outlined.
    void doubledSelectOutlinesTheFirstZone()
    {
        KeyboardTestDialog *dialog = openMainTest();
        QVERIFY(dialog);
        KeyPadWidget *pad = dialog->keyPad();
        const QList<InvisibleButton *> selects = zonesOf(pad, KeyContainer::Key_Select);
        QCOMPARE(selects.size(), 2);
        const QImage before = pad->pictureLabel()->pixmap().toImage();
        pressKey(KeyContainer::Key_Select, QStringLiteral("\r"));
        QCOMPARE(outerRing(pad, selects.at(0)), kDarkBlue);
        const QRect second = selects.at(1)->geometry();
        QCOMPARE(pad->pictureLabel()->pixmap().toImage().copy(second), before.copy(second));
    }

    // Every key goes to the test and nowhere else: the soft keys, the Back
    // key's function key, Home and Freeze leave the test up and reach no
    // one; the key click still sounds for each press. Once the handlers are
    // deleted, keys pass again.
    void keysReachNothingElse()
    {
        KeyWitness witness;
        qApp->installEventFilter(&witness);
        KeyboardTestDialog *dialog = openMainTest();
        QVERIFY(dialog);
        QPointer<KeyboardTestDialog> guard(dialog);
        const int handlers = m_bar->handlerCount();
        m_unit.clearReceived();
        const QList<int> keys{Qt::Key_F1, Qt::Key_F1 + Veltrin::SoftKeyCount() - 1, KeyContainer::Key_Super,
            KeyContainer::Key_Freeze, KeyContainer::Key_DepthPlus, Qt::Key_Escape};
        for (int key : keys)
            pressKey(key);
        drainEvents();
        drainDeletes();
        QVERIFY(guard);
        QCOMPARE(m_bar->ActiveHandler(), static_cast<MenuButtonHandler *>(dialog));
        QCOMPARE(m_bar->handlerCount(), handlers);
        QCOMPARE(witness.keys, QList<int>());
        QCOMPARE(m_unit.settingWrites(), QStringList());
        QCOMPARE(clicks(), int(keys.size()));
        QVERIFY(dialog->keyPad()->mapKeyToInvisibleButton(KeyContainer::Key_Freeze)->isShaded());
        QVERIFY(dialog->keyPad()->mapKeyToInvisibleButton(KeyContainer::Key_Super)->isShaded());

        // A key without a zone changes nothing on the picture.
        const QImage before = dialog->keyPad()->pictureLabel()->pixmap().toImage();
        pressKey(KeyContainer::Key_Power);
        QCOMPARE(dialog->keyPad()->pictureLabel()->pixmap().toImage(), before);

        // The handlers deleted another way (as on closing the lid): the
        // filter goes with the dialog.
        m_bar->DeleteAllMenuHandlers();
        drainEvents();
        drainDeletes();
        QVERIFY(!guard);
        QVERIFY(showActive(m_screen));
        pressKey(KeyContainer::Key_DepthPlus);
        QVERIFY(witness.keys.contains(KeyContainer::Key_DepthPlus));
    }

    void sideTest()
    {
        auto *menu = openMenu();
        QVERIFY(menu);
        VeltrinApplication::clearAudio(AUDIO_KEY_CLICK);
        menu->testSideKeyboard(1);
        if (Veltrin::hasSideKeyboard()) {
            auto *dialog = m_bar->Find<KeyboardTestDialog>();
            QVERIFY(dialog);
            QCOMPARE(dialog->title(), QStringLiteral("Side Keyboard Test"));
            QCOMPARE(dialog->keyPad()->zones().size(), 10);
            pressKey(KeyContainer::Key_Power);
            QCOMPARE(outerRing(dialog->keyPad(), dialog->keyPad()->mapKeyToInvisibleButton(KeyContainer::Key_Power)),
                kDarkBlue);
            return;
        }
        // No side keypad: the error beep, and no dialog left once the event
        // loop turns; keys reach the menu again.
        QCOMPARE(VeltrinApplication::audio(), AUDIO_ERROR);
        m_unit.clearReceived();
        VeltrinApplication::playAudio();
        QVERIFY(m_unit.sounds().contains(AUDIO_ERROR));
        drainEvents();
        drainDeletes();
        QVERIFY(!m_bar->Find<KeyboardTestDialog>());
        QCOMPARE(m_bar->ActiveHandler(), static_cast<MenuButtonHandler *>(menu));
        for (MyDialog *window : m_screen->findChildren<MyDialog *>())
            QVERIFY(!window->isVisible());
    }

    void pictureAfterSomeKeys()
    {
        KeyboardTestDialog *dialog = openMainTest();
        QVERIFY(dialog);
        for (int key : {int(Qt::Key_Q), int(Qt::Key_W), int('1'), int(Qt::Key_F2), int(KeyContainer::Key_Freeze),
                 int(KeyContainer::Key_Select), int(Qt::Key_Left)})
            pressKey(key);
        QTest::keyPress(QApplication::focusWidget() ? QApplication::focusWidget() : m_screen, Qt::Key_E);
        const QImage picture = screenPicture(m_screen);
        // The keys pressed show the tested ring, the key held down its own
        // ring, a key never pressed neither.
        KeyPadWidget *pad = dialog->keyPad();
        const auto ring = [&](int key) {
            const QRect zone = Picture::placeOf(pad->pictureLabel(), pad->mapKeyToInvisibleButton(key)->geometry());
            return picture.pixelColor(zone.x() + 1, zone.center().y());
        };
        for (int key : {int(Qt::Key_Q), int(Qt::Key_W), int('1'), int(Qt::Key_F2), int(KeyContainer::Key_Freeze),
                 int(KeyContainer::Key_Select), int(Qt::Key_Left)})
            QCOMPARE(ring(key), kDarkBlue);
        QCOMPARE(ring(Qt::Key_E), QColor(Qt::black));
        QVERIFY(ring(Qt::Key_R) != kDarkBlue && ring(Qt::Key_R) != QColor(Qt::black));
        QVERIFY(savePicture(picture, QStringLiteral(SCREENS_DIR), QStringLiteral("keyboardtest")));
        QTest::keyRelease(QApplication::focusWidget() ? QApplication::focusWidget() : m_screen, Qt::Key_E);
    }
};

int main(int argc, char **argv)
{
    VeltrinApplication app(argc, argv);
    TestKeyboardTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keyboardtest.moc"
