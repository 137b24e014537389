// The test-mode panel and its error box, the script dialog and the debug
// dialog, in this process on the offscreen platform against the
// control-manager stand-in. Pictures go to screens/.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "RecordingMenu.h"

#include "ButtonBar.h"
#include "ButtonField.h"
#include "ClickableSlider.h"
#include "Ctl_MsgLayouts.h"
#include "Ctl_MsgTypes.h"
#include "DebugDialog.h"
#include "DeviceRoot.h"
#include "DialogBackKey.h"
#include "FileSystemField.h"
#include "LeftRightComboBox.h"
#include "LuaDialog.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "PowerStatusDialog.h"
#include "Settings.h"
#include "TestModeDialog.h"
#include "TestModeFields.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "VideoPane.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using S = Cfg_Settings;
using T = Ctl_MsgTypes;
namespace A = Ctl_Args;

namespace {

// Maps the device path through DeviceRoot first, so callers pass paths as the unit knows them. The
// result of mkpath is not looked at: if the folder could not be made, open() fails and the
// function returns false. A short write also gives false, and an existing file is replaced.
bool writeDeviceFile(const QString &devicePath, const QByteArray &bytes)
{
    const QString path = DeviceRoot::path(devicePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Many expected values below come from this text, so change them together. ID is the number sent
// before the comma, as in "1,3" for Voltage. The Combobox line stands outside both TAB brackets
// and so belongs to neither tab.
const QByteArray kPanelMenu = "TAB=[NAME=\"Transmit\",\n"
                              "Slider={Name=Voltage,ID=1,unit=V,min=0,max=10,step=1,scale=0.5,decPlaces=1,def=4},\n"
                              "Slider={Name=Delay,ID=7,unit=us,min=0,max=10,step=1,scale=0.1,decPlaces=-1,def=1},\n"
                              "Slider={Name=Filter,ID=3,opt={Low,Mid,High},def=0}]\n"
                              "TAB=[NAME=Receive,\n"
                              "Enum={Name=Pulse,ID=2,opt={Single,Double,Coded},def=0},\n"
                              "Check={Name=Channels,ID=4,opt={A,B,C}},\n"
                              "Enum={Name=Bypass,ID=6,def=on}]\n"
                              "Combobox={Name=Window,ID=5,opt={Hann,Hamming,Blackman},def=Hamming}\n";

// The first field with this label decides. The result is null when no label matches and also when
// the field is not of the requested type, so a QVERIFY on it checks both the name and the kind of
// control.
template <class Field>
Field *fieldNamed(TestModeDialog *panel, const QString &label)
{
    for (DialogField *field : panel->testFields()) {
        if (field->label() == label)
            return qobject_cast<Field *>(field);
    }
    return nullptr;
}

QString path(const A::Path &request)
{
    return QString::fromUtf8(request.path);
}

} // namespace

class TestTestMode : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    // Set once in initTestCase(), made active again before each test, and the source of the
    // pictures.
    QWidget *m_screen = nullptr;

    // The values written to the APAR setting since the last clearReceived(), oldest first. It
    // syncs before reading, so a test can call it straight after changing a control.
    QStringList apar()
    {
        m_unit.sync();
        QStringList values;
        for (const QByteArray &v : m_unit.writtenValues(S::FPGA_TEST_APAR))
            values << QString::fromUtf8(v);
        return values;
    }

    // Like apar(), for settings that hold numbers. toInt() turns text that is not a number into 0,
    // so an expected 0 does not tell the two apart.
    QList<int> intWrites(int id)
    {
        m_unit.sync();
        QList<int> values;
        for (const QByteArray &v : m_unit.writtenValues(id))
            values << v.toInt();
        return values;
    }

    // A panel from a file reply with the fixture menu, installed.
    TestModeDialog *openPanel()
    {
        if (!writeDeviceFile(QStringLiteral("/tmp/panel.cfg"), kPanelMenu))
            return nullptr;
        // create() can also return an error box or null. The cast turns both into null, so a test
        // that verifies the pointer knows that the definition was accepted.
        auto *panel = qobject_cast<TestModeDialog *>(
            TestModeDialog::create(QStringLiteral("file=/tmp/panel.cfg"), QStringLiteral("Pulse Panel")));
        if (panel)
            panel->Install(-1, true);
        return panel;
    }

    // Into the list's "Lua Tests" folder.
    bool enterTests(LuaDialog *lua)
    {
        lua->fileList()->setRootDir(
            QStringLiteral("/usr/local/veltrin"), QStringLiteral("/usr/local/veltrin/lua/Lua Tests"), QString());
        // Row numbers stand for test numbers only in this folder, so the callers verify this
        // result before they choose a row.
        return lua->fileList()->currentDir() == QStringLiteral("/usr/local/veltrin/lua/Lua Tests");
    }

    // The numbers of the tests requested since the last clearReceived(), in order. Other messages
    // are skipped before decoding, because the LuaTest layout fits only this message type.
    QList<int> testsRun()
    {
        m_unit.sync();
        QList<int> tests;
        for (const Ctl_Msg &msg : m_unit.controlManager().received())
            if (msg.type == T::CTL_MSG_RUN_LUA_TEST)
                tests << A::decode<A::LuaTest>(msg).test;
        return tests;
    }

    // Returns how many messages of this kind arrived since the last clearReceived(), not a kind:
    // each comparison adds 0 or 1.
    int lastKind(int kind)
    {
        m_unit.sync();
        int count = 0;
        for (int k : m_unit.controlManager().receivedKinds())
            count += k == kind;
        return count;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_screen = showScreen();
        // These two scripts and the folder below are the rows of scriptFilesRun(). They are made
        // once and stay for the whole run.
        QVERIFY(writeDeviceFile(QStringLiteral("/usr/local/veltrin/lua/probe.lua"), "print(1)"));
        QVERIFY(writeDeviceFile(QStringLiteral("/usr/local/veltrin/lua/CAPS.LUA"), "print(2)"));
        QVERIFY(QDir().mkpath(DeviceRoot::path(QStringLiteral("/usr/local/veltrin/lua/sub"))));
    }

    void init()
    {
        QVERIFY(showActive(m_screen));
        // A different value first, so that each test's writes are all sent.
        QVERIFY(m_unit.pushChange(S::FPGA_TEST_APAR, "none"));
        // The low 8 bits of 0 match no slider index, as indexes start at 1, so inline sliders
        // start from the position in their definition.
        QVERIFY(m_unit.pushChange(S::FPGA_TEST_FPAR, "0"));
        QVERIFY(m_unit.pushChange(S::FPGA_TEST_PPAR, "0"));
        // Test mode starts as on, so that leaving it, which writes 0, is a real change and gets
        // sent. The Stop and error box tests depend on this.
        QVERIFY(m_unit.pushChange(S::FPGA_TEST_MODE, "1"));
        // Must come last, so that the values pushed above do not count among a test's own
        // messages.
        m_unit.clearReceived();
    }

    void cleanup()
    {
        // Closes whatever the test left open. Pending events run before the deferred deletes, so
        // that a deletion requested by one of those events is also carried out before the next
        // test.
        bar()->DeleteAllMenuHandlers();
        drainEvents();
        drainDeletes();
    }

    // The initial values are the definition's; nothing reaches the FPGA
    // before the user changes something.
    void filePanelBuildsSilently()
    {
        TestModeDialog *panel = openPanel();
        QVERIFY(panel);
        QVERIFY(panel->isValid());
        QCOMPARE(apar(), QStringList());
        QVERIFY(panel->tabWidget());
        // The two TAB entries make the two pages. Window is in neither of them, which is why a
        // top-level area must exist as well.
        QCOMPARE(panel->tabWidget()->count(), 2);
        QCOMPARE(panel->tabWidget()->tabText(0), QStringLiteral("Transmit"));
        QCOMPARE(panel->tabWidget()->tabText(1), QStringLiteral("Receive"));
        QVERIFY(panel->topLevelArea());
        QCOMPARE(panel->title(), QStringLiteral("Pulse Panel"));

        auto *voltage = fieldNamed<AdvancedTestSliderField>(panel, QStringLiteral("Voltage"));
        QVERIFY(voltage);
        // def is a slider position, not the displayed value: position 4 times scale 0.5 is 2,
        // shown with one decimal as "2.0V".
        QCOMPARE(voltage->sliderPosition(), 4);
        QCOMPARE(voltage->valueLabel()->text(), QStringLiteral("2.0V"));
        auto *window = fieldNamed<TestComboBoxField>(panel, QStringLiteral("Window"));
        QVERIFY(window);
        QCOMPARE(window->comboBox()->currentText(), QStringLiteral("Hamming"));
        auto *bypass = fieldNamed<TestEnumField>(panel, QStringLiteral("Bypass"));
        QVERIFY(bypass);
        // The definition gives no options and writes "on" in lower case; the field reports it as
        // "On".
        QCOMPARE(bypass->value(), QStringLiteral("On"));
    }

    // Shown values and what each change sends.
    void sliderSends_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("sent");
        // The label shows position times scale, but the raw position is sent after the ID: Voltage
        // at 3 shows 3 × 0.5 = "1.5V" and sends "1,3".
        QTest::newRow("scale 0.5, one decimal") << "Voltage" << 3 << "1.5V" << "1,3";
        // decPlaces=-1 selects the general format, so 3 × 0.1 appears as "0.3" without trailing
        // zeros.
        QTest::newRow("general format") << "Delay" << 3 << "0.3us" << "7,3";
        // An option slider shows the option's name but sends its zero-based position: High is the
        // third option, hence "3,2".
        QTest::newRow("option slider") << "Filter" << 2 << "High" << "3,2";
    }
    void sliderSends()
    {
        QFETCH(QString, label);
        QFETCH(int, position);
        QFETCH(QString, shown);
        QFETCH(QString, sent);
        TestModeDialog *panel = openPanel();
        QVERIFY(panel);
        auto *field = fieldNamed<AdvancedTestSliderField>(panel, label);
        QVERIFY(field);
        // Each row's position differs from the default in the definition (4, 1 and 0), otherwise
        // the slider would not change and nothing would be sent.
        field->slider()->setSliderPosition(position);
        QCOMPARE(field->valueLabel()->text(), shown);
        QCOMPARE(apar(), QStringList{sent});
    }

    void choicesSend()
    {
        TestModeDialog *panel = openPanel();
        QVERIFY(panel);
        auto *pulse = fieldNamed<TestEnumField>(panel, QStringLiteral("Pulse"));
        QVERIFY(pulse && pulse->buttonGroup());
        // Unlike the option slider, an enum field sends the option's text, so button 2 gives
        // "2,Coded". setChecked() emits toggled() but not clicked(), so the field has to react to
        // the change of state.
        pulse->buttonGroup()->button(2)->setChecked(true);
        QCOMPARE(apar(), QStringList{"2,Coded"});

        // Check buttons are independent: clearing sends nothing, checking
        // again repeats the last value, which the facade drops.
        m_unit.clearReceived();
        auto *channels = fieldNamed<TestEnumField>(panel, QStringLiteral("Channels"));
        QVERIFY(channels && channels->buttonGroup());
        QVERIFY(!channels->buttonGroup()->exclusive());
        channels->buttonGroup()->button(1)->setChecked(true);
        channels->buttonGroup()->button(2)->setChecked(true);
        QVERIFY(channels->buttonGroup()->button(1)->isChecked());
        channels->buttonGroup()->button(2)->setChecked(false);
        channels->buttonGroup()->button(2)->setChecked(true);
        QCOMPARE(apar(), (QStringList{"4,B", "4,C"}));

        m_unit.clearReceived();
        auto *window = fieldNamed<TestComboBoxField>(panel, QStringLiteral("Window"));
        // Index 2 is Blackman. The default, Hamming, is index 1, so this is a change.
        window->comboBox()->setCurrentIndex(2);
        auto *bypass = fieldNamed<TestEnumField>(panel, QStringLiteral("Bypass"));
        bypass->setValue(QStringLiteral("Off"));
        QCOMPARE(apar(), (QStringList{"5,Blackman", "6,Off"}));
    }

    // Inline sliders write position × 256 + index; their construction counts
    // as a change.
    void inlineSlidersWritePositionAndIndex()
    {
        // The doubled backslash is a single one in the reply and separates the sliders. The third
        // item picks the setting: true writes FPAR, false writes PPAR. The last number is the
        // start position. Indexes count from 1 in the order of the reply, so TX is 1 and RX is 2.
        auto *panel = qobject_cast<TestModeDialog *>(TestModeDialog::create(
            QStringLiteral("TX,dB,true,0,31,1,10\\RX,dB,false,-5,5,1,3"), QStringLiteral("Gain Sliders")));
        QVERIFY(panel);
        panel->Install(-1, true);
        // value(0) gives 0 when nothing was written, so a missing write fails the comparison
        // instead of reading past the end of the list. TX starts at 10, which makes 10 × 256 + 1 =
        // 2561.
        QCOMPARE(intWrites(S::FPGA_TEST_FPAR).value(0), 10 * 256 + 1);
        QCOMPARE(intWrites(S::FPGA_TEST_PPAR).value(0), 3 * 256 + 2);

        auto *rx = fieldNamed<TestSliderField>(panel, QStringLiteral("RX"));
        QVERIFY(rx);
        QCOMPARE(rx->valueLabel()->text(), QStringLiteral("3dB"));
        m_unit.clearReceived();
        rx->slider()->setSliderPosition(-1);
        // Negative positions use the same formula: -1 × 256 + 2 = -254.
        QCOMPARE(intWrites(S::FPGA_TEST_PPAR), QList<int>{-254});
        QCOMPARE(rx->toTestValue(3), 770);
        QCOMPARE(TestSliderField::fromTestValue(770), 3);
        // Going back drops the fraction: -254 / 256 becomes 0, so position -1 reads back as 0,
        // while 770 gives 3 again.
        QCOMPARE(TestSliderField::fromTestValue(-254), 0);

        // A value the control manager pushes is not applied to any slider.
        QVERIFY(m_unit.pushChange(S::FPGA_TEST_PPAR, "1282"));
        // 1282 is 5 × 256 + 2 and so carries RX's own index. The slider stays at -1 because pushed
        // changes are not followed, not because the index is wrong.
        QCOMPARE(rx->sliderPosition(), -1);
    }

    // Loading reads the shared setting back, but only a value this slider
    // wrote (its index in the low 8 bits).
    void inlineSliderLoadsOnlyItsOwnValue()
    {
        // 770 is 3 × 256 + 2, so its low 8 bits differ from A's index 1. Both sliders below use
        // this one setting.
        QVERIFY(m_unit.pushChange(S::FPGA_TEST_FPAR, "770"));
        auto *panel = qobject_cast<TestModeDialog *>(TestModeDialog::create(
            QStringLiteral("A,,true,0,9,1,1\\B,,true,0,9,1,5"), QStringLiteral("t")));
        QVERIFY(panel);
        auto *a = fieldNamed<TestSliderField>(panel, QStringLiteral("A"));
        auto *b = fieldNamed<TestSliderField>(panel, QStringLiteral("B"));
        QVERIFY(a && b);
        QCOMPARE(a->sliderPosition(), 1);
        // B ends at the start position from its own definition, not at the 3 held in 770.
        QCOMPARE(b->sliderPosition(), 5);
        // This panel was never installed, so the test deletes it itself instead of leaving it to
        // cleanup().
        delete panel;
    }

    void stopLeavesTestMode()
    {
        // The QPointer becomes null when the panel is deleted, which is how the test sees that
        // Stop closed it.
        QPointer<TestModeDialog> panel = openPanel();
        QVERIFY(panel);
        // Field 0 holds the panel's own buttons. They are taken by position, so the text is
        // checked before the click.
        QPushButton *stop = qobject_cast<ButtonField *>(panel->field(0))->buttons().at(1);
        QCOMPARE(stop->text(), QStringLiteral("Stop"));
        stop->click();
        drainEvents();
        drainDeletes();
        QVERIFY(!panel);
        QCOMPARE(intWrites(S::FPGA_TEST_MODE), QList<int>{0});
    }

    void collapseKeepsRightEdge()
    {
        TestModeDialog *panel = openPanel();
        QVERIFY(panel);
        // Lets the layout settle first, since the full height read below is what the window must
        // return to.
        drainEvents();
        drainDeletes();
        MyDialog *window = panel->dialogWindow();
        VideoPane *pane = VideoPane::Instance();
        // This is the x just past the pane's last pixel, while QRect::right() is the last pixel
        // itself, hence the + 1 in the comparisons. A pane from 0 with width 800 gives 800, and a
        // frame that touches it has right() 799.
        const int right = pane->mapToGlobal(QPoint(pane->width(), 0)).x();
        QTRY_COMPARE(window->frameGeometry().right() + 1, right);
        const int fullHeight = window->height();
        QPushButton *button = panel->collapseButton();
        button->click();
        QCOMPARE(button->text(), QStringLiteral("Expand"));
        QVERIFY(panel->testArea()->isHidden());
        // The window is resized from the event loop after the click, so the height is polled, not
        // read once.
        QTRY_VERIFY(window->height() < fullHeight);
        // The window may shrink in more than one step; the picture is of
        // where it settles.
        QTRY_COMPARE(window->height(), window->sizeHint().height());
        QTRY_COMPARE(window->frameGeometry().right() + 1, right);
        QVERIFY(savePicture(screenPicture(m_screen), QStringLiteral(SCREENS_DIR), QStringLiteral("testmode-collapsed")));
        button->click();
        QCOMPARE(button->text(), QStringLiteral("Collapse"));
        QVERIFY(!panel->testArea()->isHidden());
        // Back to its height exactly: the pressed button, which keeps the
        // focus, is no larger for it.
        QTRY_COMPARE(window->height(), fullHeight);
        QTRY_COMPARE(window->frameGeometry().right() + 1, right);
        for (int tab = 0; tab < 2; ++tab) {
            panel->tabWidget()->setCurrentIndex(tab);
            QVERIFY(savePicture(screenPicture(m_screen), QStringLiteral(SCREENS_DIR),
                QStringLiteral("testmode-tab%1").arg(tab + 1)));
        }
    }

    // The panel's soft keys are the menu's below; it stays open over them,
    // even in the slot of its own Back key.
    void softKeysActBelow()
    {
        // One name for each soft key slot, so that the menu below has a key wherever the panel's
        // Back key could sit.
        QStringList names;
        for (int slot = 0; slot < Veltrin::SoftKeyCount(); ++slot)
            names << QStringLiteral("K%1").arg(slot);
        auto *menu = new RecordingMenu(names);
        QVERIFY(menu->Install(-1, false));
        QPointer<TestModeDialog> panel = openPanel();
        QVERIFY(panel);
        // F1 is slot 0, so this presses slot 1.
        pressKey(Qt::Key_F1 + 1);
        drainEvents();
        drainDeletes();
        QCOMPARE(menu->clicks, QList<int>{1});
        // Uses the last slot if the panel has no Back key. The press must reach the menu in both
        // cases.
        const int back = panel->backKey() ? panel->backKey()->getIndex() : menu->count() - 1;
        pressKey(Qt::Key_F1 + back);
        drainEvents();
        drainDeletes();
        QVERIFY(panel);
        // Still being a child of the menu shows that the panel was not closed or moved. The cast
        // gives QCOMPARE the same pointer type on both sides.
        QCOMPARE(bar()->Parent(panel), static_cast<MenuButtonHandler *>(menu));
        QCOMPARE(menu->clicks.size(), 2);
        QCOMPARE(menu->clicks.at(1), back);
    }

    void errorBoxes_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("text");
        // The text after "ERROR=" is shown as it is. The other rows show a fixed message with the
        // whole reply in brackets, so that the bad definition can be read.
        QTest::newRow("error reply") << "ERROR=Probe not responding" << "Probe not responding";
        // "maybe" stands where only true or false is accepted.
        QTest::newRow("invalid inline") << "A,,maybe,0,1,1,0"
                                        << "Invalid menu definition received from test modeGain:\n\n[A,,maybe,0,1,1,0]";
        QTest::newRow("file path with =") << "file=/tmp/a=b"
                                          << "Invalid menu definition received from test modeGain:\n\n[file=/tmp/a=b]";
        QTest::newRow("missing file") << "file=/tmp/none.cfg"
                                      << "Invalid menu definition received from test modeGain:\n\n[file=/tmp/none.cfg]";
    }
    void errorBoxes()
    {
        QFETCH(QString, reply);
        QFETCH(QString, text);
        // Clears the sound left by an earlier row, so that the AUDIO_ERROR found below comes from
        // this box.
        VeltrinApplication::clearAudio(AUDIO_INVALID);
        SmartDialog *box = TestModeDialog::create(reply, QStringLiteral("Gain"));
        auto *error = qobject_cast<TestModeError *>(box);
        QVERIFY(error);
        QVERIFY(error->Install(-1, true));
        QCOMPARE(messageTexts(QStringLiteral("ERROR")), QStringList{text});
        QCOMPARE(VeltrinApplication::audio(), AUDIO_ERROR);
        // Only one row saves the picture, since all rows would write to the same file name.
        if (QTest::currentDataTag() == QByteArray("error reply"))
            QVERIFY(savePicture(screenPicture(m_screen), QStringLiteral(SCREENS_DIR), QStringLiteral("testmode-error")));
        // Answering the box must also end the test mode, which the write of 0 checks below.
        error->handleResponse(0);
        drainEvents();
        drainDeletes();
        QCOMPARE(intWrites(S::FPGA_TEST_MODE), QList<int>{0});
    }

    void emptyReplyOpensNothing()
    {
        QCOMPARE(TestModeDialog::create(QString(), QStringLiteral("x")), nullptr);
    }

    // ---- The script dialog ----

    void scriptFilesRun_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("runs");
        QTest::newRow("script") << "probe.lua" << true;
        QTest::newRow("capital extension") << "CAPS.LUA" << true;
        QTest::newRow("other folder") << "sub" << false;
    }
    void scriptFilesRun()
    {
        QFETCH(QString, entry);
        QFETCH(bool, runs);
        QPointer<LuaDialog> lua = new LuaDialog;
        QVERIFY(lua->Install(-1, true));
        QCOMPARE(lua->getButtonName(0), QStringLiteral("Run"));
        // Slot 0 is Run, so Restart must be found in a later slot.
        QVERIFY(lua->getKeyByName(QStringLiteral("Restart"))->getIndex() > 0);
        lua->fileList()->setSelectedFile(QStringLiteral("/usr/local/veltrin/lua/") + entry);
        lua->run();
        drainEvents();
        drainDeletes();
        // The dialog closes exactly when a script was started; for a folder it stays open.
        QCOMPARE(lua.isNull(), runs);
        m_unit.sync();
        QList<QString> scripts;
        for (const Ctl_Msg &msg : m_unit.controlManager().received())
            if (msg.type == T::CTL_MSG_RUN_LUA_SCRIPT)
                scripts << path(A::decode<A::Path>(msg));
        // The message must carry the device path, not the host path under which the test wrote the
        // file. For the folder, no message may be sent.
        QCOMPARE(scripts, runs ? QStringList{QStringLiteral("/usr/local/veltrin/lua/") + entry} : QStringList());
    }

    // Test n is row n of the test list: test 3 answers with a definition
    // file, which opens the panel titled with the test's name.
    void scriptTestOpensThePanel()
    {
        QPointer<LuaDialog> lua = new LuaDialog;
        QVERIFY(lua->Install(-1, true));
        QVERIFY(savePicture(screenPicture(m_screen), QStringLiteral(SCREENS_DIR), QStringLiteral("lua-dialog")));
        QVERIFY(enterTests(lua));
        lua->fileList()->setCurrentRow(3);
        lua->run();
        drainEvents();
        drainDeletes();
        QVERIFY(!lua);
        // The panel opens as a result of the answer to the test request, so it can be looked up
        // only after the events have been drained.
        auto *panel = bar()->Find<TestModeDialog>();
        QVERIFY(panel);
        QCOMPARE(panel->title(), QStringLiteral("Pulse Panel"));
        QCOMPARE(testsRun(), QList<int>{3});
    }

    // Row 0 turns the test mode off: no panel, the dialog closes.
    void testZeroOpensNothing()
    {
        QPointer<LuaDialog> lua = new LuaDialog;
        QVERIFY(lua->Install(-1, true));
        QVERIFY(enterTests(lua));
        lua->fileList()->setCurrentRow(0);
        lua->run();
        drainEvents();
        drainDeletes();
        QVERIFY(!lua);
        QVERIFY(!bar()->AlreadyThere<TestModeDialog>());
        QVERIFY(!bar()->AlreadyThere<TestModeError>());
        // Row 0 is still sent as a request. Only its answer leaves nothing to open.
        QCOMPARE(testsRun(), QList<int>{0});
    }

    void restartKeepsScriptDialogOpen()
    {
        QPointer<LuaDialog> lua = new LuaDialog;
        QVERIFY(lua->Install(-1, true));
        // Restart is triggered twice, first by the soft key and then by the first button of field
        // 0, which accounts for the count of 2 below.
        lua->ButtonClicked(lua->getKeyByName(QStringLiteral("Restart"))->getIndex());
        qobject_cast<ButtonField *>(lua->field(0))->buttons().at(0)->click();
        drainEvents();
        drainDeletes();
        QVERIFY(lua);
        QCOMPARE(lastKind(T::CTL_MSG_RESTART_LUA), 2);
    }

    // ---- The debug dialog ----

    void debugDialogButtons()
    {
        auto *menu = new RecordingMenu(QStringList{"A", "B"}, true);
        QVERIFY(menu->Install(-1, false));
        QPointer<DebugDialog> debug = new DebugDialog;
        QVERIFY(debug->Install(menu, 0, true));
        QCOMPARE(debug->fieldCount(), 3);
        QVERIFY(savePicture(screenPicture(m_screen), QStringLiteral(SCREENS_DIR), QStringLiteral("debug-dialog")));

        // Test Modes: the script dialog takes its place.
        qobject_cast<ButtonField *>(debug->field(0))->buttons().at(0)->click();
        drainEvents();
        drainDeletes();
        QVERIFY(!debug);
        QVERIFY(bar()->AlreadyThere<LuaDialog>());
        // The script dialog must hang from the menu and not from the debug dialog, which is
        // already deleted here.
        QCOMPARE(bar()->Parent(bar()->Find<LuaDialog>()), static_cast<MenuButtonHandler *>(menu));
        // Leaves only the menu open, so that the next step starts as the first one did.
        bar()->Find<LuaDialog>()->close(true);
        drainEvents();
        drainDeletes();

        // Power Dialog: without its Back key, closed by "Close".
        debug = new DebugDialog;
        QVERIFY(debug->Install(menu, 0, true));
        qobject_cast<ButtonField *>(debug->field(1))->buttons().at(0)->click();
        drainEvents();
        drainDeletes();
        QVERIFY(!debug);
        QPointer<PowerStatusDialog> power = bar()->Find<PowerStatusDialog>();
        QVERIFY(power);
        QVERIFY(!power->backKey());
        // With no Back key of its own, the dialog leaves the menu's second key, "B", visible in
        // slot 1.
        QCOMPARE(power->getButtonName(1), QStringLiteral("B"));
        // Close is looked for in the last field, so the test does not depend on how many status
        // fields come before it.
        auto *close = qobject_cast<ButtonField *>(power->field(power->fieldCount() - 1));
        QVERIFY(close);
        QCOMPARE(close->buttons().at(0)->text(), QStringLiteral("Close"));
        close->buttons().at(0)->click();
        drainEvents();
        drainDeletes();
        QVERIFY(!power);

        // Restart Lua: sent, and the dialog is gone.
        m_unit.clearReceived();
        debug = new DebugDialog;
        QVERIFY(debug->Install(menu, 0, true));
        qobject_cast<ButtonField *>(debug->field(2))->buttons().at(0)->click();
        drainEvents();
        drainDeletes();
        QVERIFY(!debug);
        // The record was cleared just before this step, so exactly one restart may be counted.
        QCOMPARE(lastKind(T::CTL_MSG_RESTART_LUA), 1);
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include has to follow the
// class, because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestTestMode)
#include "tst_testmode.moc"
