// The Doppler menus' common base: the colour box shaped after the probe, the
// page count per soft-key row count without a Back key, the drawings it owns
// (removed with the menu, or handed on and kept), the taking-over constructor
// that touches nothing; and the colour Doppler menu's entry of its mode.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"

#include "BModeDopplerScanDialog.h"
#include "ButtonBar.h"
#include "CfgSettingsKey.h"
#include "ColorDopplerMenu.h"
#include "ColorDopplerScanDialog.h"
#include "Ctl_MsgLayouts.h"
#include "DialogSoftKey.h"
#include "Ctl_MsgTypes.h"
#include "DeviceRoot.h"
#include "GateDrawing.h"
#include "GenericDopplerMenu.h"
#include "HelpDialog.h"
#include "HelpPages.h"
#include "PowerDopplerMenu.h"
#include "PowerDopplerScanDialog.h"
#include "PulseWaveDopplerMenu.h"
#include "PulseWaveDopplerScanDialog.h"
#include "RoiDrawing.h"
#include "Settings.h"
#include "Veltrin.h"
#include "VideoPane.h"
#include "mainwindow.h"

#include <QPainter>
#include <QPointer>
#include <QTest>

namespace {
using S = Cfg_Settings;
using T = Ctl_MsgTypes;
namespace A = Ctl_Args;

VideoPane *pane()
{
    return VideoPane::Instance();
}

// The expected key tables and page counts branch on this. One run sees one row count only, so a
// change to a menu needs a run with each layout.
bool twoRows()
{
    return Veltrin::SoftKeyRows() == 2;
}

// The order is left, right, top, bottom. The tests index this array in parallel with edge values
// in the same order, so the two must be changed together.
const S::SettingId kEdgeIds[] = {S::P1_ROI, S::P2_ROI, S::R1_ROI, S::R2_ROI};

// A key as the tables below name it: its label, then for a setting key the
// setting and how it moves it, for a dialog key the dialog, for a menu key
// the menu; a blank slot is an empty text.
QString describe(SoftKey *key)
{
    // A blank slot still yields an entry, an empty text. That keeps the positions in the lists
    // meaningful: a key that slips by one slot changes the comparison.
    if (key->isInvalidKey())
        return QString();
    QString text = key->getName();
    if (auto *cfg = dynamic_cast<CfgSettingsKey *>(key)) {
        // Indexed by adjustment(), so the order of the texts must follow the values of that
        // enumeration.
        static const char *const kMoves[] = {"up", "down", "circular", "circular back"};
        // An on/off key also passes the cast to CfgSettingsKey, so it is told apart here, and its
        // adjustment is then not looked at.
        const bool onOff = dynamic_cast<CfgSettingsKeyOnOff *>(key) != nullptr;
        text += QStringLiteral(" %1 %2").arg(QLatin1String(S::settingName(cfg->getCfgSettingId())),
            QLatin1String(onOff ? "on/off" : kMoves[cfg->adjustment()]));
    } else if (dynamic_cast<DialogSoftKey<BModeDopplerScanDialog> *>(key)) {
        text += QStringLiteral(" B-mode dialog");
    } else if (dynamic_cast<DialogSoftKey<ColorDopplerScanDialog> *>(key)) {
        text += QStringLiteral(" colour dialog");
    } else if (dynamic_cast<DialogSoftKey<PowerDopplerScanDialog> *>(key)) {
        text += QStringLiteral(" power dialog");
    } else if (dynamic_cast<DialogSoftKey<PulseWaveDopplerScanDialog> *>(key)) {
        text += QStringLiteral(" pulsed-wave dialog");
    } else if (dynamic_cast<DKey_CFM *>(key)) {
        text += QStringLiteral(" -> colour");
    } else if (dynamic_cast<DKey_CPD *>(key)) {
        text += QStringLiteral(" -> power");
    }
    // A key that matches none of the casts is described by its name alone, as "Pulse" and "Update"
    // are in the expected tables.
    return text;
}

// Every key of a menu over all its pages in the order add() fills them
// (column by column on two rows), without the page keys.
QStringList keysInAddOrder(const MultiPageSoftKeyBar &menu)
{
    QStringList keys;
    const int rows = Veltrin::SoftKeyRows();
    // With 12 slots on two rows there are 6 columns, and the slots are visited as 0, 6, 1, 7, 2, 8
    // and so on. On one row the inner loop runs once and the slots come in plain order.
    const int columns = Veltrin::SoftKeyCount() / rows;
    for (int page = 0; page < menu.pages(); ++page) {
        for (int column = 0; column < columns; ++column) {
            for (int row = 0; row < rows; ++row) {
                // The page is passed explicitly, so the walk needs neither an installed menu nor a
                // change of its current page.
                SoftKey *key = menu.getKey(page, row * columns + column);
                if (!dynamic_cast<MultiPageSoftKeyBar::NextMenuPageKey *>(key))
                    keys << describe(key);
            }
        }
    }
    return keys;
}

// Must build the same text as describe() does for a setting key: name, setting, move, with single
// spaces between. For example, "Dual", "CFM_DUAL" and "on/off" give "Dual CFM_DUAL on/off".
QString cfgKey(const QString &name, const char *setting, const char *move)
{
    return QStringLiteral("%1 %2 %3").arg(name, QLatin1String(setting), QLatin1String(move));
}

// An up/down pair: down then up on one row, up above down on two.
QStringList pairKeys(const QString &name, const char *setting)
{
    const QString up = cfgKey(SoftKey::UKeyName(name), setting, "up");
    const QString down = cfgKey(SoftKey::DKeyName(name), setting, "down");
    // keysInAddOrder() goes down a column before it moves right, so "up above down" on two rows
    // means that up is listed first.
    return twoRows() ? QStringList{up, down} : QStringList{down, up};
}

// Which of the settings that take keys away are on.
struct Offered {
    // The defaults describe a probe that offers everything, so Offered{} is the state cleanup()
    // goes back to. Brace initialisation relies on the order power, pulse, steer.
    bool power = true; // CFM_CPD
    bool pulse = true; // PWD
    bool steer = true; // STEER
};

// The keys of the colour (or power) menu, plain or in the gate-update state.
QStringList flowMenuKeys(bool power, bool update, const Offered &on)
{
    // Gain, packet size, wall filter and persistence have a setting of their own in each mode. The
    // PRF, frequency, map and dual keys below use the CFM settings in both menus.
    const char *gain = power ? "CPD_FLOW" : "CFM_FLOW";
    const char *packet = power ? "CPD_TIMEVECSIZE" : "CFM_TIMEVECSIZE";
    const char *wall = power ? "CPD_WALL" : "CFM_WALL";
    const char *persistence = power ? "CPD_TEMPFILT" : "CFM_TEMPFILT";
    // The mode key depends on two flags. The plain colour menu offers Power and the plain power
    // menu offers Color; in the gate-update state the key leads back to the menu's own mode, so
    // colour offers Color and power offers Power. "Power" is therefore right exactly when both
    // flags are equal.
    QString mode = power == update ? QStringLiteral("Power -> power") : QStringLiteral("Color -> colour");
    // Without power Doppler the colour menu's mode key goes blank in both states, even in the
    // gate-update state where it would read "Color". The power menu keeps its key regardless of
    // the switch.
    if (!power && !on.power)
        mode.clear();
    // A key that is not offered leaves an empty slot and is not dropped, so the keys after it stay
    // where the user expects them.
    const QString pulse = on.pulse ? QStringLiteral("Pulse") : QString();
    const QString dScan = power ? QStringLiteral("D Scan power dialog") : QStringLiteral("D Scan colour dialog");
    QStringList keys = pairKeys(QStringLiteral("DGain"), gain) + pairKeys(QStringLiteral("PRF"), "CFM_PRF_INDEX");
    if (twoRows()) {
        // Written out instead of using pairKeys(), because the two names end in plus and minus and
        // do not come from UKeyName() and DKeyName().
        keys << cfgKey(QStringLiteral("Scan Size +"), "SCAN_SIZE", "up")
             << cfgKey(QStringLiteral("Scan Size -"), "SCAN_SIZE", "down");
        // Left lowers the angle and right raises it. Without steering both slots of the pair stay
        // blank, so the mode key still comes ninth.
        if (on.steer)
            keys << cfgKey(SoftKey::LKeyName(QStringLiteral("Steer")), "STEER", "down")
                 << cfgKey(SoftKey::RKeyName(QStringLiteral("Steer")), "STEER", "up");
        else
            keys << QString() << QString();
        keys << mode << pulse;
        keys += pairKeys(QStringLiteral("Freq"), "CFM_FREQ_INDEX");
        keys << cfgKey(QStringLiteral("Packet Size"), packet, "circular")
             << cfgKey(QStringLiteral("Wall Filter"), wall, "circular")
             << cfgKey(QStringLiteral("Persistence"), persistence, "circular")
             << cfgKey(QStringLiteral("Color Map"), "CFM_MAP", "circular")
             << cfgKey(QStringLiteral("Dual"), "CFM_DUAL", "on/off") << QString()
             << QStringLiteral("B Scan B-mode dialog") << dScan;
        return keys;
    }
    // One row has fewer slots, so frequency, steering and scan size shrink from a pair to a single
    // circular key. The count is 4 paired keys, these 12 entries with their blanks, and 2 more
    // below: 18, or six on each of three pages beside the page key.
    keys << mode << pulse << cfgKey(QStringLiteral("Dual"), "CFM_DUAL", "on/off")
         << cfgKey(QStringLiteral("Packet Size"), packet, "circular")
         << cfgKey(QStringLiteral("Wall Filter"), wall, "circular")
         << cfgKey(QStringLiteral("Freq"), "CFM_FREQ_INDEX", "circular")
         << cfgKey(QStringLiteral("Persistence"), persistence, "circular")
         << (on.steer ? cfgKey(QStringLiteral("Steer"), "STEER", "circular") : QString())
         << cfgKey(QStringLiteral("Color Map"), "CFM_MAP", "circular")
         << cfgKey(QStringLiteral("Scan Size"), "SCAN_SIZE", "circular") << QString() << QString();
    // On one row the power menu has a blank where the colour menu has its B Scan key. On two rows
    // both menus carry that key.
    if (power)
        keys << QString() << dScan;
    else
        keys << QStringLiteral("B Scan B-mode dialog") << dScan;
    return keys;
}

// The keys of the pulsed-wave menu entered from colour or power.
QStringList pulseWaveMenuKeys(bool fromPower)
{
    // The key back names the mode the menu was entered from, which is the only thing that differs
    // between the two variants of this table.
    const QString back = fromPower ? QStringLiteral("Power -> power") : QStringLiteral("Color -> colour");
    const QString update = QStringLiteral("Update");
    const QString dScan = QStringLiteral("D Scan pulsed-wave dialog");
    const QString invert = cfgKey(QStringLiteral("Invert"), "DOPPLER_INVERT", "on/off");
    QStringList keys = pairKeys(QStringLiteral("DGain"), "PWD_FLOW") + pairKeys(QStringLiteral("PRF"), "PWD_PRF_INDEX");
    if (twoRows()) {
        // The entries add up to 4 + 4 + 2 + 8 + 2 = 20, ten on each of the two pages.
        keys += pairKeys(QStringLiteral("Speed"), "PWD_SPEED") + pairKeys(QStringLiteral("Baseline"), "PWD_SYMM");
        keys << update << back;
        keys += pairKeys(QStringLiteral("Gate Angle"), "GATE_ANGLE") + pairKeys(QStringLiteral("Freq"), "PWD_FREQ_INDEX")
            + pairKeys(QStringLiteral("Volume"), "SPEAKER_VOLUME") + pairKeys(QStringLiteral("Wall Filter"), "PWD_WALL");
        keys << invert << dScan;
        return keys;
    }
    // On one row speed, gate angle, wall filter and frequency become circular keys, while baseline
    // and volume keep their pairs. With the two blanks near the end this makes 18 entries, as in
    // the colour and power menus.
    keys << back << update << cfgKey(QStringLiteral("Speed"), "PWD_SPEED", "circular");
    keys += pairKeys(QStringLiteral("Baseline"), "PWD_SYMM");
    keys << cfgKey(QStringLiteral("Gate Angle"), "GATE_ANGLE", "circular") << invert
         << cfgKey(QStringLiteral("Wall Filter"), "PWD_WALL", "circular")
         << cfgKey(QStringLiteral("Freq"), "PWD_FREQ_INDEX", "circular");
    keys += pairKeys(QStringLiteral("Volume"), "SPEAKER_VOLUME");
    keys << QString() << QString() << dScan;
    return keys;
}
} // namespace

// One main window and one simulated control manager serve all the tests, and settings keep their
// values from one test to the next. cleanup() restores only the probe shape and the offered modes,
// so a test that depends on another setting has to push it itself. Tests that check the traffic
// seed the settings first, call clearReceived(), and only then act.
class TestDopplerMenu : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    MainWindow *m_window = nullptr;

    sim::ControlManagerSim &cm() { return m_unit.controlManager(); }

    bool setValue(S::SettingId id, const QByteArray &value) { return m_unit.pushChange(id, value); }

    // The writes in the order they arrived, as NAME=value/flag. In the expectations below flag 0
    // is a staged write and flag 1 an applied one, and a bare "roi" stands for the region request
    // that commits the box.
    QStringList requests() { return m_unit.settingWrites(true); }

    // Order matters to the callers: a drawing just added is expected last, and the destructor test
    // compares whole lists.
    QList<Drawing *> overlays() const { return pane()->drawing.persistentDrawings(); }

    // Turns the settings that take keys away on or off, keeping their ranges.
    bool offer(const Offered &on)
    {
        // Pairs each flag with the setting whose enabled state removes the key.
        const std::pair<S::SettingId, bool> flags[] = {{S::CFM_CPD, on.power}, {S::PWD, on.pulse}, {S::STEER, on.steer}};
        for (const auto &[id, enabled] : flags) {
            const S::SettingLimits live = Settings::limits(id);
            // Pushes only where the state differs, and repeats the live minimum, maximum and step
            // so that nothing but the enabled flag changes. The first push that fails ends the
            // loop, with the earlier ones already in effect.
            if (live.enabled() != enabled
                && !m_unit.pushLimits(id, live.minimum(), live.maximum(), live.step(), enabled))
                return false;
        }
        return true;
    }

    // Presses the soft key of the handler on top that shows name.
    bool pressNamed(const QString &name)
    {
        MenuButtonHandler *top = bar()->ActiveHandler();
        // Searches the names the handler shows at the moment, so the wanted key has to be on the
        // page in view. The first slot with that name wins. With no handler, or no such name,
        // nothing is pressed and the result is false.
        for (int slot = 0; top && slot < Veltrin::SoftKeyCount(); ++slot) {
            if (top->getButtonName(slot) == name) {
                // The function key codes are consecutive, so slot 0 is F1 and slot 4 is F5. Going
                // through the button bar exercises the same entry point as a key press instead of
                // calling the soft key directly.
                bar()->functionKeyPressed(Qt::Key_F1 + slot);
                return true;
            }
        }
        return false;
    }

    // Away from every Doppler mode, so that each write of an entry is a
    // change the facade sends.
    void seedBMode()
    {
        // Each value is the opposite of what an entry writes: the audio is off, the scan mode is
        // neither CD nor PD, M_MODE and PWD are 1 where 0 follows, and CFM is 0 where 1 follows. A
        // setting already at its target would not be sent when staged and would be absent from the
        // recorded list. A failed QVERIFY here returns from this helper only, not from the calling
        // test.
        QVERIFY(setValue(S::DOPPLER_AUDIO, "false"));
        QVERIFY(setValue(S::SCAN_MODE, "B"));
        QVERIFY(setValue(S::M_MODE, "1"));
        QVERIFY(setValue(S::CFM, "0"));
        QVERIFY(setValue(S::PWD, "1"));
    }

    QImage picture() { return screenWithImageArea(m_window); }

private Q_SLOTS:
    void initTestCase()
    {
        // The front end has to run before the main window is started on it. If a check in this
        // function fails, QtTest runs none of the test functions, so they can use m_window without
        // testing it.
        QVERIFY(m_unit.start());
        m_window = startMainWindow();
        QVERIFY(m_window);
        // The image the box is laid on.
        QVERIFY(setValue(S::ULTRASOUND_X1, "100"));
        // Together the four values span 100 to 500 across and 60 to 360 down, an image 400 wide
        // and 300 high.
        QVERIFY(setValue(S::ULTRASOUND_Y1, "60"));
        QVERIFY(setValue(S::ULTRASOUND_X2, "500"));
        QVERIFY(setValue(S::ULTRASOUND_Y2, "360"));
    }

    void cleanup()
    {
        // The menus go first and their pending deletions are carried out before the settings are
        // restored. Otherwise a menu of the finished test would still be there to receive the
        // changes.
        bar()->DeleteHandlers<GenericDopplerMenu>();
        drainDeletes();
        QVERIFY(setValue(S::PROBE_SHAPE, "0"));
        QVERIFY(offer(Offered{}));
    }

    void boxShapeFollowsTheProbe_data()
    {
        QTest::addColumn<QByteArray>("probeShape");
        QTest::addColumn<int>("boxShape");
        QTest::newRow("0: parallelogram") << QByteArray("0") << int(RoiDrawing::Parallelogram);
        QTest::newRow("1: sector") << QByteArray("1") << int(RoiDrawing::Sector);
        QTest::newRow("2: rectangle") << QByteArray("2") << int(RoiDrawing::Rectangle);
        QTest::newRow("3: left as made") << QByteArray("3") << int(RoiDrawing::Rectangle);
        QTest::newRow("-1: left as made") << QByteArray("-1") << int(RoiDrawing::Rectangle);
        // QByteArray::toInt() returns 0 for such text, which is also the number of the
        // parallelogram. Expecting a rectangle checks that a failed conversion is not taken for
        // shape 0.
        QTest::newRow("not a number") << QByteArray("curved") << int(RoiDrawing::Rectangle);
    }
    void boxShapeFollowsTheProbe()
    {
        QFETCH(QByteArray, probeShape);
        QFETCH(int, boxShape);
        // The setting is pushed before the menu is made, because the box has its shape as soon as
        // the constructor returns.
        QVERIFY(setValue(S::PROBE_SHAPE, probeShape));
        // Counted relative to what is already on the pane, so that overlays not belonging to this
        // menu do not disturb the check.
        const qsizetype before = overlays().size();
        GenericDopplerMenu menu(GenericDopplerMenu::COLOR_FLOW, GenericDopplerMenu::modelPages());
        RoiDrawing *box = menu.roiDrawing();
        QVERIFY(box);
        QCOMPARE(int(box->shape()), boxShape);
        // A persistent overlay, selected, without a gate.
        QCOMPARE(overlays().size(), before + 1);
        // The casts are there for QCOMPARE, which wants the same type on both sides.
        QCOMPARE(overlays().last(), static_cast<Drawing *>(box));
        QCOMPARE(pane()->drawing.selectedDrawing(), static_cast<Drawing *>(box));
        QVERIFY(!menu.gateDrawing());
    }

    // Two pages on two rows, three on one, each ending with the page key;
    // no Back key anywhere.
    void pagesPerRowCountWithoutBack()
    {
        // Not deleted here: once installed, the menu is on the handler stack, and cleanup()
        // removes it from there.
        QPointer<ColorDopplerMenu> menu = new ColorDopplerMenu;
        QVERIFY(menu->Install(-1, true));
        QCOMPARE(menu->pages(), twoRows() ? 2 : 3);
        const int last = Veltrin::SoftKeyCount() - 1;
        // On two rows the menu key also comes as a pair, and the last slot, at the lower right,
        // holds its down half.
        const QString next = twoRows() ? SoftKey::DKeyName(QStringLiteral("Menu")) : QStringLiteral("Menu");
        for (int page = 0; page < menu->pages(); ++page) {
            QVERIFY(dynamic_cast<MultiPageSoftKeyBar::NextMenuPageKey *>(menu->getKey(page, last)));
            for (int slot = 0; slot <= last; ++slot)
                QVERIFY(menu->getKey(page, slot)->getName().compare(u"back", Qt::CaseInsensitive) != 0);
        }
        // Only the beginning is compared, which leaves open whether the button text goes on after
        // the key's name.
        QVERIFY(menu->getButtonName(last).startsWith(next));
        // The page key turns round after the last page.
        for (int page = 1; page <= menu->pages(); ++page) {
            // With three pages the presses lead to pages 1, 2 and 0. The last round is the one
            // that checks the wrap-around.
            bar()->functionKeyPressed(Qt::Key_F1 + last);
            QCOMPARE(menu->currentPage(), page % menu->pages());
        }
    }

    // The help key keeps its help mode on the Doppler menus (they lie where
    // the home menu lay); the page keys of every page lead to the menu's
    // page.
    void helpModeFindsThePageOfTheMenusPageKeys_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("colour") << int(GenericDopplerMenu::COLOR_FLOW);
        QTest::newRow("power") << int(GenericDopplerMenu::POWER);
        QTest::newRow("pulsed wave") << int(GenericDopplerMenu::PULSE_WAVE);
    }
    void helpModeFindsThePageOfTheMenusPageKeys()
    {
        QFETCH(int, type);
        // The help pages must be in place under the device root before FileExists() looks for them
        // at the end of the test.
        QVERIFY(sim::HelpPages::install(DeviceRoot::root()));
        GenericDopplerMenu *menu = nullptr;
        if (type == GenericDopplerMenu::COLOR_FLOW)
            menu = new ColorDopplerMenu;
        else if (type == GenericDopplerMenu::POWER)
            menu = new PowerDopplerMenu;
        else
            menu = new PulseWaveDopplerMenu(GenericDopplerMenu::COLOR_FLOW, nullptr, nullptr);
        QVERIFY(menu->Install(-1, true));
        QString topic;
        QString anchor;
        // The menu itself names no help page. What help mode can find are the pages belonging to
        // its page keys, collected below.
        QVERIFY(!menu->helpPage(topic, anchor));
        QStringList pageKeys;
        for (int page = 0; page < menu->pages(); ++page) {
            for (int slot = 0; slot < Veltrin::SoftKeyCount(); ++slot) {
                // getButtonName() takes no page and answers for the current one, whereas getKey()
                // is given the page. The nextPage() at the end of each round keeps the two in
                // step; without it the names of the first page would be collected again and again.
                const QString name = menu->getButtonName(slot);
                if (dynamic_cast<MultiPageSoftKeyBar::NextMenuPageKey *>(menu->getKey(page, slot)))
                    pageKeys << name;
            }
            menu->nextPage();
        }
        // Two pages with two page keys make 4 names on two rows, three pages with one key make 3
        // on one row. The check also keeps the loop below from passing on an empty list.
        QCOMPARE(pageKeys.size(), menu->pages() * (twoRows() ? 2 : 1));
        for (const QString &name : std::as_const(pageKeys)) {
            // The page is looked up under the menu's class name, an underscore and the text of the
            // button, so renaming either one needs a help page of the new name.
            const QString page = menu->className() + QLatin1Char('_') + name;
            QVERIFY2(HelpDialog::FileExists(page), qPrintable(page));
        }
    }

    // Slot by slot over all pages, for each row count, in each state and
    // with each of the settings that take a key away turned off.
    void flowMenuKeyTables_data()
    {
        QTest::addColumn<bool>("power");
        QTest::addColumn<bool>("update");
        QTest::addColumn<bool>("cpd");
        QTest::addColumn<bool>("pwd");
        QTest::addColumn<bool>("steer");
        QTest::newRow("colour") << false << false << true << true << true;
        QTest::newRow("colour, gate update") << false << true << true << true << true;
        QTest::newRow("power") << true << false << true << true << true;
        QTest::newRow("power, gate update") << true << true << true << true << true;
        QTest::newRow("colour without power") << false << false << false << true << true;
        QTest::newRow("colour update without power") << false << true << false << true << true;
        // The counterpart of "colour without power": here the mode key must stay, since it leads
        // to colour.
        QTest::newRow("power without power switch") << true << false << false << true << true;
        QTest::newRow("colour without pulsed wave") << false << false << true << false << true;
        QTest::newRow("power without pulsed wave") << true << false << true << false << true;
        QTest::newRow("colour without steering") << false << false << true << true << false;
        QTest::newRow("power update without steering") << true << true << true << true << false;
        QTest::newRow("nothing optional") << false << false << false << false << false;
    }
    void flowMenuKeyTables()
    {
        QFETCH(bool, power);
        QFETCH(bool, update);
        QFETCH(bool, cpd);
        QFETCH(bool, pwd);
        QFETCH(bool, steer);
        // The initialisers go by position, in the order of the members of Offered.
        const Offered on{cpd, pwd, steer};
        // Has to come before the menu is made: the menu is never installed here, so its keys are
        // read just as the constructor laid them out.
        QVERIFY(offer(on));
        // The menu never gets onto the handler stack, so the test owns it and deletes it, and the
        // destructor takes its box off the pane.
        std::unique_ptr<GenericDopplerMenu> menu;
        if (power)
            menu.reset(new PowerDopplerMenu(update));
        else
            menu.reset(new ColorDopplerMenu(update));
        const QStringList keys = keysInAddOrder(*menu);
        QCOMPARE(keys, flowMenuKeys(power, update, on));
        // Blank slots count as entries, so the number is the same for every data row: two pages of
        // ten or three pages of six. A key lost together with its slot shows up here.
        QCOMPARE(keys.size(), twoRows() ? 20 : 18);
    }

    void pulseWaveMenuKeyTable_data()
    {
        QTest::addColumn<bool>("fromPower");
        QTest::newRow("from colour") << false;
        QTest::newRow("from power") << true;
    }
    void pulseWaveMenuKeyTable()
    {
        // The null gate and box mean there is nothing to take over. The key table does not depend
        // on the drawings.
        QFETCH(bool, fromPower);
        PulseWaveDopplerMenu menu(
            fromPower ? GenericDopplerMenu::POWER : GenericDopplerMenu::COLOR_FLOW, nullptr, nullptr);
        QCOMPARE(menu.enteredFrom(), fromPower ? GenericDopplerMenu::POWER : GenericDopplerMenu::COLOR_FLOW);
        const QStringList keys = keysInAddOrder(menu);
        QCOMPARE(keys, pulseWaveMenuKeys(fromPower));
        QCOMPARE(keys.size(), twoRows() ? 20 : 18);
    }

    // What a key's pop-up shows: the value with its unit, the bare value,
    // or the entry of a frequency list in kHz or MHz.
    void popupTexts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        const int colour = GenericDopplerMenu::COLOR_FLOW;
        const int power = GenericDopplerMenu::POWER;
        const int pw = GenericDopplerMenu::PULSE_WAVE;
        const QString up = SoftKey::UKeyName(QStringLiteral("DGain"));
        QTest::newRow("colour gain") << colour << up << 2 << QStringLiteral("2 dB");
        QTest::newRow("power gain") << power << up << 30 << QStringLiteral("30 dB");
        QTest::newRow("pulsed-wave gain") << pw << up << 12 << QStringLiteral("12 dB");
        // For PRF and frequency keys the value is an index into the option list pushed by the
        // test. Index 2 of 1000, 2000, 3500 is 3500, shown as "3.5 kHz".
        QTest::newRow("colour PRF") << colour << SoftKey::DKeyName(QStringLiteral("PRF")) << 2
                                    << QStringLiteral("3.5 kHz");
        QTest::newRow("pulsed-wave PRF") << pw << SoftKey::UKeyName(QStringLiteral("PRF")) << 1
                                         << QStringLiteral("6.0 kHz");
        QTest::newRow("pulsed-wave volume") << pw << SoftKey::UKeyName(QStringLiteral("Volume")) << 40
                                            << QStringLiteral("40");
        QTest::newRow("pulsed-wave baseline") << pw << SoftKey::DKeyName(QStringLiteral("Baseline")) << -25
                                              << QStringLiteral("-25 %");
        QTest::newRow("packet size") << colour << QStringLiteral("Packet Size") << 12 << QStringLiteral("12");
        // The two layouts name their keys differently, so each one gets its own rows; a key
        // missing from the menu would fail the test.
        if (twoRows()) {
            QTest::newRow("scan size") << power << QStringLiteral("Scan Size +") << 90 << QStringLiteral("90 %");
            QTest::newRow("steer") << colour << SoftKey::LKeyName(QStringLiteral("Steer")) << -5
                                   << QStringLiteral("-5 \u00B0");
            // Index 1 of 4000, 5000 is 5000. The frequency lists are in kHz but shown in MHz,
            // hence "5.0 MHz".
            QTest::newRow("colour frequency") << colour << SoftKey::UKeyName(QStringLiteral("Freq")) << 1
                                              << QStringLiteral("5.0 MHz");
            QTest::newRow("pulsed-wave speed") << pw << SoftKey::UKeyName(QStringLiteral("Speed")) << 2
                                               << QStringLiteral("2 sec");
            QTest::newRow("gate angle") << pw << SoftKey::UKeyName(QStringLiteral("Gate Angle")) << 30
                                        << QStringLiteral("30 \u00B0");
        } else {
            QTest::newRow("colour scan size") << colour << QStringLiteral("Scan Size") << 90 << QStringLiteral("90 %");
            // On one row the power menu shows the scan size without a unit, while the colour menu
            // adds the percent sign to the same setting.
            QTest::newRow("power scan size, bare") << power << QStringLiteral("Scan Size") << 90 << QStringLiteral("90");
            QTest::newRow("steer") << colour << QStringLiteral("Steer") << -5 << QStringLiteral("-5 \u00B0");
            QTest::newRow("colour frequency") << colour << QStringLiteral("Freq") << 1 << QStringLiteral("5.0 MHz");
            QTest::newRow("pulsed-wave frequency") << pw << QStringLiteral("Freq") << 0 << QStringLiteral("2.5 MHz");
            QTest::newRow("pulsed-wave speed") << pw << QStringLiteral("Speed") << 2 << QStringLiteral("2 sec");
            QTest::newRow("gate angle") << pw << QStringLiteral("Gate Angle") << 30 << QStringLiteral("30 \u00B0");
        }
    }
    void popupTexts()
    {
        QFETCH(int, type);
        QFETCH(QString, key);
        QFETCH(int, value);
        QFETCH(QString, text);
        // The lists are pushed before the menu is made, so that they are already in place whenever
        // the menu or its converters read them.
        QVERIFY(setValue(S::CFM_PRF_OPTIONS, "1000,2000,3500"));
        QVERIFY(setValue(S::CFM_FREQ_OPTIONS, "4000,5000"));
        QVERIFY(setValue(S::PWD_PRF_OPTIONS, "4000,6000"));
        QVERIFY(setValue(S::PWD_FREQ_OPTIONS, "2500,3000"));
        std::unique_ptr<GenericDopplerMenu> menu;
        if (type == GenericDopplerMenu::COLOR_FLOW)
            menu.reset(new ColorDopplerMenu);
        else if (type == GenericDopplerMenu::POWER)
            menu.reset(new PowerDopplerMenu);
        else
            menu.reset(new PulseWaveDopplerMenu(GenericDopplerMenu::COLOR_FLOW, nullptr, nullptr));
        // A null result means either that there is no key of this name or that it is not a setting
        // key. The message of the next check names the key looked for.
        auto *cfg = dynamic_cast<CfgSettingsKey *>(menu->getKeyByName(key));
        QVERIFY2(cfg, qPrintable(key));
        QVERIFY(cfg->converter());
        // The converter is called directly with the value of the data row, so neither the setting
        // nor its range plays a part.
        QCOMPARE(cfg->converter()->convert(value), text);
    }

    // A plain entry stages the mode and lets the box's region request apply
    // it; the pulsed-wave menu's rebuild applies PWD_UPDATE at once and sends
    // no box. The power menu never touches the Doppler audio.
    void flowEntryStagesTheModeThenCommitsTheBox_data()
    {
        QTest::addColumn<bool>("power");
        QTest::addColumn<bool>("update");
        QTest::addColumn<QStringList>("tail");
        // The four edge names are placeholders without a value, because the numbers are known only
        // once the box exists; the test fills them in. "roi" comes last: the request has to follow
        // the staged edges it commits.
        const QStringList plain{"PWD_UPDATE=0/0", "P1_ROI", "P2_ROI", "R1_ROI", "R2_ROI", "roi"};
        // In the gate-update state the applied write is the end of the entry. No edges and no
        // region request may follow it.
        const QStringList update{"PWD_UPDATE=1/1"};
        QTest::newRow("colour") << false << false << plain;
        QTest::newRow("colour, gate update") << false << true << update;
        QTest::newRow("power") << true << false << plain;
        QTest::newRow("power, gate update") << true << true << update;
    }
    void flowEntryStagesTheModeThenCommitsTheBox()
    {
        QFETCH(bool, power);
        QFETCH(bool, update);
        QFETCH(QStringList, tail);
        // Away from colour Doppler, and edges off the step grid, so that
        // every write is a change.
        seedBMode();
        // Both flags are seeded with the opposite of what this entry will write, so that these
        // writes are changes too.
        QVERIFY(setValue(S::CFM_CPD, power ? "0" : "1"));
        QVERIFY(setValue(S::PWD_UPDATE, update ? "0" : "1"));
        for (int i = 0; i < 4; ++i) {
            const S::SettingLimits live = Settings::limits(kEdgeIds[i]);
            QVERIFY(live.step() > 2);
            // Puts the edge a third of a step above a grid point. With minimum 0 and step 9, the
            // first edge becomes 27 + 3 = 30, between 27 and 36. The division is in whole numbers,
            // so a step of 1 or 2 would add 0 and land on the grid, which is why the step is
            // checked first.
            QVERIFY(setValue(kEdgeIds[i], QByteArray::number(live.minimum() + (3 + i) * live.step() + live.step() / 3)));
        }
        // Called after the seeding and before the menu is made, so that the list holds what the
        // constructor and Install() send, and nothing else.
        m_unit.clearReceived();

        QPointer<GenericDopplerMenu> menu;
        if (power)
            menu = new PowerDopplerMenu(update);
        else
            menu = new ColorDopplerMenu(update);
        QVERIFY(menu->Install(-1, true));
        QCOMPARE(menu->dopplerType(), power ? GenericDopplerMenu::POWER : GenericDopplerMenu::COLOR_FLOW);
        QStringList seen = requests();
        // Every write here ends in /0, staged, including CFM_CPD, so nothing takes effect before
        // the tail. Only the colour list starts with the Doppler audio.
        const QStringList mode = power
            ? QStringList{"SCAN_MODE=PD/0", "M_MODE=0/0", "PWD=0/0", "CFM=1/0", "CFM_CPD=1/0"}
            : QStringList{"DOPPLER_AUDIO=true/0", "SCAN_MODE=CD/0", "M_MODE=0/0", "PWD=0/0", "CFM=1/0", "CFM_CPD=0/0"};
        // mid() copes with a list that is too short, so missing writes end in a failed comparison
        // that prints both lists.
        QCOMPARE(seen.mid(0, mode.size()), mode);
        seen = seen.mid(mode.size());
        // The edges as the box holds them, staged.
        QStringList expected;
        // Read from the box after the entry, not from the seeded values, which were put between
        // two grid points on purpose.
        const RoiEdges edges = menu->roiDrawing()->edges();
        const int values[] = {edges.left, edges.right, edges.top, edges.bottom};
        for (const QString &step : std::as_const(tail)) {
            // The index is -1 for PWD_UPDATE and "roi", which are copied as they stand. For an
            // edge it picks the value: "R1_ROI" has index 2, so the top edge is filled in and the
            // flag 0 added.
            const int edge = QStringList{"P1_ROI", "P2_ROI", "R1_ROI", "R2_ROI"}.indexOf(step);
            expected << (edge < 0 ? step : QStringLiteral("%1=%2/0").arg(step).arg(values[edge]));
        }
        QCOMPARE(seen, expected);
        if (!update) {
            const auto roi = cm().roiRequests();
            QCOMPARE(roi.size(), 1);
            // The request must carry the same four values as the staged edges, in the order left,
            // right, top, bottom.
            QCOMPARE(roi.first(), (std::array<int32_t, 4>{edges.left, edges.right, edges.top, edges.bottom}));
        } else {
            QVERIFY(cm().roiRequests().isEmpty());
        }
    }

    // "Pulse" places the gate; pressed again it hands box and gate to the
    // pulsed-wave menu, which switches the scanner to pulsed wave with
    // CFM_CPD applied (also from power) and commits no box.
    void pulseTwicePlacesTheGateThenEntersPulsedWave_data()
    {
        QTest::addColumn<bool>("power");
        QTest::newRow("from colour") << false;
        QTest::newRow("from power") << true;
    }
    void pulseTwicePlacesTheGateThenEntersPulsedWave()
    {
        QFETCH(bool, power);
        // The handlers already on the stack are counted so that the test can tell replacing a menu
        // from piling a second one on top.
        const int below = bar()->handlerCount();
        QPointer<GenericDopplerMenu> flow;
        if (power)
            flow = new PowerDopplerMenu;
        else
            flow = new ColorDopplerMenu;
        QVERIFY(flow->Install(-1, true));
        QPointer<RoiDrawing> box = flow->roiDrawing();
        // Kept for later: the pulsed-wave menu must be installed under the index of the key that
        // opened it.
        const int pulseIndex = flow->getKeyByName(QStringLiteral("Pulse"))->getIndex();
        QVERIFY(pressNamed(QStringLiteral("Pulse")));
        QPointer<GateDrawing> gate = flow->gateDrawing();
        QVERIFY(gate);
        // After the first press the same menu is still on top; only the gate has been added, and
        // the selection has moved from the box to it.
        QCOMPARE(bar()->ActiveHandler(), flow.data());
        QCOMPARE(pane()->drawing.selectedDrawing(), static_cast<Drawing *>(gate.data()));

        // Colour flow on, so that each write of the entry is a change.
        QVERIFY(setValue(S::SCAN_MODE, "CD"));
        QVERIFY(setValue(S::M_MODE, "1"));
        QVERIFY(setValue(S::CFM, "1"));
        QVERIFY(setValue(S::PWD, "0"));
        QVERIFY(setValue(S::CFM_CPD, "0")); // applied: sent although unchanged
        QVERIFY(setValue(S::PWD_UPDATE, "1"));
        m_unit.clearReceived();
        QVERIFY(pressNamed(QStringLiteral("Pulse")));
        auto *pw = dynamic_cast<PulseWaveDopplerMenu *>(bar()->ActiveHandler());
        QVERIFY(pw);
        QCOMPARE(pw->enteredFrom(), power ? GenericDopplerMenu::POWER : GenericDopplerMenu::COLOR_FLOW);
        QCOMPARE(pw->getIndex(), pulseIndex);
        QCOMPARE(pw->gateDrawing(), gate.data());
        QCOMPARE(pw->roiDrawing(), box.data());
        // The applied CFM_CPD comes after the staged mode settings, and PWD_UPDATE is staged after
        // it. The order is part of what is checked, so moving a write in the menu's entry breaks
        // this test.
        QCOMPARE(requests(),
            (QStringList{"SCAN_MODE=PW/0", "M_MODE=0/0", "CFM=0/0", "PWD=1/0", "CFM_CPD=0/1", "PWD_UPDATE=0/0"}));
        QVERIFY(cm().roiRequests().isEmpty());
        // The flow menu is deleted only when the deferred deletions run. Box and gate must survive
        // that, because they now belong to the pulsed-wave menu.
        drainDeletes();
        QVERIFY(!flow);
        QVERIFY(box && gate);
        // One handler more than at the start: the pulsed-wave menu has taken the place of the flow
        // menu.
        QCOMPARE(bar()->handlerCount(), below + 1);
        QVERIFY(pw->getKeyByName(power ? QStringLiteral("Power") : QStringLiteral("Color"))->isMenuKey());
    }

    // "Update" rebuilds the mode the pulsed-wave menu came from in its
    // gate-update state: PWD_UPDATE applied, no box committed, a new gate
    // placed where the probe offers pulsed wave. The pulsed-wave menu leaves
    // the stack at once and goes with its drawings once the click is over.
    void updateReturnsToTheGateUpdateState_data()
    {
        QTest::addColumn<bool>("power");
        QTest::addColumn<bool>("pulseOffered");
        QTest::newRow("colour") << false << true;
        QTest::newRow("power") << true << true;
        QTest::newRow("colour without pulsed wave") << false << false;
    }
    void updateReturnsToTheGateUpdateState()
    {
        QFETCH(bool, power);
        QFETCH(bool, pulseOffered);
        const int below = bar()->handlerCount();
        GenericDopplerMenu *flow = nullptr;
        if (power)
            flow = new PowerDopplerMenu;
        else
            flow = new ColorDopplerMenu;
        QVERIFY(flow->Install(-1, true));
        // Places the gate directly, so that the single press of "Pulse" below already goes on to
        // the pulsed-wave menu.
        flow->initGate();
        QPointer<GateDrawing> oldGate = flow->gateDrawing();
        QPointer<RoiDrawing> oldBox = flow->roiDrawing();
        QVERIFY(pressNamed(QStringLiteral("Pulse")));
        QPointer<PulseWaveDopplerMenu> pw = dynamic_cast<PulseWaveDopplerMenu *>(bar()->ActiveHandler());
        QVERIFY(pw);
        drainDeletes();
        // Comes only now because the way here needs the "Pulse" key, which is blank when pulsed
        // wave is not offered.
        QVERIFY(offer(Offered{true, pulseOffered, true}));

        seedBMode();
        QVERIFY(setValue(S::PWD_UPDATE, "1")); // applied: sent although unchanged
        m_unit.clearReceived();
        QVERIFY(pressNamed(QStringLiteral("Update")));
        auto *back = dynamic_cast<GenericDopplerMenu *>(bar()->ActiveHandler());
        QVERIFY(back);
        QCOMPARE(back->dopplerType(), power ? GenericDopplerMenu::POWER : GenericDopplerMenu::COLOR_FLOW);
        // Checks the class besides the type, since a plain GenericDopplerMenu could report the
        // same type.
        QVERIFY(power ? dynamic_cast<PowerDopplerMenu *>(back) != nullptr
                      : dynamic_cast<ColorDopplerMenu *>(back) != nullptr);
        QCOMPARE(bar()->handlerCount(), below + 1);
        QVERIFY(pw); // until the click is over
        const QStringList seen = requests();
        // The update flag has to be the last write: being applied, it puts the mode staged before
        // it into effect.
        QCOMPARE(seen.last(), QStringLiteral("PWD_UPDATE=1/1"));
        QCOMPARE(seen.filter(QStringLiteral("_ROI")), QStringList());
        QVERIFY(cm().roiRequests().isEmpty());
        // The mode key leads back to the plain state of the same mode.
        QVERIFY(back->getKeyByName(power ? QStringLiteral("Power") : QStringLiteral("Color"))->isMenuKey());
        // The gate exists exactly when pulsed wave is offered. The box is there in either case.
        QCOMPARE(bool(back->gateDrawing()), pulseOffered);
        // Must be a box of the new menu's own. The old one goes away with the pulsed-wave menu,
        // which the drain below carries out.
        QVERIFY(back->roiDrawing() && back->roiDrawing() != oldBox.data());
        drainDeletes();
        QVERIFY(!pw && !oldBox && !oldGate);
    }

    // The keys that leave a menu for the plain state of a mode, including
    // "Color" in the colour menu's gate-update state and "Power" in the
    // power menu's: one menu on the stack, the mode written, a box
    // committed.
    void modeKeysLeadToThePlainState_data()
    {
        // For the pulsed-wave rows the "update" column has another meaning: it tells whether the
        // menu was entered from power.
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("update");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("toPower");
        const int colour = GenericDopplerMenu::COLOR_FLOW;
        const int power = GenericDopplerMenu::POWER;
        const int pw = GenericDopplerMenu::PULSE_WAVE;
        QTest::newRow("colour to power") << colour << false << QStringLiteral("Power") << true;
        QTest::newRow("power to colour") << power << false << QStringLiteral("Color") << false;
        QTest::newRow("colour update to colour") << colour << true << QStringLiteral("Color") << false;
        QTest::newRow("power update to power") << power << true << QStringLiteral("Power") << true;
        QTest::newRow("pulsed wave to colour") << pw << false << QStringLiteral("Color") << false;
        QTest::newRow("pulsed wave to power") << pw << true << QStringLiteral("Power") << true;
    }
    void modeKeysLeadToThePlainState()
    {
        QFETCH(int, from);
        QFETCH(bool, update);
        QFETCH(QString, key);
        QFETCH(bool, toPower);
        const int below = bar()->handlerCount();
        QPointer<GenericDopplerMenu> menu;
        if (from == GenericDopplerMenu::COLOR_FLOW)
            menu = new ColorDopplerMenu(update);
        else if (from == GenericDopplerMenu::POWER)
            menu = new PowerDopplerMenu(update);
        else // entered from power when update is set
            menu = new PulseWaveDopplerMenu(
                update ? GenericDopplerMenu::POWER : GenericDopplerMenu::COLOR_FLOW, nullptr, nullptr);
        QVERIFY(menu->Install(-1, true));
        // Read before the press, because the press replaces the menu and its keys.
        const int index = menu->getKeyByName(key)->getIndex();
        seedBMode();
        QVERIFY(setValue(S::PWD_UPDATE, "1"));
        m_unit.clearReceived();
        QVERIFY(pressNamed(key));
        auto *next = dynamic_cast<GenericDopplerMenu *>(bar()->ActiveHandler());
        QVERIFY2(next, "no menu left on the stack");
        // Also holds where the mode stays the same, as from "colour update to colour": the menu is
        // built anew and not switched over in place.
        QVERIFY(next != menu.data());
        QCOMPARE(next->dopplerType(), toPower ? GenericDopplerMenu::POWER : GenericDopplerMenu::COLOR_FLOW);
        QCOMPARE(next->getIndex(), index);
        QCOMPARE(bar()->handlerCount(), below + 1);
        // The plain state: its mode key switches to the other mode.
        QVERIFY(next->getKeyByName(toPower ? QStringLiteral("Color") : QStringLiteral("Power"))->isMenuKey());
        const QStringList seen = requests();
        QVERIFY(seen.contains(toPower ? QStringLiteral("SCAN_MODE=PD/0") : QStringLiteral("SCAN_MODE=CD/0")));
        QVERIFY(seen.contains(QStringLiteral("PWD_UPDATE=0/0")));
        // The region request ends the entry, after the staged mode and edges. The plain state
        // commits through it, unlike the gate-update state.
        QCOMPARE(seen.last(), QStringLiteral("roi"));
        QCOMPARE(cm().roiRequests().size(), 1);
        drainDeletes();
        QVERIFY(!menu);
        // Repeated after the deletions, to show that the old menu on its way out did not take the
        // new one off the stack.
        QCOMPARE(bar()->ActiveHandler(), static_cast<MenuButtonHandler *>(next));
    }

    // Handing the drawings on: the menu goes, box and gate stay on the pane;
    // the menu that takes them over makes nothing, reads nothing, and its
    // deletion removes them.
    void handedOnDrawingsOutliveTheMenu()
    {
        const qsizetype before = overlays().size();
        QPointer<GenericDopplerMenu> menu =
            new GenericDopplerMenu(GenericDopplerMenu::COLOR_FLOW, GenericDopplerMenu::modelPages());
        QVERIFY(menu->Install(-1, true));
        menu->initGate();
        QPointer<RoiDrawing> box = menu->roiDrawing();
        QPointer<GateDrawing> gate = menu->gateDrawing();
        QVERIFY(box && gate);
        // Gives the gate the pointer and with it the selection, so the drawings are handed on
        // while one of them is in use.
        QVERIFY(gate->stealMousePointer());
        QCOMPARE(pane()->drawing.selectedDrawing(), static_cast<Drawing *>(gate.data()));
        QCOMPARE(overlays().size(), before + 2);

        // The menu lets go of both drawings at once, but is itself deleted later. The check before
        // drainDeletes() therefore still calls into a living menu.
        menu->deleteKeepDrawings();
        QVERIFY(!menu->roiDrawing() && !menu->gateDrawing());
        drainDeletes();
        QVERIFY(!menu);
        QVERIFY(box && gate);
        QCOMPARE(overlays().size(), before + 2);
        QVERIFY(overlays().contains(box.data()) && overlays().contains(gate.data()));

        // A probe change meanwhile must not reshape the box handed on.
        const RoiDrawing::RoiShape shape = box->shape();
        // Chooses a number that asks for a different shape than the box has: 2 for a rectangle if
        // it is a sector, otherwise 1 for a sector. Had the constructor read the setting, the
        // shape would change and the comparison below would fail.
        QVERIFY(setValue(S::PROBE_SHAPE, shape == RoiDrawing::Sector ? "2" : "1"));
        m_unit.clearReceived();
        QPointer<GenericDopplerMenu> next = new GenericDopplerMenu(
            gate, box, GenericDopplerMenu::PULSE_WAVE, GenericDopplerMenu::modelPages());
        // A round trip to the simulator, so that whatever the constructor might have sent has
        // arrived before the list is examined. The one message expected is the request that sync()
        // itself makes.
        m_unit.sync();
        QCOMPARE(cm().receivedKinds(), QList<int>{T::CFG_MSG_GET_USER}); // sync()'s own
        QCOMPARE(overlays().size(), before + 2);
        QCOMPARE(box->shape(), shape);
        QCOMPARE(next->roiDrawing(), box.data());
        QCOMPARE(next->gateDrawing(), gate.data());
        QCOMPARE(next->dopplerType(), GenericDopplerMenu::PULSE_WAVE);

        // A direct delete, so both drawings must be gone at once, without drainDeletes().
        delete next;
        QVERIFY(!box && !gate);
        QCOMPARE(overlays().size(), before);
    }

    // The destructor removes what the menu still holds and nothing else:
    // the other overlays stay, a drawing removed meanwhile is not touched
    // again.
    void destructorRemovesOnlyWhatItHolds_data()
    {
        QTest::addColumn<bool>("gate");
        QTest::addColumn<bool>("boxRemovedBefore");
        QTest::newRow("box") << false << false;
        QTest::newRow("box and gate") << true << false;
        QTest::newRow("gate, box already removed") << true << true;
    }
    void destructorRemovesOnlyWhatItHolds()
    {
        QFETCH(bool, gate);
        QFETCH(bool, boxRemovedBefore);
        // Taken before the menu exists. The whole list is compared at the end, so the other
        // overlays must keep their order as well.
        const QList<Drawing *> others = overlays();
        QPointer<GenericDopplerMenu> menu =
            new GenericDopplerMenu(GenericDopplerMenu::POWER, GenericDopplerMenu::modelPages());
        if (gate)
            menu->initGate();
        QPointer<RoiDrawing> box = menu->roiDrawing();
        QPointer<GateDrawing> gateDrawing = menu->gateDrawing();
        if (boxRemovedBefore) {
            // Deletes the box behind the menu's back. The menu must notice, since removing it a
            // second time from the destructor would reach an object that no longer exists.
            pane()->drawing.removeDrawing(box);
            QVERIFY(!box);
        }
        delete menu;
        QVERIFY(!box && !gateDrawing);
        QCOMPARE(overlays(), others);
    }

    // Hiding and showing both overlays; before the gate only the box. A gate
    // placed again replaces the first one instead of leaving it behind.
    void drawingVisibility()
    {
        GenericDopplerMenu menu(GenericDopplerMenu::COLOR_FLOW, GenericDopplerMenu::modelPages());
        // No gate has been placed yet, so this call also checks that hiding works with the box
        // alone.
        menu.setDrawingVisible(false);
        QVERIFY(!menu.roiDrawing()->visible());
        menu.initGate();
        QPointer<GateDrawing> first = menu.gateDrawing();
        menu.initGate();
        // The first gate must go at once within initGate(), as no deferred deletions are run in
        // between.
        QVERIFY(!first);
        QCOMPARE(pane()->drawing.findDrawings<GateDrawing>().size(), 1);
        // The new gate is visible although the drawings were hidden before it was placed: hiding
        // applies to the drawings present at the time.
        QVERIFY(menu.gateDrawing()->visible());
        menu.setDrawingVisible(false);
        QVERIFY(!menu.roiDrawing()->visible() && !menu.gateDrawing()->visible());
        menu.setDrawingVisible(true);
        QVERIFY(menu.roiDrawing()->visible() && menu.gateDrawing()->visible());
    }

    // Every page of the mode menus on the screen, also with the keys the
    // probe may take away missing.
    void picturesOfEveryPage_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("allOffered");
        QTest::addColumn<QString>("name");
        QTest::newRow("colour") << int(GenericDopplerMenu::COLOR_FLOW) << true << QStringLiteral("colour_menu");
        QTest::newRow("power") << int(GenericDopplerMenu::POWER) << true << QStringLiteral("power_menu");
        QTest::newRow("colour, nothing optional")
            << int(GenericDopplerMenu::COLOR_FLOW) << false << QStringLiteral("colour_menu_no_power_pulse_steer");
        QTest::newRow("power, nothing optional")
            << int(GenericDopplerMenu::POWER) << false << QStringLiteral("power_menu_no_power_pulse_steer");
        QTest::newRow("pulsed wave") << int(GenericDopplerMenu::PULSE_WAVE) << true << QStringLiteral("pulse_wave_menu");
    }
    void picturesOfEveryPage()
    {
        QFETCH(int, type);
        QFETCH(bool, allOffered);
        QFETCH(QString, name);
        QVERIFY(offer(allOffered ? Offered{} : Offered{false, false, false}));
        // Left, right, top, bottom, matching kEdgeIds. Fixed edges keep the pictures independent
        // of what earlier tests left in these settings.
        const QByteArray edges[] = {"300000", "700000", "250000", "650000"};
        for (int i = 0; i < 4; ++i)
            QVERIFY(setValue(kEdgeIds[i], edges[i]));
        GenericDopplerMenu *menu = nullptr;
        if (type == GenericDopplerMenu::COLOR_FLOW) {
            menu = new ColorDopplerMenu;
        } else if (type == GenericDopplerMenu::POWER) {
            menu = new PowerDopplerMenu;
        } else {
            // The pulsed-wave menu is reached through the colour menu so that it has a real box
            // and gate. Made with null drawings, as in the key table test, it would have no box to
            // wait for below.
            auto *colour = new ColorDopplerMenu;
            QVERIFY(colour->Install(-1, true));
            colour->initGate();
            QVERIFY(pressNamed(QStringLiteral("Pulse")));
            menu = dynamic_cast<GenericDopplerMenu *>(bar()->ActiveHandler());
            QVERIFY(menu && menu->dopplerType() == GenericDopplerMenu::PULSE_WAVE);
            drainDeletes();
        }
        // The pulsed-wave menu is already on top of the stack at this point; the other two still
        // have to be installed.
        if (bar()->ActiveHandler() != menu)
            QVERIFY(menu->Install(-1, true));
        // The box gets its geometry some time after the installation, so this keeps the event loop
        // running until it is there or the time limit is reached.
        QTRY_VERIFY(menu->roiDrawing()->hasGeometry());
        for (int page = 0; page < menu->pages(); ++page) {
            // Checks that nextPage() moved on by exactly one, so that each file shows the page its
            // name says; the names count from 1.
            QCOMPARE(menu->currentPage(), page);
            QVERIFY(savePicture(picture(), QStringLiteral(SCREENS_DIR), QStringLiteral("%1_page%2").arg(name).arg(page + 1)));
            menu->nextPage();
        }
    }

    // The colour menu on the screen with its box, for each probe shape the
    // stand-in has (linear: parallelogram, sector: between two radii).
    void pictureOfTheMenuWithItsBox_data()
    {
        QTest::addColumn<bool>("sector");
        QTest::newRow("linear") << false;
        QTest::newRow("sector") << true;
    }
    void pictureOfTheMenuWithItsBox()
    {
        QFETCH(bool, sector);
        cm().useSectorProbe(sector);
        // The probe change reaches the settings with a delay. It must have arrived before the menu
        // is made, because the constructor shapes the box from this setting.
        QTRY_COMPARE(Settings::value(S::PROBE_SHAPE).toByteArray(), sector ? QByteArray("1") : QByteArray("0"));
        // A box over the middle of the image.
        const QByteArray edges[] = {"300000", "700000", "250000", "650000"};
        for (int i = 0; i < 4; ++i)
            QVERIFY(setValue(kEdgeIds[i], edges[i]));
        QPointer<ColorDopplerMenu> menu = new ColorDopplerMenu;
        QVERIFY(menu->Install(-1, true));
        QTRY_VERIFY(menu->roiDrawing()->hasGeometry());
        const QImage shot = picture();
        // The rectangle of the box is relative to the pane; the shift turns it into window
        // coordinates, those of the picture.
        const QRect box = menu->roiDrawing()->boundingRect().translated(pane()->mapTo(m_window, QPoint(0, 0)));
        QVERIFY(!box.isEmpty());
        QVERIFY(savePicture(shot, QStringLiteral(SCREENS_DIR),
            sector ? QStringLiteral("colour_doppler_menu_sector") : QStringLiteral("colour_doppler_menu_linear")));
        // Which probe is connected is state of the simulator that cleanup() does not touch, so the
        // test switches back itself and waits until the setting has followed.
        cm().useSectorProbe(false);
        QTRY_COMPARE(Settings::value(S::PROBE_SHAPE).toByteArray(), QByteArray("0"));
    }
};

// Supplies main() with the application object and runs the class. The moc output is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDopplerMenu)
#include "tst_doppmenu.moc"
