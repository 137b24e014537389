#include "Catchup.h"
#include "FrontEndTest.h"

#include "ButtonBar.h"
#include "GiveWay.h"
#include "KeyModes.h"
#include "MessageDialog.h"
#include "MultiPageSoftKeyBar.h"
#include "NavTabBar.h"
#include "RecordingMenu.h"
#include "Settings.h"
#include "SignalSoftKey.h"
#include "SmartDialog.h"
#include "SoftKeyBar.h"
#include "StdoutCapture.h"
#include "StrList.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "mainwindow.h"

#include <QHash>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <functional>

// A handler that names itself.
class NamedMenu : public SoftKeyBar
{
public:
    explicit NamedMenu(const QString &name) : m_name(name) { }
    QString className() const override { return m_name; }

private:
    QString m_name;
};

class NamedDialog : public SmartDialog
{
public:
    explicit NamedDialog(const QString &name) : SmartDialog(name), m_name(name) { }
    QString className() const override { return m_name; }

private:
    QString m_name;
};

// A dialog that holds work of the vet's, or that stays when a road makes
// room over it, as work under way does.
class WorkDialog : public NamedDialog
{
public:
    WorkDialog(const QString &name, const QString &work, Closing way = Closing::ClosesWithMenusAbove)
        : NamedDialog(name), m_work(work), m_way(way)
    {
    }
    QString droppedWork() const override { return m_work; }
    Closing givesWay() const override { return m_way; }

private:
    QString m_work;
    Closing m_way;
};

// A menu that, closing, runs a removal of its own: as the cine menu does
// when it lets go of the freeze key, whose follower closes the frozen
// image's handlers.
class MenuClosingOthers : public NamedMenu
{
public:
    MenuClosingOthers(const QString &name, std::function<void()> closing)
        : NamedMenu(name), m_closing(std::move(closing))
    {
    }
    ~MenuClosingOthers() override { m_closing(); }

private:
    std::function<void()> m_closing;
};

class PlainKey : public SoftKey
{
public:
    explicit PlainKey(const QString &name) : SoftKey(name) { }
    void clicked() override { ++clicks; }
    int clicks = 0;
};

namespace {
// Keys 0 .. n-1 of a bar in the order add() fills them.
QList<int> fillOrder(int n)
{
    QList<int> order;
    const int rows = Veltrin::SoftKeyRows();
    for (int i = 0; i < n; ++i)
        order << (rows > 1 ? i / rows + (i % rows) * Veltrin::SoftKeyColumns() : i);
    return order;
}

QStringList keyNames(int n, const QString &prefix = QStringLiteral("K"))
{
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << prefix + QString::number(i);
    return names;
}

// A rule's answers by handler name, from "name=code" entries: C closes, W
// with every handler above, M with the menus above; every other handler stays.
std::function<MenuButtonHandler::Closing(const MenuButtonHandler &)> ruleOf(const QString &entries)
{
    using C = MenuButtonHandler::Closing;
    const QHash<QString, C> kinds{{"C", C::Closes}, {"W", C::ClosesWithAbove}, {"M", C::ClosesWithMenusAbove}};
    QHash<QString, C> answers;
    for (const QString &entry : entries.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(QLatin1Char('='));
        answers.insert(parts.at(0), kinds.value(parts.at(1)));
    }
    return [answers](const MenuButtonHandler &h) { return answers.value(h.className(), C::Stays); };
}

// The names of the handlers on the stack, bottom first, after the deletes
// asked for have run.
QString stackNames()
{
    drainDeletes();
    QStringList names;
    for (const MenuButtonHandler *handler : ButtonBar::Instance()->FindAll<MenuButtonHandler>())
        names << handler->className();
    return names.join(QLatin1Char(' '));
}

int fontSizeOf(const QPushButton *button)
{
    static const QRegularExpression font(QStringLiteral("font: +(\\d+)px"));
    return font.match(button->styleSheet()).captured(1).toInt();
}
} // namespace

class TestSoftKeys : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    ButtonBar *m_bar = nullptr;
    QWidget *m_screen = nullptr;
    // The bar's first paint, taken before anything had shown it, and the
    // paint after it.
    QImage m_firstPaint;
    QImage m_nextPaint;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_bar = ButtonBar::Instance();
        auto *menu = new RecordingMenu({QStringLiteral("Freq"), QStringLiteral("Exam Type")});
        QVERIFY(menu->Install(-1, false));
        m_bar->resize(Veltrin::getScreenWidth(), Veltrin::getBottomMenuBarHeight());
        m_firstPaint = m_bar->grab().toImage();
        QCoreApplication::sendPostedEvents();
        m_nextPaint = m_bar->grab().toImage();
        m_bar->DeleteAllMenuHandlers();
        drainDeletes();
        m_screen = showScreen();
    }
    void init() { QVERIFY(showActive(m_screen)); }
    void cleanup()
    {
        m_bar->DeleteAllMenuHandlers();
        m_bar->setMode(ButtonBar::BUTTON_MODE);
        drainDeletes();
    }

    // The first paint places every label where every later paint puts it:
    // nothing a paint does moves the keys.
    void theFirstPaintIsFinal()
    {
        QVERIFY(!m_firstPaint.isNull());
        if (m_firstPaint != m_nextPaint) {
            m_firstPaint.save(QStringLiteral("bar-first-paint-%1.png").arg(modelName()));
            m_nextPaint.save(QStringLiteral("bar-next-paint-%1.png").arg(modelName()));
            QFAIL("the second paint differs from the first (both saved beside the test)");
        }
    }

    void handlerStackRefusesDuplicates()
    {
        auto *first = new RecordingMenu({QStringLiteral("A")});
        QVERIFY(first->Install(-1, false));
        QPointer<RecordingMenu> second = new RecordingMenu({QStringLiteral("B")});
        QTest::ignoreMessage(QtDebugMsg, "13RecordingMenu already exists, not adding");
        QVERIFY(!second->Install(-1, false));
        QCOMPARE(m_bar->ActiveHandler(), first);
        QVERIFY(second); // deleted after the current event, not under the caller
        QTRY_VERIFY(!second);

        // The test is containment, not equality.
        QPointer<NamedMenu> part = new NamedMenu(QStringLiteral("Recording"));
        QTest::ignoreMessage(QtDebugMsg, "Recording already exists, not adding");
        QVERIFY(!part->Install(-1, false));

        // Errors pile up; a second warning is refused.
        MessageDialog::createError(QStringLiteral("first"), QStringLiteral("ERROR!"));
        MessageDialog::createError(QStringLiteral("second"), QStringLiteral("ERROR!"));
        QCOMPARE(m_bar->FindAll<MessageDialog>().size(), 2);
        QCOMPARE(m_bar->DeleteHandlers<MessageDialog>(), 2);
        QCOMPARE(m_bar->ActiveHandler(), first);
        MessageDialog::createWarn(QStringLiteral("first"), QStringLiteral("WARNING!"));
        QTest::ignoreMessage(QtDebugMsg, "13MessageDialog already exists, not adding");
        QPointer<MessageDialog> refused =
            MessageDialog::createWarn(QStringLiteral("second"), QStringLiteral("WARNING!"));
        QCOMPARE(m_bar->FindAll<MessageDialog>().size(), 1);
        QTRY_VERIFY(!refused);
        // Only a message of its own title stands in a message's way: the
        // question a key asks shows over a warning still unread, and a loss
        // of the vet's work is told beside any message.
        QPointer<MessageDialog> question =
            MessageDialog::createYesNo(QStringLiteral("End current exam?"), QStringLiteral("End Exam?"));
        QCOMPARE(m_bar->ActiveHandler(), question.data());
        QPointer<MessageDialog> loss = MessageDialog::createLoss(QStringLiteral("Not saved: the clip"));
        QCOMPARE(m_bar->ActiveHandler(), loss.data());
        // A question is asked by a key: it is shown beside one of its title.
        QPointer<MessageDialog> again =
            MessageDialog::createYesNo(QStringLiteral("Really Delete Patient 'rex'?"), QStringLiteral("End Exam?"));
        QCOMPARE(m_bar->ActiveHandler(), again.data());
        QCOMPARE(m_bar->FindAll<MessageDialog>().size(), 4);

        // close() takes a menu off the stack; the caller deletes it.
        m_bar->DeleteHandlers<MessageDialog>();
        first->close();
        QVERIFY(!m_bar->ActiveHandler());
        QVERIFY(!m_bar->button(0)->isEnabled() && m_bar->button(0)->text().isEmpty());
        delete first;
    }

    // A rule's Closes takes that handler alone; the first ClosesWithAbove
    // takes it and everything above it, whatever the rule says of those.
    void deleteHandlersWhereTakesEachAloneOrWithAbove_data()
    {
        QTest::addColumn<QString>("rule"); // name=C (closes) or name=W (with above)
        QTest::addColumn<QString>("left");
        QTest::addColumn<int>("removed");
        QTest::newRow("none") << ""
                              << "Alpha Bravo Charlie Delta" << 0;
        QTest::newRow("alone keeps what is above") << "Bravo=C"
                                                   << "Alpha Charlie Delta" << 1;
        QTest::newRow("several alone") << "Alpha=C Charlie=C"
                                       << "Bravo Delta" << 2;
        QTest::newRow("with above") << "Bravo=W"
                                    << "Alpha" << 3;
        QTest::newRow("the first with above decides") << "Alpha=C Charlie=W Delta=C"
                                                      << "Bravo" << 3;
        QTest::newRow("top with above") << "Delta=W"
                                        << "Alpha Bravo Charlie" << 1;
    }
    void deleteHandlersWhereTakesEachAloneOrWithAbove()
    {
        QFETCH(QString, rule);
        QFETCH(QString, left);
        QFETCH(int, removed);
        for (const char *name : {"Alpha", "Bravo", "Charlie", "Delta"})
            QVERIFY((new NamedMenu(QString::fromLatin1(name)))->Install(-1, false));

        QCOMPARE(m_bar->DeleteHandlersWhere(ruleOf(rule)), removed);
        QCOMPARE(stackNames(), left);
    }

    // ClosesWithMenusAbove takes that handler and the menus above it; a
    // dialog above stays unless the rule closes it itself (the search whose
    // key ended an exam over the frozen image's menus).
    void deleteHandlersWhereSparesTheDialogsAboveItsMenus_data()
    {
        // Menus Alpha, Bravo, Charlie; dialogs Xray, Yankee; bottom first.
        QTest::addColumn<QString>("rule"); // name=C, name=W or name=M (with the menus above)
        QTest::addColumn<QString>("left");
        QTest::addColumn<int>("removed");
        QTest::newRow("a menu with the menus above") << "Bravo=M"
                                                     << "Alpha Xray Yankee" << 2;
        QTest::newRow("a dialog above closed by the rule") << "Bravo=M Yankee=C"
                                                           << "Alpha Xray" << 3;
        QTest::newRow("a dialog with the menus above") << "Xray=M"
                                                       << "Alpha Bravo Yankee" << 2;
        QTest::newRow("with above takes the dialogs too") << "Alpha=W Bravo=M"
                                                          << "" << 5;
    }
    void deleteHandlersWhereSparesTheDialogsAboveItsMenus()
    {
        QFETCH(QString, rule);
        QFETCH(QString, left);
        QFETCH(int, removed);
        QVERIFY((new NamedMenu(QStringLiteral("Alpha")))->Install(-1, false));
        QVERIFY((new NamedMenu(QStringLiteral("Bravo")))->Install(-1, false));
        QVERIFY((new NamedDialog(QStringLiteral("Xray")))->Install(-1, false));
        QVERIFY((new NamedMenu(QStringLiteral("Charlie")))->Install(-1, false));
        QVERIFY((new NamedDialog(QStringLiteral("Yankee")))->Install(-1, false));

        QCOMPARE(m_bar->DeleteHandlersWhere(ruleOf(rule)), removed);
        QCOMPARE(stackNames(), left);
    }

    // A handler closed by a removal that runs a removal of its own as it
    // closes: the inner removal finds only the handlers that stay, so its
    // rule never reaches past the outer one's (Charlie, going with the
    // outer removal, would take the dialog above it with it).
    void aRemovalsClosingHandlersFindOnlyWhatStays()
    {
        QVERIFY((new NamedMenu(QStringLiteral("Alpha")))->Install(-1, false));
        QVERIFY((new MenuClosingOthers(QStringLiteral("Bravo"),
                     [this] { m_bar->DeleteHandlersWhere(ruleOf(QStringLiteral("Charlie=W"))); }))
                    ->Install(-1, false));
        QVERIFY((new NamedMenu(QStringLiteral("Charlie")))->Install(-1, false));
        QVERIFY((new NamedDialog(QStringLiteral("Xray")))->Install(-1, false));

        QCOMPARE(m_bar->DeleteHandlersWhere(ruleOf(QStringLiteral("Bravo=C Charlie=M"))), 2);
        QCOMPARE(stackNames(), QStringLiteral("Alpha Xray"));
    }

    // A road that makes room for a dialog: from the first dialog up, what
    // gives way goes with the menus above it, a message and work under way
    // stay, and the work of the vet's that went is named in one message,
    // shown over the dialog the road opened.
    void aRoadGivesWayToItsDialog()
    {
        QVERIFY((new NamedMenu(QStringLiteral("Alpha")))->Install(-1, false));
        QVERIFY((new WorkDialog(QStringLiteral("Xray"), QStringLiteral("the picture")))->Install(-1, false));
        QVERIFY((new NamedMenu(QStringLiteral("Bravo")))->Install(-1, false));
        MessageDialog::createWarn(QStringLiteral("unread"), QStringLiteral("WARNING!"));
        QVERIFY((new WorkDialog(QStringLiteral("Yankee"), QString(), MenuButtonHandler::Closing::Stays))
                    ->Install(-1, false));
        QVERIFY((new WorkDialog(QStringLiteral("Zulu"), QStringLiteral("the report's text")))->Install(-1, false));
        QVERIFY((new NamedMenu(QStringLiteral("Charlie")))->Install(-1, false));
        {
            GiveWay way(QStringLiteral("Closed for Opened"));
            QCOMPARE(way.forDialog(), 4);
            QVERIFY((new NamedDialog(QStringLiteral("Opened")))->Install(-1, false));
        }
        QCOMPARE(stackNames(), QStringLiteral("Alpha 13MessageDialog Yankee Opened 13MessageDialog"));
        const QList<MessageDialog *> messages = m_bar->FindAll<MessageDialog>();
        QCOMPARE(messages.last()->field(0)->label(),
            QStringLiteral("Closed for Opened. Not saved:\n\nthe picture\nthe report's text"));
        QCOMPARE(messages.first()->field(0)->label(), QStringLiteral("unread"));

        // Nothing dropped, nothing told; from a handler named, not the first
        // dialog.
        {
            GiveWay way(QStringLiteral("Closed with Yankee"));
            QCOMPARE(way.forDialog([](const MenuButtonHandler &h) { return h.className() == u"Opened"; }), 1);
        }
        QCOMPARE(stackNames(), QStringLiteral("Alpha 13MessageDialog Yankee 13MessageDialog"));
    }

    // A push that leaves full screen is refused while the frozen image is
    // shown; otherwise it asks the control manager for the normal view.
    void pushesLeaveFullScreen()
    {
        Settings::setValue(Cfg_Settings::VIEW_MODE, QDM_VIEW_MODE_SINGLE);
        Settings::setValue(Cfg_Settings::ULTRASOUND_SCREEN_LOCATION, QDM_SCREEN_LOCATION_WHOLE);
        Settings::setValue(Cfg_Settings::FULLSCREEN, 1);
        Settings::setValue(Cfg_Settings::SCANNING_FROZEN, 1);
        m_unit.clearReceived();
        QPointer<RecordingMenu> menu = new RecordingMenu({QStringLiteral("A")});
        QVERIFY(!menu->Install(-1, true));
        auto *error = m_bar->Find<MessageDialog>();
        QVERIFY(error && error->messageType() == MessageDialog::MSG_ERROR);
        QCOMPARE(error->title(), QStringLiteral("ERROR!"));
        QCOMPARE(error->field(0)->label(),
            QStringLiteral("Cannot perform this action in fullscreen with video frozen without changing the "
                           "video.\nPlease unfreeze video and try again."));
        drainDeletes();
        QVERIFY(menu); // the caller keeps it
        QVERIFY(!m_bar->AlreadyThere<RecordingMenu>());
        QVERIFY(!m_unit.controlManager().receivedKinds().contains(Ctl_MsgTypes::CTL_MSG_VIEW_MODE_SET));

        Settings::setValue(Cfg_Settings::SCANNING_FROZEN, 0);
        QVERIFY(menu->Install(-1, true));
        m_unit.sync();
        const QList<Ctl_Msg> received = m_unit.controlManager().received();
        const auto viewMode = std::find_if(received.cbegin(), received.cend(),
            [](const Ctl_Msg &m) { return m.type == Ctl_MsgTypes::CTL_MSG_VIEW_MODE_SET; });
        QVERIFY(viewMode != received.cend());
        const Ctl_Args::ViewMode view = Ctl_Args::decode<Ctl_Args::ViewMode>(*viewMode);
        QCOMPARE(view.mode, int(QDM_VIEW_MODE_SINGLE));
        QCOMPARE(view.fullscreen, false);
        Settings::setValue(Cfg_Settings::FULLSCREEN, 0);
    }

    void functionKeysPressTheirSoftKey()
    {
        const int n = Veltrin::SoftKeyCount();
        auto *menu = new RecordingMenu(keyNames(n));
        QVERIFY(menu->Install(-1, false));
        QList<int> expected;
        for (int i = 0; i < n; ++i) {
            QCOMPARE(m_bar->button(i)->text(), QStringLiteral("K%1").arg(i));
            QVERIFY(m_bar->button(i)->isEnabled());
            pressKey(Qt::Key_F1 + i);
            m_bar->button(i)->click();
            expected << i << i;
        }
        QCOMPARE(menu->clicks, expected);
        // Function keys are the bar's; the menu is not offered them.
        QVERIFY(menu->keys.isEmpty());

        // A disabled key is drawn disabled and its press is dropped.
        menu->getKey(1)->setEnabled(false, true);
        QVERIFY(!m_bar->button(1)->isEnabled());
        pressKey(Qt::Key_F2);
        QCOMPARE(menu->clicks, expected);

        if (Veltrin::SoftKeyRows() == 1) {
            StdoutCapture capture;
            m_bar->functionKeyPressed(Qt::Key_F8);
            QVERIFY(capture.text().contains("Function key Qt::Key_F8 received on a single row softkey bar"));
            QCOMPARE(menu->clicks, expected);
        }
    }

    void labelsThatDoNotFitShrink()
    {
        auto *menu = new RecordingMenu({QStringLiteral("OK"), QStringLiteral("Measurement calculations package")});
        QVERIFY(menu->Install(-1, false));
        QCOMPARE(fontSizeOf(m_bar->button(0)), Veltrin::SoftKeyFontSize());
        QVERIFY(fontSizeOf(m_bar->button(1)) > 0);
        QVERIFY(fontSizeOf(m_bar->button(1)) < Veltrin::SoftKeyFontSize());
    }

    void addFillsColumnsThenTheLastSlot()
    {
        const int n = Veltrin::SoftKeyCount();
        SoftKeyBar menu(true, -1);
        QVERIFY(menu.getKey(n - 1)->isBackKey());
        QCOMPARE(menu.getKey(n - 1)->getName(), QStringLiteral("Back"));

        const QList<int> order = fillOrder(n);
        QList<SoftKey *> keys;
        for (int i = 0; i < n + 1; ++i)
            keys << menu.add(new PlainKey(QStringLiteral("K%1").arg(i)));
        for (int i = 0; i < n - 1; ++i)
            QCOMPARE(menu.getKey(order.at(i)), keys.at(i));
        // The last add keeps replacing the last slot (the Back key first).
        QCOMPARE(order.at(n - 1), n - 1);
        QCOMPARE(menu.getKey(n - 1), keys.at(n));
        QCOMPARE(menu.getKeyByName(QStringLiteral("K0")), keys.at(0));
        QVERIFY(menu.getKeyByName(QStringLiteral("nothing"))->isInvalidKey());

        // A deleted key leaves a blank, disabled slot.
        delete keys.at(0);
        QVERIFY(menu.getKey(0)->isInvalidKey());
        QVERIFY(!menu.getKey(0)->isEnabled());

        SoftKeyBar skipping(false, -1);
        skipping.skip(2);
        SoftKey *third = skipping.add(new PlainKey(QStringLiteral("third")));
        QCOMPARE(skipping.getKey(order.at(2)), third);
        QVERIFY(skipping.getKey(order.at(0))->isInvalidKey() && skipping.getKey(order.at(1))->isInvalidKey());

        PlainKey unnamed{QString()};
        PlainKey empty{QStringLiteral("")};
        QVERIFY(!unnamed.isEnabled());
        QVERIFY(empty.isEnabled());

        const bool twoRows = Veltrin::SoftKeyRows() > 1;
        QCOMPARE(SoftKey::RKeyName(QStringLiteral("Gain")), twoRows ? QStringLiteral("Gain \u25B6") : "Gain+");
        QCOMPARE(SoftKey::DKeyName(QStringLiteral("Gain")), twoRows ? QStringLiteral("Gain \u25BC") : "Gain-");
    }

    void stringListsSkipNullTexts()
    {
        QCOMPARE(StrList("a", nullptr, "b"), (QStringList{"a", "b"}));
        QCOMPARE(StrList("1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12").size(), 12);
        QVERIFY(StrList().isEmpty());
    }

    // A key for a slot outside the bar is refused with a log line instead of
    // written past the end of the slots; the bar still frees it.
    void insertOutsideTheBarIsRefused()
    {
        auto *menu = new SoftKeyBar(false, 3);
        QPointer<SoftKey> beyond = new PlainKey(QStringLiteral("Far"));
        QPointer<SoftKey> before = new PlainKey(QStringLiteral("Near"));
        StdoutCapture capture;
        menu->insertSoftKey(3, beyond);
        menu->insertSoftKey(-1, before);
        const QByteArray log = capture.text();
        QVERIFY2(log.contains("Soft key 'Far' refused: slot 3 is outside the bar of 3 keys"), log);
        QVERIFY2(log.contains("Soft key 'Near' refused: slot -1 is outside the bar of 3 keys"), log);
        for (int slot = -1; slot <= 3; ++slot)
            QVERIFY(menu->getKey(slot)->isInvalidKey());
        QVERIFY(menu->getKeyByName(QStringLiteral("Far"))->isInvalidKey());
        delete menu;
        QVERIFY(!beyond && !before);
    }

    void pagedBarTurnsPagesAndDropsExtraKeys()
    {
        const int n = Veltrin::SoftKeyCount();
        const bool twoRows = Veltrin::SoftKeyRows() > 1;
        const int pageKeys = twoRows ? 2 : 1;
        auto *menu = new MultiPageSoftKeyBar(3, true);
        QPointer<MultiPageSoftKeyBar> guard(menu);
        const int capacity = 3 * (n - pageKeys);
        QList<SoftKey *> keys;
        StdoutCapture capture;
        for (int i = 0; i <= capacity; ++i)
            keys << menu->add(new PlainKey(QStringLiteral("P%1").arg(i)));
        QVERIFY(capture.text().contains("Soft key 'P" + QByteArray::number(capacity) + "' dropped"));

        // Every page is filled in the order of add, passing the page keys by.
        const QList<int> order = fillOrder(n);
        const int forward = n - 1;
        const int back = Veltrin::SoftKeyColumns() - 1;
        int next = 0;
        for (int page = 0; page < 3; ++page) {
            for (int slot : order) {
                if (slot == forward || (twoRows && slot == back))
                    continue;
                QCOMPARE(menu->getKey(page, slot), keys.at(next++));
            }
        }
        QCOMPARE(next, capacity);
        QPointer<SoftKey> pageKey = menu->getKey(0, forward);
        QCOMPARE(menu->getKey(2, forward), pageKey.data());
        QCOMPARE(pageKey->getIndex(), forward);

        QVERIFY(menu->Install(-1, false));
        const QStringList labels = twoRows ? QStringList{"Menu \u25BC", "Menu \u25BC", "Menu \u25BC", "Menu \u25BC"}
                                           : QStringList{"Menu 2", "Menu 3", "Menu 1", "Menu 2"};
        for (int page = 0; page < 4; ++page) {
            QCOMPARE(menu->currentPage(), page % 3);
            QCOMPARE(m_bar->button(forward)->text(), labels.at(page));
            QCOMPARE(m_bar->button(order.at(0))->text(), menu->getKey(page % 3, order.at(0))->getName());
            pressKey(Qt::Key_F1 + forward);
        }
        QCOMPARE(menu->currentPage(), 1);
        if (twoRows) {
            QCOMPARE(m_bar->button(back)->text(), QStringLiteral("Menu \u25B2"));
            pressKey(Qt::Key_F1 + back);
            pressKey(Qt::Key_F1 + back);
        } else {
            menu->prevPage();
            menu->prevPage();
        }
        QCOMPARE(menu->currentPage(), 2);

        delete menu; // the shared page key goes once
        QVERIFY(!guard && !pageKey);
    }

    void repeatStepFollowsAHeldKey()
    {
        auto *menu = new RecordingMenu({QStringLiteral("A")});
        QVERIFY(menu->Install(-1, false));
        pressKey(Qt::Key_Up);
        for (int i = 0; i < 104; ++i)
            pressKey(Qt::Key_Up, QString(), Qt::NoModifier, true);
        pressKey(Qt::Key_Up);
        QCOMPARE(menu->steps.size(), 106);
        for (int press = 1; press <= 105; ++press)
            QCOMPARE(menu->steps.at(press - 1), qBound(1, qMin(press, 100) / 5, 10));
        QCOMPARE(menu->steps.constLast(), 1);
    }

    void lettersFollowShiftAndCaps()
    {
        auto *menu = new RecordingMenu({QStringLiteral("A")});
        QVERIFY(menu->Install(-1, false));
        pressKey(Qt::Key_A, QStringLiteral("a"));
        pressKey(Qt::Key_A, QStringLiteral("A"), Qt::ShiftModifier);
        MainWindow::Instance()->setKeyIsCaps(true);
        pressKey(Qt::Key_A, QStringLiteral("a"));
        MainWindow::Instance()->setKeyIsCaps(false);
        QCOMPARE(menu->keys, (QList<int>{'a', 'A', 'A'}));
    }

    // The bar reads the key modes the window arms: in caps mode letters reach
    // the handler as capitals; while help mode is armed no key reaches it and
    // no soft key is clicked, since the key only names a help page.
    void barFollowsTheKeyModes()
    {
        auto *menu = new RecordingMenu({QStringLiteral("A")});
        QVERIFY(menu->Install(-1, false));
        KeyModes &modes = KeyModes::shared();
        modes.setCaps(true);
        pressKey(Qt::Key_B, QStringLiteral("b"));
        modes.setCaps(false);
        pressKey(Qt::Key_B, QStringLiteral("b"));
        QCOMPARE(menu->keys, (QList<int>{'B', 'b'}));

        modes.setHelp(true);
        pressKey(Qt::Key_Up);
        pressKey(Qt::Key_F1);
        modes.setHelp(false);
        QCOMPARE(menu->keys.size(), 2);
        QVERIFY(menu->clicks.isEmpty());
        pressKey(Qt::Key_F1);
        QCOMPARE(menu->clicks, QList<int>{0});
    }

    // A handler that removes itself from inside its own key handling lives
    // until that handling has returned; out of key handling it goes at once.
    void handlerMayCloseItselfFromItsOwnKeys()
    {
        QPointer<RecordingMenu> menu = new RecordingMenu({QStringLiteral("Reset")});
        QVERIFY(menu->Install(-1, false));
        bool aliveAfterRemoval = false;
        menu->onKey = [&](int) {
            const int removed = m_bar->DeleteHandlers<RecordingMenu>();
            aliveAfterRemoval = removed == 1 && !menu.isNull() && m_bar->ActiveHandler() == nullptr;
            menu->keys << -1; // still usable
            return true;
        };
        pressKey(Qt::Key_Up);
        QVERIFY(aliveAfterRemoval);
        QTRY_VERIFY(!menu);

        // The same from a soft key: the menu and the key being pressed stay
        // until the click is over.
        menu = new RecordingMenu({QStringLiteral("Reset")});
        QVERIFY(menu->Install(-1, false));
        QPointer<SoftKey> key = menu->getKey(0);
        bool keyAlive = false;
        menu->onClick = [&](int) {
            m_bar->DeleteAllMenuHandlers();
            keyAlive = !key.isNull() && !menu.isNull();
        };
        pressKey(Qt::Key_F1);
        QVERIFY(keyAlive);
        QTRY_VERIFY(!menu && !key);

        // Out of key handling the stack deletes at once.
        menu = new RecordingMenu({QStringLiteral("Reset")});
        QVERIFY(menu->Install(-1, false));
        QCOMPARE(m_bar->DeleteHandlers<RecordingMenu>(), 1);
        QVERIFY(!menu);
    }

    // The lid closed: every handler that names keys shows its row, newest on
    // top; the arrow keys move along the top row, Return presses the current
    // tab's key and Down closes the top handler.
    void lidClosedTabRows()
    {
        const int rowHeight = Veltrin::getBottomMenuBarHeight();
        m_bar->setMode(ButtonBar::TAB_MODE);
        auto *home = new RecordingMenu({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
        QVERIFY(home->Install(-1, false));
        QPointer<RecordingMenu> sub =
            new SubMenu({QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}, true);
        QVERIFY(sub->Install(1, false));

        NavTabBar *homeRow = home->tabBar();
        NavTabBar *subRow = sub->tabBar();
        QVERIFY(homeRow && subRow);
        QCOMPARE(subRow->count(), 4); // Alpha, Beta, Gamma, Back
        QCOMPARE(homeRow->currentIndex(), 1); // the key that opened the sub-menu
        QTRY_VERIFY(homeRow->isVisible() && subRow->isVisible());
        QVERIFY(!m_bar->button(0)->isVisible());
        QCOMPARE(m_bar->height(), 2 * rowHeight);
        QTRY_VERIFY(subRow->y() < homeRow->y());
        QCOMPARE(QApplication::focusWidget(), subRow);

        pressKey(Qt::Key_Right);
        QCOMPARE(subRow->currentIndex(), 1);
        pressKey(Qt::Key_Left);
        pressKey(Qt::Key_Left);
        QCOMPARE(subRow->currentIndex(), 3);
        pressKey(Qt::Key_Right);
        QCOMPARE(subRow->currentIndex(), 0);
        pressKey(Qt::Key_Right);
        pressKey(Qt::Key_Return);
        pressKey(Qt::Key_Up);
        QCOMPARE(sub->clicks, (QList<int>{1, 1}));
        QCOMPARE(homeRow->currentIndex(), 1);

        pressKey(Qt::Key_Down);
        QTRY_VERIFY(!sub);
        QCOMPARE(m_bar->ActiveHandler(), home);
        QCOMPARE(m_bar->height(), rowHeight);
        QCOMPARE(QApplication::focusWidget(), homeRow);
        pressKey(Qt::Key_Down); // the last handler stays
        QCOMPARE(m_bar->ActiveHandler(), home);

        // A handler whose only key is Back gets no row; a function key closes
        // it and goes to the row below.
        QPointer<SoftKeyBar> blank = new SoftKeyBar(true, -1);
        QVERIFY(blank->Install(-1, false));
        QVERIFY(!blank->tabBar());
        pressKey(Qt::Key_F3);
        QTRY_VERIFY(!blank);
        QCOMPARE(home->clicks, QList<int>{2});

        m_bar->setMode(ButtonBar::BUTTON_MODE);
        QTRY_VERIFY(m_bar->button(0)->isVisible());
        QVERIFY(!homeRow->isVisible());
        QCOMPARE(m_bar->height(), rowHeight);
        QCOMPARE(m_bar->button(2)->text(), QStringLiteral("Three"));
    }
};

int main(int argc, char **argv)
{
    VeltrinApplication app(argc, argv);
    TestSoftKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_softkeys.moc"
