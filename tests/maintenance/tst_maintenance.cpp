// The development menu and the service dialogs it opens: the GUI effects, the
// Testing dialog (updates from a stand-in stick, test patients, SSH) and the
// image-chain test against the control manager stand-in's chains, with the
// boot environment and the outside tools as recording stubs under the
// device root.

#include "DeviceFiles.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"

#include "BootEnvironment.h"
#include "ButtonBar.h"
#include "ButtonField.h"
#include "CheckboxField.h"
#include "ClickableSlider.h"
#include "DialogBackKey.h"
#include "ComboBoxField.h"
#include "Ctl_MsgTypes.h"
#include "DevelopmentMenu.h"
#include "DeviceRoot.h"
#include "Drawing.h"
#include "EffectsTestDialog.h"
#include "EnumField.h"
#include "IlcTestDialog.h"
#include "LeftRightComboBox.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "PatientDatabase.h"
#include "PatientInsert.h"
#include "PatientQuery.h"
#include "ServiceStick.h"
#include "Settings.h"
#include "SliderField.h"
#include "StubTool.h"
#include "TestingDialog.h"
#include "UsbStatus.h"
#include "UsbStickSim.h"
#include "Veltrin.h"
#include "mainwindow.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <algorithm>

namespace {
using S = Cfg_Settings;
using T = Ctl_MsgTypes;

const char *const kStick = "/dev/sda1";
// Paths in these constants are the device's own. The tests pass them through host() or the device
// file helpers to reach the copies under the device root.
const QString kStickFolder = QStringLiteral("/media/sda1");
const QString kShutdown = QStringLiteral("/sbin/shutdown");
const QString kSync = QStringLiteral("/bin/sync");
const QString kDropbear = QStringLiteral("/etc/init.d/dropbear");
const QString kLuaPrepare = QStringLiteral("/usr/local/veltrin/bin/prepareLuaDevel.sh");
// A message box title. The Testing dialog uses it for plain reports as well, such as "Added 100
// Patients", so finding it does not mean that something failed.
const QString kError = QStringLiteral("ERROR!");

QString root()
{
    return DeviceRoot::root();
}

// One entry for each recorded call, holding its arguments without the tool's name: a reboot reads
// {{"-r", "now"}}.
QList<QStringList> calls(const QString &tool)
{
    return sim::StubTool::calls(root(), tool);
}

// Presses the first button with exactly this label among the dialog's button rows. A label that is
// not found fails the test, but QFAIL returns only from this helper and the calling test runs on.
void click(SmartDialog *dialog, const QString &button)
{
    for (int i = 0; i < dialog->fieldCount(); ++i)
        if (auto *field = qobject_cast<ButtonField *>(dialog->field(i)))
            for (QPushButton *push : field->buttons())
                if (push->text() == button) {
                    // The click may close the dialog or rebuild its rows. The pending deletions
                    // are therefore carried out here, and the loops are left at once, without
                    // touching fields that may be gone.
                    push->click();
                    drainDeletes();
                    return;
                }
    QFAIL(qPrintable(QStringLiteral("no button ") + button));
}

// Null both when there is no row with this label and when the row is of another field type, so
// callers check the result before using it.
template <class Field>
Field *fieldOf(SmartDialog *dialog, const QString &label)
{
    return qobject_cast<Field *>(dialog->field(label));
}

// With the first argument true and all filters empty the query yields every patient. The counts in
// testPatients rely on that.
QStringList patientNames()
{
    QStringList names;
    PatientQuery all(true, QString(), QString(), QString(), QString(), QString(), QString());
    while (all.next())
        names << all.result().name;
    return names;
}

// Handed to PatientDatabase as the source of the weight unit, which fixes it at kilograms for the
// whole run.
QString kilograms()
{
    return QStringLiteral("kg");
}
} // namespace

class TestMaintenance : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    std::unique_ptr<sim::UsbStickSim> m_sticks;
    std::unique_ptr<sim::BootEnvironment> m_boot;

    sim::ImageChainSim &chains() { return m_unit.controlManager().imageChains(); }

    // Returns the dialog once it is installed, or null when Install refuses it. An installed
    // dialog is not the caller's to delete: it goes when it closes or when cleanup deletes the
    // handlers of its type.
    template <class Dialog>
    Dialog *open()
    {
        auto *dialog = new Dialog;
        if (!dialog->Install(-1, true)) {
            dialog->deleteLater();
            return nullptr;
        }
        return dialog;
    }

    void picture(const QString &name)
    {
        QVERIFY(savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), name));
    }

    // Plugging alone is not enough. The front end notices the drive in its own time, so this waits
    // until UsbStatus names a folder for it; a test that went on earlier could still meet "No USB
    // drive detected".
    bool plugStick()
    {
        if (!m_sticks->plug(QString::fromLatin1(kStick), QStringLiteral("SERVICE"), QStringLiteral("1234-ABCD")))
            return false;
        return waitForDrives([] { return !UsbStatus::usbDir(QString()).isEmpty(); });
    }

    // Called by cleanup after each test, hence the early return when no stick is in.
    void unplugStick()
    {
        if (m_sticks->sticks().isEmpty())
            return;
        QVERIFY(m_sticks->unplug(QString::fromLatin1(kStick)));
        QTRY_VERIFY_WITH_TIMEOUT(UsbStatus::usbDir(QString()).isEmpty(), 60000);
        // What a test wrote on the stick would otherwise still lie there when the next one plugs
        // it in: a leftover bin folder would spoil the "no bin folder" case.
        QDir(host(kStickFolder)).removeRecursively();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_sticks = std::make_unique<sim::UsbStickSim>(root());
        QVERIFY(m_sticks->install());
        m_boot = std::make_unique<sim::BootEnvironment>(root());
        QVERIFY(m_boot->install());
        for (const QString &tool : {kShutdown, kSync, kLuaPrepare})
            QVERIFY(sim::StubTool::install(root(), tool));
        QVERIFY(startMainWindow());
        PatientDatabase::setWeightUnitsSource(&kilograms);
    }

    void init()
    {
        // Installed anew for each test because startSsh replaces it, in one row with a stub that
        // exits with 1.
        QVERIFY(sim::StubTool::install(root(), kDropbear));
        // The recording folder stays; only what was recorded goes.
        const QDir records(root() + QStringLiteral("/.stub-calls"));
        for (const QString &log : records.entryList(QDir::Files))
            QFile::remove(records.filePath(log));
        // The update tests compare the whole content of a target folder or check that a file is
        // missing there, so what an earlier update copied must be gone.
        QDir(host(QStringLiteral("/usr/local/veltrin/lua"))).removeRecursively();
        QDir(host(QStringLiteral("/usr/local/veltrin/bin/tools"))).removeRecursively();
        for (const QString &name : {QStringLiteral("QtFrontEnd"), QStringLiteral("README"), QStringLiteral(".profile"),
                 QStringLiteral("fpga.bit")})
            QFile::remove(host(QStringLiteral("/usr/local/veltrin/bin/") + name));
        QFile::remove(host(QStringLiteral("/usr/local/veltrin/fpga.bit")));
        // Several tests check that a boot variable is not set after an action, which says
        // something only if it was not set before.
        m_boot->clear(QStringLiteral("ilc_chain"));
        m_boot->clear(QStringLiteral("ilc_fs_mon"));
        // The first entry is the one the dialog starts with. "bmode" is listed twice here, and the
        // three components become the monitor list's entries after "(NONE)".
        chains().setChains("bmode,cfm,pwd,bmode");
        chains().setComponents("scanconv;persist;speckle");
        // Undoes the refusals that ilcRefusedListsLeaveTheirRowsOut sets up.
        chains().setStatus(T::CTL_MSG_GET_ILC_CHAINS, 0);
        chains().setStatus(T::CTL_MSG_GET_ILC_COMPONENTS, 0);
        m_unit.clearReceived();
    }

    // Runs after a failed test too, so it cannot assume which dialogs are left. Message boxes go
    // first, then the dialogs, and last the development menu they may have been opened from.
    void cleanup()
    {
        unplugStick();
        bar()->DeleteHandlers<MessageDialog>();
        bar()->DeleteHandlers<IlcTestDialog>();
        bar()->DeleteHandlers<TestingDialog>();
        bar()->DeleteHandlers<EffectsTestDialog>();
        bar()->DeleteHandlers<DevelopmentMenu>();
        drainDeletes();
    }

    // ---- Development menu ----

    void developmentMenuHasItsSevenKeysAndStaysUnderItsDialogs()
    {
        auto *menu = new DevelopmentMenu;
        QVERIFY(menu->Install(-1, true));
        // Six names; the seventh key is "Back", checked below to sit in the last slot.
        const QStringList names{"GUI Effects", "Lua", "Testing", "U-Boot Env", "Reset", "Hardware"};
        // Filled in slot order: along the one row, or column by column on two.
        QList<int> keySlots;
        for (const QString &name : names)
            keySlots << slotOf(menu, name);
        QVERIFY(!keySlots.contains(-1));
        if (Veltrin::SoftKeyRows() == 1)
            QCOMPARE(keySlots, (QList<int>{0, 1, 2, 3, 4, 5}));
        else
            QVERIFY(std::is_sorted(keySlots.cbegin(), keySlots.cend(), [menu](int a, int b) {
                // Turns a slot into its place when counting down the columns: column times 2 plus
                // row. With 8 slots there are 4 columns, so slots 0, 4, 1, 5 rank 0, 1, 2, 3, and
                // the six keys must come in rising rank.
                const int columns = menu->count() / 2;
                return a % columns * 2 + a / columns < b % columns * 2 + b / columns;
            }));
        QCOMPARE(menu->getButtonName(menu->count() - 1), QStringLiteral("Back"));
        picture(QStringLiteral("development-menu"));

        // Opening Testing must leave the menu installed beneath it, so that the dialog's back key
        // makes the same menu object the active handler again.
        menu->ButtonClicked(slotOf(menu, QStringLiteral("Testing")));
        drainDeletes();
        auto *testing = bar()->Find<TestingDialog>();
        QVERIFY(testing);
        testing->backKey()->clicked();
        drainDeletes();
        QVERIFY(!bar()->Find<TestingDialog>());
        QCOMPARE(bar()->ActiveHandler(), static_cast<MenuButtonHandler *>(menu));
    }

    // ---- GUI effects ----

    void effectsSlidersAndBoldChangeTheProcessWideValues()
    {
        // These are static values that outlive the dialog. They are set before it opens because
        // the sliders and the Bold row take their starting positions from them.
        Drawing::s_selectedColor = QColor(10, 20, 30);
        DialogField::s_textBold = false;
        auto *dialog = open<EffectsTestDialog>();
        QVERIFY(dialog);
        auto *red = fieldOf<SliderField>(dialog, QStringLiteral("Red"));
        auto *blue = fieldOf<SliderField>(dialog, QStringLiteral("Blue"));
        QVERIFY(red && blue);
        QCOMPARE(red->slider()->value(), 10);
        QCOMPARE(blue->slider()->value(), 30);
        QCOMPARE(fieldOf<EnumField>(dialog, QStringLiteral("Bold"))->value(), QStringLiteral("Off"));

        red->slider()->setValue(200);
        blue->slider()->setValue(0);
        // Green was not moved and keeps its 20: each slider changes only its own part of the
        // colour.
        QCOMPARE(Drawing::s_selectedColor, QColor(200, 20, 0));

        fieldOf<EnumField>(dialog, QStringLiteral("Bold"))->setValue(QStringLiteral("On"));
        QVERIFY(DialogField::s_textBold);
        // A label that is already on screen must follow the switch. Its style sheet is compared
        // with what TextProperties returns now that bold is on.
        const QLabel *label = red->labels().value(0);
        QVERIFY(label);
        QCOMPARE(label->styleSheet(), DialogField::TextProperties(false, 0));
        picture(QStringLiteral("effects"));

        // The small-screen switch stores its setting and drives the weight too.
        m_unit.clearReceived();
        auto *smallBold = fieldOf<EnumField>(dialog, QStringLiteral("Text Bold"));
        // The setting may hold either value at this point, so the opposite one is chosen to make
        // sure that there is a change to store.
        const QString other = smallBold->value() == QStringLiteral("On") ? QStringLiteral("Off") : QStringLiteral("On");
        smallBold->setValue(other);
        QCOMPARE(DialogField::s_textBold, other == QStringLiteral("On"));
        m_unit.sync();
        QVERIFY(m_unit.writesOf(S::TEST_SMALLUI_TEXT_BOLD) >= 1);
    }

    void resetToDefaultsSendsGraphiteAndClearsTheSmallScreenSettings()
    {
        // Moves the style away from Graphite first, so that the reset has a changed value to
        // write.
        QVERIFY(m_unit.pushChange(S::GUI_STYLE, "Slate"));
        Drawing::s_selectedColor = QColor(1, 2, 3);
        auto *dialog = open<EffectsTestDialog>();
        QVERIFY(dialog);
        // Drops what was received up to here, so that only the messages caused by the button are
        // counted.
        m_unit.clearReceived();
        click(dialog, QStringLiteral("Reset to Defaults"));
        m_unit.sync();
        QCOMPARE(m_unit.writtenValues(S::GUI_STYLE), QList<QByteArray>{"Graphite"});
        // Two settings are cleared by a message of their own kind instead of being written with a
        // default value.
        QCOMPARE(m_unit.controlManager().receivedKinds().count(T::CFG_MSG_CLEAR_SETTING), 2);
        // Not settings: left as they were.
        QCOMPARE(Drawing::s_selectedColor, QColor(1, 2, 3));
        // The slider still shows the 2 from QColor(1, 2, 3), so neither the colour nor its display
        // was reset.
        QCOMPARE(fieldOf<SliderField>(dialog, QStringLiteral("Green"))->slider()->value(), 2);

        // Graphite again: the facade drops the unchanged value.
        m_unit.clearReceived();
        click(dialog, QStringLiteral("Reset to Defaults"));
        m_unit.sync();
        QCOMPARE(m_unit.writesOf(S::GUI_STYLE), 0);
    }

    // ---- Image-chain test ----

    void ilcApplyWritesChainAndArgumentsInTickOrder_data()
    {
        // Each click toggles a box. The chain's name comes first, then the ticked arguments in the
        // order they were ticked, joined by semicolons: B then A gives "bmode;B;A" although the
        // boxes stand as A, B. Clicking B a second time takes it out and leaves "bmode;A".
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("chain");
        QTest::newRow("B then A") << QStringList{"B", "A"} << "bmode;B;A";
        QTest::newRow("B unticked again") << QStringList{"B", "A", "B"} << "bmode;A";
        QTest::newRow("none") << QStringList{} << "bmode";
    }
    void ilcApplyWritesChainAndArgumentsInTickOrder()
    {
        QFETCH(QStringList, clicks);
        auto *dialog = open<IlcTestDialog>();
        QVERIFY(dialog);
        // Nothing has been chosen yet: the dialog starts with the first chain of the list.
        QCOMPARE(dialog->chosenChain(), QStringLiteral("bmode"));
        QCOMPARE(fieldOf<ComboBoxField>(dialog, QStringLiteral("ILC Chain"))->value(), QStringLiteral("bmode"));
        const QList<QCheckBox *> boxes = dialog->argumentBoxes();
        QCOMPARE(boxes.size(), 2); // A, B
        if (QTest::currentDataTag() == QByteArray("B then A"))
            picture(QStringLiteral("ilc-test"));
        for (const QString &name : clicks)
            boxes.at(name == "A" ? 0 : 1)->click();

        click(dialog, QStringLiteral("Apply"));
        QTEST(m_boot->value(QStringLiteral("ilc_chain")).value_or(QString()), "chain");
        // Apply writes the variable before it returns, but starts the reboot as a separate
        // process, so that call is waited for.
        QTRY_COMPARE(calls(kShutdown), (QList<QStringList>{{"-r", "now"}}));
        QCOMPARE(messageTexts(QStringLiteral("Apply changes")), QStringList{"Reboot system"});
        QVERIFY(!bar()->Find<IlcTestDialog>());
        // Without "store in u-boot" the monitor variable is not touched.
        QVERIFY(!m_boot->value(QStringLiteral("ilc_fs_mon")));
    }

    // Two edge cases at once: a chain for which the control manager has no arguments, and a list
    // with nothing to choose from.
    void ilcChainWithoutArgumentsAndSingleChain()
    {
        chains().setChains("solo");
        chains().setArguments(QStringLiteral("solo"), std::nullopt);
        auto *dialog = open<IlcTestDialog>();
        QVERIFY(dialog);
        auto *combo = fieldOf<ComboBoxField>(dialog, QStringLiteral("ILC Chain"));
        QVERIFY(combo);
        // With one chain the row is still there but its list is empty. The chain counts as chosen
        // all the same: its arguments are asked for, and Apply stores "solo" without any
        // separator.
        QCOMPARE(combo->comboBox()->count(), 0);
        QVERIFY(dialog->argumentBoxes().isEmpty());
        QCOMPARE(chains().argumentRequests().constLast(), QStringLiteral("solo"));
        click(dialog, QStringLiteral("Apply"));
        QCOMPARE(m_boot->value(QStringLiteral("ilc_chain")), std::optional<QString>(QStringLiteral("solo")));
        // The reboot runs detached and records itself when it gets to run:
        // waited for here, so that it never lands in the next test's calls.
        QTRY_COMPARE(calls(kShutdown), (QList<QStringList>{{"-r", "now"}}));
    }

    void ilcChangingTheChainRebuildsThePanel()
    {
        auto *dialog = open<IlcTestDialog>();
        QVERIFY(dialog);
        // Index 1 is B. The tick is there to be lost: another chain brings its own arguments, and
        // nothing may be carried over from the old one.
        dialog->argumentBoxes().at(1)->click();
        QCOMPARE(dialog->selectedArguments(), QStringList{"B"});
        fieldOf<ComboBoxField>(dialog, QStringLiteral("ILC Chain"))->setValue(QStringLiteral("pwd"));
        // Lets the replaced boxes be deleted before the new ones are counted.
        drainDeletes();
        QCOMPARE(dialog->chosenChain(), QStringLiteral("pwd"));
        QCOMPARE(dialog->selectedArguments(), QStringList{});
        QCOMPARE(dialog->argumentBoxes().size(), 1);
        fieldOf<ComboBoxField>(dialog, QStringLiteral("ILC Chain"))->setValue(QStringLiteral("cfm"));
        drainDeletes();
        QVERIFY(dialog->argumentBoxes().isEmpty()); // refused with status 7
    }

    void ilcKeypadTicksArguments()
    {
        auto *dialog = open<IlcTestDialog>();
        QVERIFY(dialog);
        QVERIFY(fieldOf<ComboBoxField>(dialog, QStringLiteral("ILC Chain"))->setFocus());
        // The first Down moves from the chain row onto A, the second onto B. Return ticks the box
        // in focus, so ticking B and then going Up to A gives the order B, A.
        QVERIFY(dialog->keyPress(Qt::Key_Down, 1));
        QVERIFY(dialog->keyPress(Qt::Key_Down, 1));
        QVERIFY(dialog->keyPress(Qt::Key_Return, 1)); // B
        QVERIFY(dialog->keyPress(Qt::Key_Up, 1));
        QVERIFY(dialog->keyPress(Qt::Key_Return, 1)); // A
        QCOMPARE(dialog->selectedArguments(), (QStringList{"B", "A"}));
        // Past the last box the next row takes the focus.
        QVERIFY(dialog->keyPress(Qt::Key_Down, 1));
        QVERIFY(dialog->keyPress(Qt::Key_Down, 1));
        QCOMPARE(dialog->currentField(), dialog->field(QStringLiteral("Framerate monitor")));
    }

    void ilcFrameRateMonitor_data()
    {
        QTest::addColumn<QString>("choice"); // empty: none chosen
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("stored"); // "<unset>": variable removed
        // The three outcomes for the boot variable: a component is stored by its name, "(NONE)"
        // after a component sends a second message and is stored as that very text, and an
        // untouched list sends nothing and removes the variable.
        QTest::newRow("component") << "persist" << QStringList{"persist"} << "persist";
        QTest::newRow("(NONE) after one") << "(NONE)" << QStringList{"persist", ""} << "(NONE)";
        QTest::newRow("nothing chosen") << "" << QStringList{} << "<unset>";
    }
    void ilcFrameRateMonitor()
    {
        QFETCH(QString, choice);
        QFETCH(QStringList, sent);
        // An old value is put in first, so that "<unset>" proves a removal and not just a variable
        // that was never there.
        m_boot->set(QStringLiteral("ilc_fs_mon"), QStringLiteral("old"));
        const qsizetype before = chains().frameRateMonitors().size();
        auto *dialog = open<IlcTestDialog>();
        QVERIFY(dialog);
        auto *monitor = fieldOf<ComboBoxField>(dialog, QStringLiteral("Framerate monitor"));
        QVERIFY(monitor);
        QCOMPARE(monitor->comboBox()->itemText(0), QStringLiteral("(NONE)"));
        // "(NONE)" plus the three components that init sets up: scanconv, persist and speckle.
        QCOMPARE(monitor->comboBox()->count(), 4);
        // "(NONE)" is the list's first entry. Picking a component before it makes the choice of
        // "(NONE)" a change that has to be sent.
        if (choice == "(NONE)")
            monitor->setValue(QStringLiteral("persist"));
        if (!choice.isEmpty())
            monitor->setValue(choice);
        // The monitor choice is sent to the control manager either way; this tick makes Apply
        // touch the boot variable as well.
        fieldOf<CheckboxField>(dialog, QStringLiteral("store in u-boot"))->checkBox()->setChecked(true);
        click(dialog, QStringLiteral("Apply"));
        m_unit.sync();
        QCOMPARE(chains().frameRateMonitors().mid(before), sent);
        QTEST(m_boot->value(QStringLiteral("ilc_fs_mon")).value_or(QStringLiteral("<unset>")), "stored");
        // The detached reboot, recorded before the next test reads its calls.
        QTRY_COMPARE(calls(kShutdown), (QList<QStringList>{{"-r", "now"}}));
    }

    void ilcResetUnsetsBothAndStaysOpen()
    {
        // Both variables get a value first, so that Reset has something to remove.
        m_boot->set(QStringLiteral("ilc_chain"), QStringLiteral("cfm;X"));
        m_boot->set(QStringLiteral("ilc_fs_mon"), QStringLiteral("persist"));
        auto *dialog = open<IlcTestDialog>();
        QVERIFY(dialog);
        click(dialog, QStringLiteral("Reset"));
        QVERIFY(!m_boot->value(QStringLiteral("ilc_chain")));
        QVERIFY(!m_boot->value(QStringLiteral("ilc_fs_mon")));
        // The very same dialog object must still be installed. Unlike Apply, Reset neither closes
        // it nor reboots.
        QCOMPARE(bar()->Find<IlcTestDialog>(), dialog);
        QVERIFY(calls(kShutdown).isEmpty());
        click(dialog, QStringLiteral("Cancel"));
        QVERIFY(!bar()->Find<IlcTestDialog>());
    }

    void ilcRefusedListsLeaveTheirRowsOut()
    {
        // A status other than 0 means that the list was refused. The dialog must still open, with
        // its three button rows and without the rows that need a list.
        chains().setStatus(T::CTL_MSG_GET_ILC_CHAINS, 5);
        chains().setStatus(T::CTL_MSG_GET_ILC_COMPONENTS, 5);
        auto *dialog = open<IlcTestDialog>();
        QVERIFY(dialog);
        QVERIFY(!dialog->field(QStringLiteral("ILC Chain")));
        QVERIFY(!dialog->field(QStringLiteral("Framerate monitor")));
        QCOMPARE(dialog->fieldCount(), 3); // Reset, Apply, Cancel
    }

    // ---- Testing dialog ----

    void testPatients()
    {
        // With two species to choose from, the generated patients alternate between them, which
        // the expected rows below check.
        QVERIFY(m_unit.pushChange(S::SPECIES_OPTIONS, "Bovine,Ovine"));
        // Starts from an empty database, so the counts further down are exact. The one real
        // patient added next must survive the removal of the fake ones.
        PatientDatabase::Recreate();
        { PatientInsert real(QStringLiteral("Bella"), QStringLiteral("Smith"), QStringLiteral("7"),
              QStringLiteral("Bovine"), QStringLiteral("03/04/2020"), QString(), QStringLiteral("F"),
              QStringLiteral("N"), QStringLiteral("500")); QVERIFY(!real.hasError()); }
        auto *dialog = open<TestingDialog>();
        QVERIFY(dialog);
        click(dialog, QStringLiteral("Add 100 fake patients"));
        QCOMPARE(messageTexts(kError), QStringList{"Added 100 Patients"});

        struct Expected {
            const char *name;
            const char *owner;
            const char *species;
            QString birth;
            const char *gender;
            const char *neutered;
            const char *weight;
        };
        // Patient i belongs to owner i / 2, is born 10 * i days after 01/01/1985 and weighs 15 +
        // 0.2 * i. For 99 that is owner 49, 990 days and 34.8. Gender does not follow odd and
        // even: 1 is M but 99 is F.
        const Expected expected[] = {
            {"fake 0", "owner 0", "Bovine", "01/01/1985", "F", "N", "15"},
            {"fake 1", "owner 0", "Ovine", "01/11/1985", "M", "Y", "15.2"},
            {"fake 99", "owner 49", "Ovine", QDate(1985, 1, 1).addDays(990).toString("MM/dd/yyyy"),
                "F", "Y", "34.8"},
        };
        for (const Expected &patient : expected) {
            PatientQuery query(false, QString::fromLatin1(patient.name), QString(), QString(), QString(), QString(),
                QString());
            QVERIFY2(query.next(), patient.name);
            const PatientQuery::Result row = query.result();
            QCOMPARE(row.owner, QString::fromLatin1(patient.owner));
            QCOMPARE(row.species, QString::fromLatin1(patient.species));
            QCOMPARE(row.birthdate, patient.birth);
            QCOMPARE(row.gender, QString::fromLatin1(patient.gender));
            QCOMPARE(row.neutered, QString::fromLatin1(patient.neutered));
            // Compared as numbers, so the way the weight is written as text does not matter.
            QCOMPARE(row.weight.toDouble(), QString::fromLatin1(patient.weight).toDouble());
        }
        picture(QStringLiteral("testing"));
        // The reports share one title, so the old one is removed before the next click;
        // messageTexts would otherwise find both.
        bar()->DeleteHandlers<MessageDialog>();
        drainDeletes();

        // Again in the same run: "fake 0" clashes, the rest get a new prefix.
        click(dialog, QStringLiteral("Add 100 fake patients"));
        // The clash at number 0 costs that one patient. Numbering goes on at 1 under the new
        // prefix, from "fake 1 1" to "fake 1 99".
        QCOMPARE(messageTexts(kError), QStringList{"Added 99 Patients"});
        const QStringList names = patientNames();
        QVERIFY(names.contains(QStringLiteral("fake 1 1")));
        QVERIFY(names.contains(QStringLiteral("fake 1 99")));
        QVERIFY(!names.contains(QStringLiteral("fake 1 0")));
        // The real patient, 100 from the first run and 99 from the second.
        QCOMPARE(names.size(), 200);
        bar()->DeleteHandlers<MessageDialog>();
        drainDeletes();

        click(dialog, QStringLiteral("Remove all fake patients"));
        // 100 + 99 fake patients of both prefixes go, and the real one stays.
        QCOMPARE(messageTexts(kError), QStringList{"Deleted 199 Patients"});
        QCOMPARE(patientNames(), QStringList{"Bella"});
        bar()->DeleteHandlers<MessageDialog>();
        drainDeletes();

        click(dialog, QStringLiteral("Delete Patient Database"));
        QCOMPARE(messageTexts(kError), QStringList{"Recreated Patient Database"});
        QVERIFY(patientNames().isEmpty());
    }

    void updateWithoutStickSaysSoForEachPart()
    {
        auto *dialog = open<TestingDialog>();
        QVERIFY(dialog);
        dialog->ButtonClicked(slotOf(dialog, QStringLiteral("Update")));
        drainDeletes();
        // The soft key updates three parts one after the other. Each reports the missing drive for
        // itself, as the first refusal does not stop the rest.
        QCOMPARE(messageTexts(kError), QStringList(3, QStringLiteral("No USB drive detected")));
        // The Lua preparation script runs even though there is no stick to copy from.
        QCOMPARE(calls(kLuaPrepare).size(), 1);
    }

    void updateBinCopiesVisibleFilesWithoutAShell()
    {
        QVERIFY(plugStick());
        QVERIFY(sim::ServiceStick::write(root(), kStickFolder, true, false));
        QVERIFY(QDir().mkpath(host(QStringLiteral("/usr/local/veltrin/bin"))));
        // An older README stands in the target folder before the update begins.
        QVERIFY(writeDeviceFile(QStringLiteral("/usr/local/veltrin/bin/README"), "old readme"));
        auto *dialog = open<TestingDialog>();
        QVERIFY(dialog);
        click(dialog, QStringLiteral("Update bin from USB"));
        QCOMPARE(messageTexts(QStringLiteral("Update Successful")),
            QStringList{"Copied files from /media/sda1/bin to /usr/local/veltrin/bin, please reboot"});
        for (const QString &file : sim::ServiceStick::binFiles()) {
            const QString installed = host(QStringLiteral("/usr/local/veltrin/bin/") + file);
            // The dot file on the stick must not be copied; the other files must arrive byte for
            // byte.
            if (file == sim::ServiceStick::hiddenBinFile())
                QVERIFY2(!QFile::exists(installed), qPrintable(file));
            else
                QCOMPARE(readDeviceFile(QStringLiteral("/usr/local/veltrin/bin/") + file),
                    readDeviceFile(kStickFolder + QStringLiteral("/bin/") + file));
        }
        for (const QString &file : sim::ServiceStick::executableBinFiles())
            QVERIFY(QFileInfo(host(QStringLiteral("/usr/local/veltrin/bin/") + file)).isExecutable());
        QVERIFY(!QFileInfo(host(QStringLiteral("/usr/local/veltrin/bin/README"))).isExecutable());
        // One sync after copying has the files written out before the message asks for a reboot.
        QCOMPARE(calls(kSync).size(), 1);
        // Each recorded call starts with the tool's path, so a path ending in "/sh" would betray a
        // copy made through a shell.
        for (const QStringList &call : sim::StubTool::sequence(root()))
            QVERIFY2(!call.value(0).endsWith(QLatin1String("/sh")), qPrintable(call.join(' ')));
    }

    void updateFolderRefusals_data()
    {
        QTest::addColumn<bool>("emptyBin");
        QTest::addColumn<QString>("message");
        QTest::newRow("no bin folder") << false << "No bin subdir on USB";
        QTest::newRow("empty bin folder") << true
                                          << "ERROR! Failed to copy files from /media/sda1/bin to /usr/local/veltrin/bin";
    }
    void updateFolderRefusals()
    {
        QFETCH(bool, emptyBin);
        QVERIFY(plugStick());
        // "Empty" means without visible files: the hidden file is not copied, so a folder holding
        // nothing else counts as a failed copy, while a missing folder gets a message of its own.
        if (emptyBin) {
            QVERIFY(QDir().mkpath(host(kStickFolder + QStringLiteral("/bin"))));
            QVERIFY(writeDeviceFile(kStickFolder + QStringLiteral("/bin/.hidden"), "only hidden"));
        }
        auto *dialog = open<TestingDialog>();
        QVERIFY(dialog);
        click(dialog, QStringLiteral("Update bin from USB"));
        QTEST(messageTexts(kError).value(0), "message");
        // Nothing was copied, so there is nothing to write out.
        QVERIFY(calls(kSync).isEmpty());
    }

    void updateLuaAndFpga()
    {
        QVERIFY(plugStick());
        const QByteArray bitstream(64 * 1024, 'F');
        QVERIFY(sim::ServiceStick::write(root(), kStickFolder, false, true, bitstream));
        QVERIFY(writeDeviceFile(QStringLiteral("/usr/local/veltrin/fpga.bit"), "old"));
        auto *dialog = open<TestingDialog>();
        QVERIFY(dialog);
        click(dialog, QStringLiteral("Update lua from USB"));
        // The script prepares the Lua folder and must run exactly once for this button.
        QCOMPARE(calls(kLuaPrepare).size(), 1);
        // The full listing, subfolder included: the copy goes down into "tests", and init has
        // removed what earlier tests left.
        QCOMPARE(filesBelow(QStringLiteral("/usr/local/veltrin/lua")), (QStringList{"main.lua", "tests/probe.lua"}));
        QCOMPARE(messageTexts(QStringLiteral("Update Successful")),
            QStringList{"Copied files from /media/sda1/lua to /usr/local/veltrin/lua, please reboot"});
        // Both updates report under "Update Successful", so the first message goes before the
        // second one is read.
        bar()->DeleteHandlers<MessageDialog>();
        drainDeletes();
        click(dialog, QStringLiteral("Update FPGA from USB"));
        QCOMPARE(readDeviceFile(QStringLiteral("/usr/local/veltrin/fpga.bit")), bitstream);
        QCOMPARE(messageTexts(QStringLiteral("Update Successful")),
            QStringList{"Copied files from /media/sda1/fpga.bit to /usr/local/veltrin/fpga.bit, please reboot"});
    }

    // The exit code of the start script alone decides between the two messages.
    void startSsh_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("started") << 0 << "Success!" << "SSH Started";
        QTest::newRow("refused") << 1 << "ERROR!" << "SSH *not* started";
    }
    void startSsh()
    {
        QFETCH(int, exitCode);
        QFETCH(QString, title);
        // Replaces the stub from init by one that ends with this row's exit code.
        QVERIFY(sim::StubTool::install(root(), kDropbear, {}, exitCode));
        auto *dialog = open<TestingDialog>();
        QVERIFY(dialog);
        dialog->ButtonClicked(slotOf(dialog, QStringLiteral("SSH on")));
        drainDeletes();
        // Exactly one call with the argument "start", whatever its outcome: a refusal is reported,
        // not tried again.
        QCOMPARE(calls(kDropbear), QList<QStringList>{{"start"}});
        QTEST(messageTexts(title).value(0), "message");
    }

    // The other tests open the image-chain dialog directly; this one checks the way to it through
    // the Testing dialog's button.
    void ilcTestOpensFromTesting()
    {
        auto *dialog = open<TestingDialog>();
        QVERIFY(dialog);
        click(dialog, QStringLiteral("ILC Test"));
        QVERIFY(bar()->Find<IlcTestDialog>());
    }
};

// The tests build widgets and take pictures of the screen, so they need a full application object,
// not just an event loop.
QTEST_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
