// The home menu: which keys it offers for the probe, the debug switch and
// the model's rows, what the frequency, direction, TGC and review keys do,
// and the menus its keys open above it.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "PictureChecks.h"

#include "ButtonBar.h"
#include "DebugDialog.h"
#include "DeviceRoot.h"
#include "HelpDialog.h"
#include "HelpPages.h"
#include "HomeMenu.h"
#include "LoadFileDialog.h"
#include "PopupDisplay.h"
#include "Settings.h"
#include "TGCDialog.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "VideoPane.h"

#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using S = Cfg_Settings;

namespace {

void press(SoftKey *key)
{
    pressKey(Qt::Key_F1 + key->getIndex());
}

QString direction(char16_t arrow)
{
    return QStringLiteral("Direction %1").arg(QChar(arrow));
}

const QString kUpLeft = direction(u'\u2196');
const QString kUpRight = direction(u'\u2197');
const QString kDownRight = direction(u'\u2198');
const QString kDownLeft = direction(u'\u2199');

// Every slot's label, "" for a blank one.
QStringList labels(const SoftKeyBar &menu)
{
    QStringList names;
    for (int slot = 0; slot < menu.count(); ++slot)
        names << menu.getKey(slot)->getName();
    return names;
}

// A two-row layout written as its two rows of six.
QStringList twoRows(const QStringList &top, const QStringList &bottom)
{
    return top + bottom;
}

// A menu key that opens its menu above the home menu.
struct OpenedMenu {
    const char *label;
    const char *className;
};

// Counts the dialogs the TGC key makes, so that "opens nothing" is told
// apart from "made a dialog without fields, which only beeps".
class CountingTgcKey : public HKey_TGC
{
public:
    TGCDialog *createDialog() override
    {
        ++made;
        return HKey_TGC::createDialog();
    }
    int made = 0;
};

} // namespace

class TestHomeMenu : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    QWidget *m_screen = nullptr;

    bool twoRowModel() const { return Veltrin::SoftKeyRows() == 2; }

    // A home menu built for the probe and the debug text, on top.
    HomeMenu *install(const QByteArray &probe, const QByteArray &debug)
    {
        if (!m_unit.pushValue(S::PROBE_TYPE, probe) || !m_unit.pushValue(S::DEBUG_MENU_ENABLE, debug))
            return nullptr;
        auto *menu = new HomeMenu;
        if (!menu->Install(-1, false)) {
            delete menu;
            return nullptr;
        }
        return menu;
    }

    // Pushes value so that no push of it is still on its way afterwards: a
    // push of the value the facade already holds is not waited for, and
    // could land after a key's own write and undo it.
    bool pushAfresh(int id, const QByteArray &value)
    {
        return m_unit.pushValue(id, value + "?") && m_unit.pushValue(id, value);
    }

    PopupDisplay *popup(HomeMenu *menu) const { return menu->popupDisplay(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_screen = showScreen();
    }

    void init()
    {
        QVERIFY(showActive(m_screen));
        QVERIFY(m_unit.pushLimits(S::GAIN, 0, 54, 1, true));
        QVERIFY(m_unit.pushLimits(S::SCAN_DIRECTION, 0, 3, 1, true));
        QVERIFY(m_unit.pushValue(S::FREQUENCY_OPTIONS, "2500,5000,7500"));
        QVERIFY(m_unit.pushLimits(S::FREQUENCY_INDEX, 0, 2, 1, true));
    }

    void cleanup()
    {
        bar()->DeleteAllMenuHandlers();
        drainDeletes();
    }

    void cleanupTestCase()
    {
        QVERIFY(m_unit.pushValue(S::PROBE_TYPE, "C5-2"));
        QVERIFY(m_unit.pushValue(S::DEBUG_MENU_ENABLE, ""));
    }

    // The rows of the table apply to the model this run is for; the other
    // model's run covers the rest.
    void layouts_data()
    {
        QTest::addColumn<QByteArray>("probe");
        QTest::addColumn<QByteArray>("debug");
        QTest::addColumn<QStringList>("layout");

        const QString freqUp = SoftKey::UKeyName(QStringLiteral("Freq"));
        const QString freqDown = SoftKey::DKeyName(QStringLiteral("Freq"));
        const QStringList probeTop{freqUp, kUpLeft, kUpRight, "TGC", "Dual", "Exam Type"};
        const QStringList noProbeTop{"Review", "User", "", "", "", ""};
        const auto probeBottom = [&](const QString &debug) {
            return QStringList{freqDown, kDownLeft, kDownRight, debug, "Scan", "User"};
        };
        const auto noProbeBottom = [](const QString &debug) { return QStringList{"Dual", debug, "", "", "", ""}; };
        const QStringList oneRowProbe{"Exam Type", "Direction", "Dual", "Freq", "Scan", "TGC"};
        const QStringList oneRowNoProbe{"Review", "Dual"};

        if (twoRowModel()) {
            QTest::newRow("probe, debug on")
                << QByteArray("C5-2") << QByteArray("On") << twoRows(probeTop, probeBottom("Debug"));
            // The blank keeps "Dual", "Scan", "Exam Type" and "User" in their
            // columns.
            QTest::newRow("probe, debug off")
                << QByteArray("C5-2") << QByteArray("Off") << twoRows(probeTop, probeBottom(""));
            QTest::newRow("probe, debug empty")
                << QByteArray("C5-2") << QByteArray("") << twoRows(probeTop, probeBottom(""));
            QTest::newRow("probe, \"none\" holds on")
                << QByteArray("C5-2") << QByteArray("none") << twoRows(probeTop, probeBottom("Debug"));
            QTest::newRow("no probe, debug on")
                << QByteArray("No Probe") << QByteArray("ON") << twoRows(noProbeTop, noProbeBottom("Debug"));
            QTest::newRow("no probe, debug off")
                << QByteArray("No Probe") << QByteArray("off") << twoRows(noProbeTop, noProbeBottom(""));
            QTest::newRow("probe error") << QByteArray("Probe Err") << QByteArray("")
                                         << twoRows(noProbeTop, noProbeBottom(""));
            QTest::newRow("other letter case is a probe")
                << QByteArray("probe err") << QByteArray("") << twoRows(probeTop, probeBottom(""));
        } else {
            QTest::newRow("probe, debug on")
                << QByteArray("C5-2") << QByteArray("On") << oneRowProbe + QStringList{"Debug"};
            QTest::newRow("probe, debug off")
                << QByteArray("C5-2") << QByteArray("Off") << oneRowProbe + QStringList{"User"};
            QTest::newRow("probe, \"none\" holds on")
                << QByteArray("C5-2") << QByteArray("none") << oneRowProbe + QStringList{"Debug"};
            QTest::newRow("no probe, debug on")
                << QByteArray("No Probe") << QByteArray("ON") << oneRowNoProbe + QStringList{"Debug", "", "", "", ""};
            QTest::newRow("no probe, debug empty")
                << QByteArray("No Probe") << QByteArray("") << oneRowNoProbe + QStringList{"User", "", "", "", ""};
            QTest::newRow("probe error") << QByteArray("Probe Err") << QByteArray("")
                                         << oneRowNoProbe + QStringList{"User", "", "", "", ""};
            QTest::newRow("other letter case is a probe")
                << QByteArray("NO PROBE") << QByteArray("") << oneRowProbe + QStringList{"User"};
        }
    }
    void layouts()
    {
        QFETCH(QByteArray, probe);
        QFETCH(QByteArray, debug);
        QFETCH(QStringList, layout);
        HomeMenu *menu = install(probe, debug);
        QVERIFY(menu);
        QCOMPARE(labels(*menu), layout);
        // What the screen shows is what the menu holds.
        for (int slot = 0; slot < menu->count(); ++slot)
            QCOMPARE(bar()->button(slot)->text(), layout.at(slot));
        // Each corner key sets the corner its arrow points to.
        const QList<std::pair<QString, int>> corners{{kUpLeft, 0}, {kUpRight, 1}, {kDownRight, 2}, {kDownLeft, 3}};
        for (const auto &[name, corner] : corners) {
            if (auto *key = dynamic_cast<HKey_Direction *>(menu->getKeyByName(name)))
                QCOMPARE(key->corner(), corner);
            else
                QVERIFY(!layout.contains(name));
        }
    }

    // The menu watches neither setting: a change after it was built leaves
    // its keys as they were.
    void keysAreChosenOnce()
    {
        HomeMenu *menu = install("C5-2", "Off");
        QVERIFY(menu);
        const QStringList before = labels(*menu);
        QVERIFY(m_unit.pushValue(S::DEBUG_MENU_ENABLE, "On"));
        QVERIFY(m_unit.pushValue(S::PROBE_TYPE, "Probe Err"));
        QCoreApplication::processEvents();
        QCOMPARE(labels(*menu), before);
        QVERIFY(m_unit.pushValue(S::PROBE_TYPE, "C5-2"));
    }

    void buildingForgetsTheBrowsersLastFile()
    {
        LoadFileDialog::s_lastFile = QStringLiteral("/home/root/veltrin_data/Unassigned/a.jpg");
        QVERIFY(install("C5-2", ""));
        QVERIFY(LoadFileDialog::s_lastFile.isEmpty());
    }

    // "Freq": one row cycles through the list, two rows step up and down
    // and beep at the ends. The pop-up names the frequency, read from the
    // list at the moment it shows.
    void frequencyKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("options");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<QByteArray>>("written");
        QTest::addColumn<QString>("shown");

        const QByteArray three("2500,5000,7500");
        using W = QList<QByteArray>;
        if (twoRowModel()) {
            const QString up = SoftKey::UKeyName(QStringLiteral("Freq"));
            const QString down = SoftKey::DKeyName(QStringLiteral("Freq"));
            QTest::newRow("up") << up << three << 2 << 1 << W{"2"} << "7.5 MHz";
            QTest::newRow("down") << down << three << 2 << 1 << W{"0"} << "2.5 MHz";
            QTest::newRow("up at the end") << up << three << 2 << 2 << W{} << QString();
            QTest::newRow("down at the start") << down << three << 2 << 0 << W{} << QString();
            QTest::newRow("past the list") << up << three << 3 << 2 << W{"3"} << "Frequency index 3 out of range 0..3";
            QTest::newRow("word entry") << up << QByteArray("Low,High") << 1 << 0 << W{"1"} << "High";
        } else {
            QTest::newRow("next") << "Freq" << three << 2 << 1 << W{"2"} << "7.5 MHz";
            QTest::newRow("wraps to the first") << "Freq" << three << 2 << 2 << W{"0"} << "2.5 MHz";
            QTest::newRow("past the list")
                << "Freq" << three << 3 << 2 << W{"3"} << "Frequency index 3 out of range 0..3";
            QTest::newRow("word entry") << "Freq" << QByteArray("Low,High") << 1 << 0 << W{"1"} << "High";
            QTest::newRow("empty list") << "Freq" << QByteArray("") << 1 << 0 << W{"1"}
                                        << "Frequency index 1 out of range 0..1";
        }
    }
    void frequencyKeys()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, options);
        QFETCH(int, maximum);
        QFETCH(int, start);
        QFETCH(QList<QByteArray>, written);
        QFETCH(QString, shown);
        QVERIFY(m_unit.pushValue(S::FREQUENCY_OPTIONS, options));
        QVERIFY(m_unit.pushLimits(S::FREQUENCY_INDEX, 0, maximum, 1));
        QVERIFY(pushAfresh(S::FREQUENCY_INDEX, QByteArray::number(start)));
        HomeMenu *menu = install("C5-2", "");
        QVERIFY(menu);
        SoftKey *freq = menu->getKeyByName(key);
        QVERIFY(!freq->isInvalidKey());
        m_unit.clearReceived();

        press(freq);
        QCOMPARE(m_unit.writtenValues(S::FREQUENCY_INDEX), written);
        if (written.isEmpty()) {
            QCOMPARE(m_unit.sounds(), QList<int>{AUDIO_ERROR});
            QCOMPARE(Settings::value(S::FREQUENCY_INDEX).toInt(), start);
        } else {
            QTRY_COMPARE(popup(menu)->text(), shown);
            QVERIFY(popup(menu)->isVisible());
            QCOMPARE(popup(menu)->currentKey(), freq);
        }
    }

    // A list the control manager pushes while the pop-up shows is the one
    // it names the frequency from.
    void popupReadsTheListItShows()
    {
        QVERIFY(pushAfresh(S::FREQUENCY_INDEX, "0"));
        HomeMenu *menu = install("C5-2", "");
        QVERIFY(menu);
        SoftKey *freq = menu->getKeyByName(twoRowModel() ? SoftKey::UKeyName(QStringLiteral("Freq")) : "Freq");
        press(freq);
        QTRY_COMPARE(popup(menu)->text(), QStringLiteral("5.0 MHz"));
        QVERIFY(m_unit.pushValue(S::FREQUENCY_OPTIONS, "3000,6000,9000"));
        QVERIFY(m_unit.pushValue(S::FREQUENCY_INDEX, "2"));
        QTRY_COMPARE(popup(menu)->text(), QStringLiteral("9.0 MHz"));
    }

    // A corner key sets its corner once; pressed for the corner in use it
    // beeps and sends nothing, and it never steps to another corner.
    void directionKey_data()
    {
        QTest::addColumn<int>("corner");
        QTest::addColumn<QByteArray>("current");
        QTest::addColumn<bool>("writes");
        QTest::newRow("lower left from upper right") << 3 << QByteArray("1") << true;
        QTest::newRow("lower left in use") << 3 << QByteArray("3") << false;
        QTest::newRow("upper left in use") << 0 << QByteArray("0") << false;
        QTest::newRow("upper left from lower right") << 0 << QByteArray("2") << true;
        QTest::newRow("no number in use") << 0 << QByteArray("x") << true;
    }
    void directionKey()
    {
        QFETCH(int, corner);
        QFETCH(QByteArray, current);
        QFETCH(bool, writes);
        QVERIFY(pushAfresh(S::SCAN_DIRECTION, current));
        auto *menu = new SoftKeyBar(false);
        auto *key = new HKey_Direction(direction(u'\u2199'), corner);
        menu->add(key);
        QVERIFY(menu->Install(-1, false));
        QVERIFY(key->isEnabled());
        m_unit.clearReceived();

        press(key);
        QCOMPARE(m_unit.writtenValues(S::SCAN_DIRECTION),
            writes ? QList<QByteArray>{QByteArray::number(corner)} : QList<QByteArray>{});
        QCOMPARE(m_unit.sounds(), QList<int>{writes ? AUDIO_KEY_CLICK : AUDIO_ERROR});
        QVERIFY(!menu->popupDisplay()->isVisible());

        // The second press finds its corner in use.
        m_unit.clearReceived();
        press(key);
        QCOMPARE(m_unit.writesOf(S::SCAN_DIRECTION), 0);
        QCOMPARE(m_unit.sounds(), QList<int>{AUDIO_ERROR});
    }

    // Like every setting key, a corner key follows its setting's enabled
    // flag: disabled it is pressed in vain.
    void directionKeyFollowsTheLimits()
    {
        QVERIFY(pushAfresh(S::SCAN_DIRECTION, "1"));
        auto *menu = new SoftKeyBar(false);
        auto *key = new HKey_Direction(direction(u'\u2199'), 3);
        menu->add(key);
        QVERIFY(menu->Install(-1, false));
        QVERIFY(m_unit.pushLimits(S::SCAN_DIRECTION, 0, 3, 1, false));
        QTRY_VERIFY(!key->isEnabled());
        QVERIFY(!bar()->button(key->getIndex())->isEnabled());
        m_unit.clearReceived();
        press(key);
        QCOMPARE(m_unit.writesOf(S::SCAN_DIRECTION), 0);
    }

    // On one row, the single "Direction" key cycles the corners and wraps
    // from the live maximum to the minimum, without a pop-up.
    void oneRowDirectionWraps()
    {
        if (twoRowModel())
            QSKIP("two-row models have a key per corner");
        QVERIFY(pushAfresh(S::SCAN_DIRECTION, "3"));
        HomeMenu *menu = install("C5-2", "");
        QVERIFY(menu);
        m_unit.clearReceived();
        press(menu->getKeyByName(QStringLiteral("Direction")));
        QCOMPARE(m_unit.writtenValues(S::SCAN_DIRECTION), QList<QByteArray>{"0"});
        QVERIFY(!popup(menu)->isVisible());
    }

    void tgcKey_data()
    {
        QTest::addColumn<bool>("gainEnabled");
        QTest::newRow("gain enabled") << true;
        QTest::newRow("gain disabled") << false;
    }
    void tgcKey()
    {
        QFETCH(bool, gainEnabled);
        QVERIFY(m_unit.pushLimits(S::GAIN, 0, 54, 1, gainEnabled));
        auto *menu = new SoftKeyBar(false);
        auto *key = new CountingTgcKey;
        menu->add(key);
        QVERIFY(menu->Install(-1, false));
        m_unit.clearReceived();

        press(key);
        drainDeletes();
        QCOMPARE(key->made, gainEnabled ? 1 : 0);
        TGCDialog *dialog = bar()->Find<TGCDialog>();
        if (!gainEnabled) {
            QCOMPARE(m_unit.sounds(), QList<int>{AUDIO_ERROR});
            QVERIFY(!dialog);
        } else if (dialog) {
            // A dialog with fields opens from the key's slot.
            QCOMPARE(dialog->getIndex(), key->getIndex());
        } else {
            // Without fields the dialog is not opened: the key only beeps.
            QCOMPARE(m_unit.sounds(), QList<int>{AUDIO_ERROR});
        }
    }

    // Review opens the browser from its key, for the half the video pane
    // holds, and leaves the home menu under it.
    void reviewOpensTheBrowserAtThePanesLocation()
    {
        HomeMenu *menu = install("No Probe", "");
        QVERIFY(menu);
        SoftKey *review = menu->getKeyByName(QStringLiteral("Review"));
        QCOMPARE(review->getIndex(), 0);
        press(review);
        auto *browser = dynamic_cast<LoadFileDialog *>(bar()->ActiveHandler());
        QVERIFY(browser);
        QCOMPARE(browser->location(), VideoPane::Instance()->focusLocation());
        QCOMPARE(browser->getIndex(), 0);
        QCOMPARE(bar()->Parent(browser), static_cast<MenuButtonHandler *>(menu));
        bar()->DeleteHandlers<LoadFileDialog>();
        drainDeletes();
        QVERIFY(m_unit.pushValue(S::PROBE_TYPE, "C5-2"));
    }

    // The menus opened from the home menu lie above it; it is never
    // deleted by them.
    void menuKeysOpenAboveTheHomeMenu_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("opened");
        QTest::newRow("exam type") << "Exam Type"
                                   << "ExamTypeMenu";
        QTest::newRow("user") << "User"
                              << "UserSelectionMenu";
        QTest::newRow("dual") << "Dual"
                              << "DualMenu";
    }
    void menuKeysOpenAboveTheHomeMenu()
    {
        QFETCH(QString, label);
        QFETCH(QString, opened);
        QPointer<HomeMenu> menu = install("C5-2", "");
        QVERIFY(menu);
        SoftKey *key = menu->getKeyByName(label);
        QVERIFY(key->isMenuKey());
        press(key);
        drainDeletes();
        QVERIFY(menu);
        MenuButtonHandler *top = bar()->ActiveHandler();
        QVERIFY(top != menu.data());
        QVERIFY2(top->className().endsWith(opened), qPrintable(top->className()));
        QCOMPARE(top->getIndex(), key->getIndex());
        QCOMPARE(bar()->Parent(top), static_cast<MenuButtonHandler *>(menu.data()));
    }

    // The help key keeps help mode on the home screen (the device keys'
    // pages are read from there), so the menu's own page is what each of
    // its soft keys opens in help mode, in every layout of this model.
    void everyKeyOpensTheHomeMenusPage()
    {
        QVERIFY(sim::HelpPages::install(DeviceRoot::root()));
        QFile own(DeviceRoot::path(helpFilename(QStringLiteral("HomeMenu"))));
        QVERIFY(own.open(QIODevice::ReadOnly));
        const QByteArray ownPage = own.readAll();
        const QList<QPair<QByteArray, QByteArray>> layouts{
            {"C5-2", "On"}, {"C5-2", "Off"}, {"No Probe", "On"}, {"No Probe", "Off"}};
        int keys = 0;
        for (const auto &[probe, debug] : layouts) {
            HomeMenu *menu = install(probe, debug);
            QVERIFY(menu);
            QString topic;
            QString anchor;
            QVERIFY(!menu->helpPage(topic, anchor));
            for (const QString &label : labels(*menu)) {
                if (label.isEmpty())
                    continue;
                const QString page = menu->className() + QLatin1Char('_') + label;
                QVERIFY2(HelpDialog::FileExists(page), qPrintable(page));
                QFile file(DeviceRoot::path(helpFilename(page)));
                QVERIFY(file.open(QIODevice::ReadOnly));
                QVERIFY2(file.readAll() == ownPage, qPrintable(page));
                ++keys;
            }
            cleanup();
        }
        QVERIFY(keys > 0);
    }

    // The service dialog's key makes a new DebugDialog on each press; one
    // without fields only beeps.
    void debugKeyOpensTheServiceDialog()
    {
        HomeMenu *menu = install("C5-2", "on");
        QVERIFY(menu);
        SoftKey *key = menu->getKeyByName(QStringLiteral("Debug"));
        QVERIFY(dynamic_cast<DialogSoftKey<DebugDialog> *>(key));
        m_unit.clearReceived();
        press(key);
        drainDeletes();
        if (!bar()->AlreadyThere<DebugDialog>())
            QCOMPARE(m_unit.sounds(), QList<int>{AUDIO_ERROR});
    }

    // The four layouts as the user sees them: this model's rows, with and
    // without a probe.
    void pictures_data()
    {
        QTest::addColumn<QByteArray>("probe");
        QTest::addColumn<QByteArray>("debug");
        QTest::addColumn<QString>("name");
        QTest::newRow("probe") << QByteArray("C5-2") << QByteArray("Off") << "home-menu-probe";
        QTest::newRow("no probe") << QByteArray("No Probe") << QByteArray("On") << "home-menu-no-probe";
    }
    void pictures()
    {
        QFETCH(QByteArray, probe);
        QFETCH(QByteArray, debug);
        QFETCH(QString, name);
        HomeMenu *menu = install(probe, debug);
        QVERIFY(menu);
        const QImage picture = screenPicture(m_screen);
        // The keys the menu names show their text, the others none; the
        // debug key only with the debug setting on.
        const QString keys = Picture::softKeysWithText(picture);
        QCOMPARE(keys, Picture::softKeysLabelled(menu));
        int debugKey = -1;
        for (int i = 0; i < Veltrin::SoftKeyCount(); ++i) {
            if (menu->getButtonName(i) == QLatin1String("Debug"))
                debugKey = i;
        }
        QCOMPARE(debugKey >= 0 && keys.at(debugKey) == QLatin1Char('1'), debug == "On");
        QVERIFY(savePicture(picture, QStringLiteral(SCREENS_DIR), name));
        QVERIFY(m_unit.pushValue(S::PROBE_TYPE, "C5-2"));
    }
};

int main(int argc, char **argv)
{
    VeltrinApplication app(argc, argv);
    TestHomeMenu test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_homemenu.moc"
