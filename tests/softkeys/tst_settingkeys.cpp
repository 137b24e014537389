#include "Catchup.h"
#include "FrontEndTest.h"

#include "AreYouSureDialogSoftKey.h"
#include "ButtonBar.h"
#include "CfgSettingsKey.h"
#include "DialogSoftKey.h"
#include "LineEditField.h"
#include "MenuSoftKey.h"
#include "MessageDialog.h"
#include "ParentMenuSoftKey.h"
#include "PopupDisplay.h"
#include "RecordingMenu.h"
#include "Settings.h"
#include "SignalSoftKey.h"
#include "SmartDialog.h"
#include "SoftKeyBar.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPushButton>
#include <QTest>

using Id = Cfg_Settings::SettingId;

// A menu without keys of its own, to which each test adds the keys it tries.
class KeyMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    explicit KeyMenu(bool stays = false) : SoftKeyBar(false, -1), m_stays(stays) { }
    bool doNotDelete() const override { return m_stays; }

    int confirmed = 0;

public Q_SLOTS:
    void confirm() { ++confirmed; }

private:
    bool m_stays;
};

// A menu opened by a menu key.
class OpenedMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    OpenedMenu() : SoftKeyBar(true, -1)
    {
        add(new PlainKeyForMenu);
        ++alive;
    }
    ~OpenedMenu() override { --alive; }
    static inline int alive = 0;

private:
    class PlainKeyForMenu : public SoftKey
    {
    public:
        PlainKeyForMenu() : SoftKey(QStringLiteral("Opened")) { }
        void clicked() override { }
    };
};

// A menu whose key opens a fresh menu of its own kind (a mode menu whose key
// goes back to the plain state of its mode).
class AgainMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    AgainMenu() : SoftKeyBar(false, -1)
    {
        add(new MenuSoftKey<AgainMenu>(QStringLiteral("Again")));
        ++alive;
    }
    ~AgainMenu() override { --alive; }
    static inline int alive = 0;
};

// Dialogs opened by dialog keys: one with a field, one that came out empty.
class NotesDialog : public SmartDialog
{
    Q_OBJECT

public:
    NotesDialog() : SmartDialog(QStringLiteral("Notes"))
    {
        AddField(new LineEditField(QStringLiteral("Note:"), QString()));
    }
};

class EmptyDialog : public SmartDialog
{
    Q_OBJECT

public:
    EmptyDialog() : SmartDialog(QStringLiteral("Nothing")) { ++made; }
    ~EmptyDialog() override { ++gone; }
    static inline int made = 0;
    static inline int gone = 0;
};

// Shows each value as "<value> mm" through its own converter object.
class MillimetreCreator : public PopupDisplayConvCreator
{
public:
    CfgConverter *create() override
    {
        ++made;
        return new CfgOptionConv(QStringLiteral("mm"));
    }
    int made = 0;
};

class TestSettingKeys : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    ButtonBar *m_bar = nullptr;
    QWidget *m_screen = nullptr;

    void press(SoftKey *key) { pressKey(Qt::Key_F1 + key->getIndex()); }
    QString buttonText(int slot) const { return m_bar->button(slot)->text(); }
    // Where the pop-up of the key in slot stands: 50 pixels above the top-row
    // button of the slot's column.
    QPoint popupPlace(int slot) const
    {
        return m_bar->button(slot % Veltrin::SoftKeyColumns())->mapToGlobal(QPoint(0, 0)) - QPoint(0, 50);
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
        drainDeletes();
    }

    void onOffKeyFlipsTheSetting_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("OFF") << "OFF"
                             << "On";
        QTest::newRow("off") << "off"
                             << "On";
        QTest::newRow("On") << "On"
                            << "Off";
        QTest::newRow("empty") << ""
                               << "Off";
        QTest::newRow("other") << "Auto"
                               << "Off";
    }
    void onOffKeyFlipsTheSetting()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        Settings::setValue(Cfg_Settings::NEEDLE_GUIDE, before);
        auto *menu = new KeyMenu;
        CfgSettingsKey *key = menu->addCfgOnOffKey(QStringLiteral("Guide"), Cfg_Settings::NEEDLE_GUIDE);
        QVERIFY(menu->Install(-1, false));
        QCOMPARE(buttonText(key->getIndex()), QStringLiteral("Guide"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); // the bar as it is drawn
        m_unit.clearReceived();

        press(key);
        QCOMPARE(m_unit.writtenValues(Cfg_Settings::NEEDLE_GUIDE), QList<QByteArray>{after.toUtf8()});
        QCOMPARE(Settings::value(Cfg_Settings::NEEDLE_GUIDE).toString(), after);
        PopupDisplay *popup = menu->popupDisplay();
        QVERIFY(popup->isVisible());
        QCOMPARE(popup->currentKey(), key);
        QCOMPARE(popup->text(), after.toLower());
        QCOMPARE(popup->pos(), popupPlace(key->getIndex()));
    }

    // A cycling key steps an _INDEX setting through its _OPTIONS list,
    // wrapping at either end, and the pop-up names the option.
    void optionKeyCyclesThroughTheOptions_data()
    {
        QTest::addColumn<int>("adjustment");
        QTest::addColumn<QList<int>>("indexes");
        QTest::newRow("forward") << int(CfgSettingsKey::CIRCULAR_FORWARD) << QList<int>{2, 0, 1};
        QTest::newRow("backward") << int(CfgSettingsKey::CIRCULAR_BACKWARD) << QList<int>{0, 2, 1};
    }
    void optionKeyCyclesThroughTheOptions()
    {
        QFETCH(int, adjustment);
        QFETCH(QList<int>, indexes);
        const QStringList options{"2.5 MHz", "3.5 MHz", "5.0 MHz"};
        QVERIFY(m_unit.pushValue(Cfg_Settings::FREQUENCY_OPTIONS, options.join(u',').toUtf8()));
        QCOMPARE(Settings::value(Cfg_Settings::FREQUENCY_OPTIONS).toString(), options.join(u','));
        Settings::setValue(Cfg_Settings::FREQUENCY_INDEX, 1);
        auto *menu = new KeyMenu;
        CfgSettingsKey *key = menu->addCfgKey(QStringLiteral("Freq"), Cfg_Settings::FREQUENCY_INDEX,
            CfgSettingsKey::Adjustment(adjustment), QString(), Cfg_Settings::FREQUENCY_OPTIONS);
        QVERIFY(menu->Install(-1, false));
        m_unit.clearReceived();

        QList<QByteArray> written;
        for (int index : indexes) {
            press(key);
            written << QByteArray::number(index);
            QCOMPARE(m_unit.writtenValues(Cfg_Settings::FREQUENCY_INDEX), written);
            QCOMPARE(menu->popupDisplay()->text(), options.at(index));
        }
        QCOMPARE(m_unit.writesOf(Cfg_Settings::FREQUENCY_OPTIONS), 0);
    }

    void converterTexts_data()
    {
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        const int speeds = Cfg_Settings::M_MODE_SPEED_OPTIONS; // Slow,Medium,Fast, pushed below
        QTest::newRow("entry and unit") << speeds << "sweep" << 1 << "Medium sweep";
        QTest::newRow("entry") << speeds << "" << 2 << "Fast";
        QTest::newRow("past the end") << speeds << "sweep" << 3 << "3 out of range 0..3";
        QTest::newRow("negative") << speeds << "sweep" << -1 << "-1 out of range 0..3";
        QTest::newRow("number and unit") << -1 << "dB" << 12 << "12 dB";
        QTest::newRow("number") << -1 << "" << -4 << "-4";
    }
    void converterTexts()
    {
        QFETCH(int, options);
        QFETCH(QString, unit);
        QFETCH(int, value);
        QFETCH(QString, text);
        QVERIFY(m_unit.pushValue(Cfg_Settings::M_MODE_SPEED_OPTIONS, "Slow,Medium,Fast"));
        CfgOptionConv converter(Id(options), unit);
        QCOMPARE(converter.convert(value), text);
    }

    // One pop-up per menu: it follows the key pressed last, shows every new
    // value of its setting (also one the control manager pushes) and goes
    // two seconds after the last one, taking the key's listener with it.
    void popupFollowsTheLastKey()
    {
        Settings::setValue(Cfg_Settings::GAIN, 27);
        Settings::setValue(Cfg_Settings::CONTRAST, 5);
        auto *menu = new KeyMenu;
        menu->addUpDownKey(QStringLiteral("Gain"), Cfg_Settings::GAIN, QStringLiteral("dB"), Cfg_Settings::INVALID);
        MillimetreCreator creator;
        menu->addUpDownKey(QStringLiteral("Contrast"), Cfg_Settings::CONTRAST, &creator);
        QCOMPARE(creator.made, 2);
        QVERIFY(menu->Install(-1, false));

        // Down left of up on one row; up above down on two.
        const bool twoRows = Veltrin::SoftKeyRows() > 1;
        const int columns = Veltrin::SoftKeyColumns();
        auto *gainUp = qobject_cast<CfgSettingsKeyUp *>(menu->getKey(twoRows ? 0 : 1));
        auto *gainDown = qobject_cast<CfgSettingsKeyDown *>(menu->getKey(twoRows ? columns : 0));
        auto *contrastDown = qobject_cast<CfgSettingsKeyDown *>(menu->getKey(twoRows ? columns + 1 : 2));
        QVERIFY(gainUp && gainDown && contrastDown);
        QCOMPARE(gainUp->getName(), SoftKey::UKeyName(QStringLiteral("Gain")));
        QCOMPARE(gainDown->getName(), SoftKey::DKeyName(QStringLiteral("Gain")));
        QVERIFY(!gainUp->listener());

        PopupDisplay *popup = menu->popupDisplay();
        m_unit.clearReceived();
        press(gainUp);
        QCOMPARE(popup->text(), QStringLiteral("28 dB"));
        QPointer<CfgListener> listener = gainUp->listener();
        QVERIFY(listener);
        press(gainUp);
        QCOMPARE(popup->text(), QStringLiteral("29 dB"));
        QCOMPARE(gainUp->listener(), listener.data()); // the same pop-up goes on
        QCOMPARE(m_unit.writtenValues(Cfg_Settings::GAIN), (QList<QByteArray>{"28", "29"}));
        QVERIFY(m_unit.pushValue(Cfg_Settings::GAIN, "40"));
        QCOMPARE(popup->text(), QStringLiteral("40 dB"));

        QElapsedTimer shown;
        shown.start();
        press(contrastDown);
        QCOMPARE(Settings::value(Cfg_Settings::CONTRAST).toInt(), 4);
        QCOMPARE(popup->currentKey(), contrastDown);
        QCOMPARE(popup->text(), QStringLiteral("4 mm"));
        QVERIFY(!listener);
        QVERIFY(!gainUp->listener());
        // On two rows the key is in the bottom row; the pop-up stands above
        // the top-row button of its column.
        QCOMPARE(popup->pos(), popupPlace(contrastDown->getIndex()));
        QVERIFY(popup->isVisible());

        QTRY_VERIFY_WITH_TIMEOUT(!popup->isVisible(), 5000);
        QVERIFY2(shown.elapsed() >= 1800, qPrintable(QString::number(shown.elapsed())));
        QVERIFY(!contrastDown->listener());
        QVERIFY(!popup->currentKey());
    }

    // A step of 0 moves nothing and writes nothing; a key at its limit
    // beeps and writes nothing.
    void keysWithoutRoomToMove()
    {
        Settings::setValue(Cfg_Settings::ENHANCE, 5);
        auto *menu = new KeyMenu;
        menu->addUpDownKey(QStringLiteral("Enhance"), Cfg_Settings::ENHANCE, QString(), Cfg_Settings::INVALID);
        CfgSettingsKey *cycle =
            menu->addCfgKey(QStringLiteral("Cycle"), Cfg_Settings::ENHANCE, QString(), Cfg_Settings::INVALID);
        QVERIFY(menu->Install(-1, false));
        QVERIFY(m_unit.pushLimits(Cfg_Settings::ENHANCE, 0, 10, 0));
        m_unit.clearReceived();
        for (int slot : {0, 1})
            press(menu->getKey(Veltrin::SoftKeyRows() > 1 ? slot * Veltrin::SoftKeyColumns() : slot));
        press(cycle);
        QCOMPARE(m_unit.writesOf(Cfg_Settings::ENHANCE), 0);
        QCOMPARE(Settings::value(Cfg_Settings::ENHANCE).toInt(), 5);

        QVERIFY(m_unit.pushLimits(Cfg_Settings::ENHANCE, 0, 5, 1));
        m_unit.clearReceived();
        auto *up = menu->getKey(Veltrin::SoftKeyRows() > 1 ? 0 : 1);
        press(up);
        QCOMPARE(m_unit.writesOf(Cfg_Settings::ENHANCE), 0);
        QCOMPARE(m_unit.sounds(), QList<int>{AUDIO_ERROR});
        QVERIFY(m_unit.pushLimits(Cfg_Settings::ENHANCE, 0, 10, 1));
    }

    // A setting key is enabled exactly while its setting is, and the bar
    // shows it at once.
    void keyFollowsTheEnabledFlag()
    {
        auto *menu = new KeyMenu;
        CfgSettingsKey *key =
            menu->addCfgKey(QStringLiteral("Gamma"), Cfg_Settings::GAMMA, QString(), Cfg_Settings::INVALID);
        QVERIFY(menu->Install(-1, false));
        QVERIFY(key->isEnabled());
        QVERIFY(m_bar->button(key->getIndex())->isEnabled());
        QVERIFY(m_unit.pushLimits(Cfg_Settings::GAMMA, 0, 10, 1, false));
        QVERIFY(!key->isEnabled());
        QVERIFY(!m_bar->button(key->getIndex())->isEnabled());
        m_unit.clearReceived();
        pressKey(Qt::Key_F1 + key->getIndex());
        QCOMPARE(m_unit.writesOf(Cfg_Settings::GAMMA), 0);
        QVERIFY(m_unit.pushLimits(Cfg_Settings::GAMMA, 0, 10, 1, true));
        QVERIFY(m_bar->button(key->getIndex())->isEnabled());

        // A key made while its setting is disabled starts disabled.
        QVERIFY(m_unit.pushLimits(Cfg_Settings::GAMMA, 0, 10, 1, false));
        CfgSettingsKeyOnOff late(QStringLiteral("Late"), Cfg_Settings::GAMMA, CfgSettingsKey::CIRCULAR_FORWARD);
        QVERIFY(!late.isEnabled());
        QVERIFY(m_unit.pushLimits(Cfg_Settings::GAMMA, 0, 10, 1, true));
    }

    // A menu key replaces its menu by the new one, or opens it above a menu
    // that stays.
    void menuKeyOpensAMenu_data()
    {
        QTest::addColumn<bool>("stays");
        QTest::newRow("replaces") << false;
        QTest::newRow("stays below") << true;
    }
    void menuKeyOpensAMenu()
    {
        QFETCH(bool, stays);
        QPointer<KeyMenu> menu = new KeyMenu(stays);
        menu->skip(1);
        SoftKey *key = menu->add(new MenuSoftKey<OpenedMenu>(QStringLiteral("More")));
        QCOMPARE(key->getType(), SoftKey::MENU_KEY);
        QVERIFY(menu->Install(-1, false));
        const int index = key->getIndex();
        press(key);
        drainDeletes();
        auto *opened = qobject_cast<OpenedMenu *>(m_bar->ActiveHandler());
        QVERIFY(opened);
        QCOMPARE(opened->getIndex(), index);
        QCOMPARE(buttonText(0), QStringLiteral("Opened"));
        QCOMPARE(bool(menu), stays);
        QCOMPARE(m_bar->handlerCount(), stays ? 2 : 1);
    }

    // The old menu leaves the stack before its successor is pushed, so a key
    // that opens a new menu of its own menu's kind is not refused as a
    // second one; the old menu lives on until the click is over.
    void menuKeyOpensAFreshMenuOfItsOwnKind()
    {
        const int before = AgainMenu::alive;
        QPointer<AgainMenu> first = new AgainMenu;
        QVERIFY(first->Install(-1, false));
        press(first->getKey(0));
        auto *second = dynamic_cast<AgainMenu *>(m_bar->ActiveHandler());
        QVERIFY(second && second != first);
        QCOMPARE(m_bar->handlerCount(), 1);
        drainDeletes();
        QVERIFY(!first);
        QCOMPARE(AgainMenu::alive, before + 1);
        QCOMPARE(buttonText(0), QStringLiteral("Again"));
        // And again from the new one: the road keeps working.
        press(second->getKey(0));
        drainDeletes();
        QCOMPARE(m_bar->handlerCount(), 1);
        QCOMPARE(AgainMenu::alive, before + 1);
    }

    // Taking a handler off at once: the one below is on top and draws the
    // keys, the handler itself lives until the event loop deletes it. One
    // merely scheduled for deletion stays on the stack and still counts.
    void removeLaterTakesOffAtOnceAndDeletesLater()
    {
        auto *below = new KeyMenu;
        below->add(new SignalSoftKey(QStringLiteral("Below"), below, SLOT(confirm())));
        QVERIFY(below->Install(-1, false));
        QPointer<OpenedMenu> top = new OpenedMenu;
        QVERIFY(top->Install(0, false));
        QCOMPARE(buttonText(0), QStringLiteral("Opened"));

        QVERIFY(m_bar->RemoveLater(top));
        QCOMPARE(m_bar->ActiveHandler(), below);
        QCOMPARE(m_bar->handlerCount(), 1);
        QCOMPARE(buttonText(0), QStringLiteral("Below"));
        QVERIFY(top);
        drainDeletes();
        QVERIFY(!top);

        // Not on the stack: nothing to take off, deleted all the same.
        QPointer<OpenedMenu> loose = new OpenedMenu;
        QVERIFY(!m_bar->RemoveLater(loose));
        drainDeletes();
        QVERIFY(!loose);

        // Only scheduled: refused as a second one until it is gone.
        QPointer<OpenedMenu> first = new OpenedMenu;
        QVERIFY(first->Install(-1, false));
        first->deleteLater();
        QPointer<OpenedMenu> second = new OpenedMenu;
        QTest::ignoreMessage(QtDebugMsg, "10OpenedMenu already exists, not adding");
        QVERIFY(!second->Install(-1, false));
        drainDeletes();
        QVERIFY(!first && !second);
        QCOMPARE(m_bar->ActiveHandler(), below);
    }

    // A menu the bar refuses (frozen image in full screen) is not left behind.
    void refusedMenuIsNotLeftBehind()
    {
        m_unit.pushValue(Cfg_Settings::VIEW_MODE, "0");
        m_unit.pushValue(Cfg_Settings::ULTRASOUND_SCREEN_LOCATION, "2");
        m_unit.pushValue(Cfg_Settings::FULLSCREEN, "1");
        m_unit.pushValue(Cfg_Settings::SCANNING_FROZEN, "1");
        auto *menu = new KeyMenu(true);
        SoftKey *key = menu->add(new MenuSoftKey<OpenedMenu>(QStringLiteral("More")));
        QVERIFY(menu->Install(-1, false));
        const int before = OpenedMenu::alive;
        press(key);
        drainDeletes();
        QVERIFY(m_bar->Find<MessageDialog>()); // the refusal is shown
        QTRY_COMPARE(OpenedMenu::alive, before);
        m_unit.pushValue(Cfg_Settings::SCANNING_FROZEN, "0");
        m_unit.pushValue(Cfg_Settings::FULLSCREEN, "0");
    }

    // A dialog key opens a new dialog from its menu on each press; one that
    // came out without fields only beeps.
    void dialogKeyOpensADialog()
    {
        auto *menu = new KeyMenu;
        menu->add(new SignalSoftKey(QStringLiteral("Gain"), menu, SLOT(confirm())));
        SoftKey *notes = menu->add(new DialogSoftKey<NotesDialog>(QStringLiteral("Notes")));
        SoftKey *empty = menu->add(new DialogSoftKey<EmptyDialog>(QStringLiteral("Empty")));
        QCOMPARE(notes->getType(), SoftKey::DIALOG_KEY);
        QVERIFY(menu->Install(-1, false));

        m_unit.clearReceived();
        press(empty);
        drainDeletes();
        QCOMPARE(m_bar->ActiveHandler(), menu);
        QCOMPARE(EmptyDialog::made, 1);
        QCOMPARE(EmptyDialog::gone, 1);
        QCOMPARE(m_unit.sounds(), QList<int>{AUDIO_ERROR});

        press(notes);
        auto *dialog = qobject_cast<NotesDialog *>(m_bar->ActiveHandler());
        QVERIFY(dialog);
        QCOMPARE(dialog->getIndex(), notes->getIndex());
        QCOMPARE(dialog->parentBar(), menu);
        QVERIFY(qobject_cast<ParentMenuSoftKey *>(dialog->getKey(menu->getKeyByName("Gain")->getIndex())));
        QPointer<NotesDialog> guard = dialog;
        press(notes); // the opening key closes it again
        QTRY_VERIFY(!guard);
        QCOMPARE(m_bar->ActiveHandler(), menu);
    }

    // The confirmation key asks first; only Yes reaches the menu.
    void confirmationKeyAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("confirmed");
        QTest::newRow("yes") << 0 << 1;
        QTest::newRow("no") << 1 << 0;
    }
    void confirmationKeyAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(int, confirmed);
        auto *menu = new KeyMenu;
        menu->skip(2);
        auto *key = new AreYouSureDialogSoftKey(
            QStringLiteral("Reset"), QStringLiteral("Reset all settings?"), SLOT(confirm()), QStringLiteral("Reset"));
        menu->add(key);
        QVERIFY(menu->Install(-1, false));
        press(key);
        auto *question = qobject_cast<MessageDialog *>(m_bar->ActiveHandler());
        QVERIFY(question);
        QCOMPARE(question->title(), QStringLiteral("Reset"));
        QCOMPARE(question->getIndex(), key->getIndex());
        QCOMPARE(question->answers(), (QStringList{"Yes", "No"}));
        QCOMPARE(menu->confirmed, 0);
        pressKey(Qt::Key_F1 + answer);
        QCOMPARE(menu->confirmed, confirmed);
        QCOMPARE(m_bar->ActiveHandler(), menu);
    }

    // A picture of a pop-up over its key, for people to look at.
    void renderPopup()
    {
        QVERIFY(m_unit.pushValue(Cfg_Settings::DEPTH_OPTIONS, "4,6,8,10,12,14,16,18,20,24"));
        Settings::setValue(Cfg_Settings::DEPTH_INDEX, 3);
        auto *menu = new KeyMenu;
        menu->addUpDownKey(
            QStringLiteral("Depth"), Cfg_Settings::DEPTH_INDEX, QStringLiteral("cm"), Cfg_Settings::DEPTH_OPTIONS);
        menu->addCfgOnOffKey(QStringLiteral("Guide"), Cfg_Settings::NEEDLE_GUIDE);
        QVERIFY(menu->Install(-1, false));
        press(menu->getKey(Veltrin::SoftKeyRows() > 1 ? 0 : 1));
        PopupDisplay *popup = menu->popupDisplay();
        QCOMPARE(popup->text(), QStringLiteral("12 cm"));
        QTRY_VERIFY(popup->isVisible() && popup->width() > 0);

        const int top = Veltrin::getScreenHeight() - m_bar->height() - 80;
        QImage image(Veltrin::getScreenWidth(), Veltrin::getScreenHeight(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(60, 60, 60));
        QPainter painter(&image);
        m_screen->render(&painter, QPoint(0, 0), QRegion(), QWidget::DrawChildren);
        popup->render(&painter, m_screen->mapFromGlobal(popup->pos()), QRegion(), QWidget::DrawChildren);
        painter.end();
        QDir().mkpath(QStringLiteral(RENDER_DIR));
        const QString file = QStringLiteral(RENDER_DIR "/popup-%1.png").arg(modelName());
        QVERIFY(image.copy(0, top, image.width(), image.height() - top).save(file));
    }
};

int main(int argc, char **argv)
{
    VeltrinApplication app(argc, argv);
    TestSettingKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingkeys.moc"
