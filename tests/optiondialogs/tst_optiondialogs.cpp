// The five option dialogs: their rows and what each row stores, the repro
// row that needs the workflow, the loop split tied to the loop length and
// the video format, the SD output format written into the system file with
// a restart after the user agreed (and what happens when either step
// fails), and the GUI style re-applied to the on-screen keyboard.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"

#include "AudioOptionsDialog.h"
#include "ButtonBar.h"
#include "ComboBoxField.h"
#include "DeviceRoot.h"
#include "EnumField.h"
#include "HelpPages.h"
#include "ImageVideoOptionsDialog.h"
#include "LeftRightComboBox.h"
#include "LineEditField.h"
#include "MeasureOptionsDialog.h"
#include "MessageDialog.h"
#include "MiscOptionsDialog.h"
#include "MyDialog.h"
#include "OemConfig.h"
#include "OnscreenKeyboard.h"
#include "ScreenFrame.h"
#include "Settings.h"
#include "SliderField.h"
#include "StdoutCapture.h"
#include "StubTool.h"
#include "Veltrin.h"
#include "VideoOptionsDialog.h"
#include "VideoOutputSim.h"
#include "mainwindow.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTest>

#include <functional>
#include <memory>

namespace {
using S = Cfg_Settings;

// A row as "Label: SETTING kind", the kind with its options where it has
// them: "choice(a|b)", "switch", "slider", "text", "list".
QString describe(DialogField *field)
{
    // Stays empty for a field of none of the four types below; such a row then ends after the
    // setting name and matches no expected text.
    QString kind;
    // Both switches and radio rows are an EnumField, so switchSlider() tells them apart. A switch
    // is described without its options.
    if (auto *choice = qobject_cast<EnumField *>(field))
        kind = choice->switchSlider() ? QStringLiteral("switch")
                                      : QStringLiteral("choice(%1)").arg(choice->options().join(QLatin1Char('|')));
    else if (qobject_cast<SliderField *>(field))
        kind = QStringLiteral("slider");
    else if (qobject_cast<LineEditField *>(field))
        kind = QStringLiteral("text");
    else if (qobject_cast<ComboBoxField *>(field))
        kind = QStringLiteral("list");
    // The three-argument arg() fills all places in one pass, so a percent sign in a label or
    // option is not taken for another place marker.
    return QStringLiteral("%1: %2 %3")
        .arg(field->label(), QString::fromLatin1(S::settingName(field->settingId())), kind);
}

QStringList rowsOf(const SmartDialog *dialog)
{
    QStringList rows;
    for (int i = 0; i < dialog->fieldCount(); ++i)
        rows << describe(dialog->field(i));
    return rows;
}

// Whether any option of a choice row can be chosen.
bool usable(EnumField *field)
{
    // Needs a field that has its button group. One enabled button is enough, so a false result
    // means the whole row is locked.
    for (QAbstractButton *button : field->buttonGroup()->buttons()) {
        if (button->isEnabled())
            return true;
    }
    return false;
}

using Factory = std::function<SmartDialog *()>;

// The display dialog with the end of the program recorded instead of done.
class RecordedVideoOptions : public VideoOptionsDialog
{
public:
    // A counter rather than a flag, so that a test can demand exactly one end, or none.
    int ends = 0;

protected:
    // The base method is not called, so the test program lives on after a successful restart and
    // can check what happened.
    void endProcess() override { ++ends; }
};

// Title and text are kept apart because messageTexts() looks boxes up by title and returns their
// texts.
const QString kQuestionTitle = QStringLiteral("Change SD output format?");
const QString kQuestion = QStringLiteral("The unit will have to reboot after this change is made. Are you sure?");
} // namespace

// Lets a std::function travel through addColumn() and QFETCH. It has to stand outside the unnamed
// namespace, because the macro specialises a Qt template at global scope.
Q_DECLARE_METATYPE(Factory)

class TestOptionDialogs : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;

    // Gives back the pointer in its own type, so callers can use members such as formatField()
    // without a cast. Callers have to check for null, which means that the dialog was not
    // installed or its window did not become active in time.
    template <class Dialog>
    Dialog *open(Dialog *dialog)
    {
        // The window is asked for only after Install() has succeeded. Waiting for it to be active
        // matters because window activation arrives through the event loop, not at once.
        if (!dialog->Install(-1, true) || !QTest::qWaitFor([&] { return dialog->dialogWindow()->isActiveWindow(); }))
            return nullptr;
        return dialog;
    }

    static QString root() { return DeviceRoot::root(); }
    // Each call builds a new object over the same root, so a format set through one object is read
    // back through another.
    static sim::VideoOutputSim videoOutput() { return sim::VideoOutputSim(root()); }
    // One entry for each call of the stubbed command, holding its arguments: a single restart
    // reads {{"-r", "now"}}.
    static QList<QStringList> shutdownCalls()
    {
        return sim::StubTool::calls(root(), QLatin1String(sim::VideoOutputSim::kShutdown));
    }

    // Chooses option in a row of radio buttons as a click does.
    static bool choose(EnumField *field, const QString &option)
    {
        // Callers pass the result of a qobject_cast straight in, so a missing row ends as a failed
        // check instead of a crash.
        if (!field || !field->buttonGroup())
            return false;
        for (QAbstractButton *button : field->buttonGroup()->buttons()) {
            if (button->text() == option) {
                // A click on a disabled button does nothing, yet the method still returns true.
                // True therefore means only that the option exists; the tests check the effect
                // separately. A click on the option already chosen brings no change either, which
                // is why tests start from another one.
                button->click();
                return true;
            }
        }
        return false;
    }

    // The display dialog on a model with the SD output, its format row
    // showing from; null where the model has no such row.
    RecordedVideoOptions *openDisplayShowing(const QByteArray &from)
    {
        // Pushed before the dialog is built, so that the row already shows this value and a later
        // click on the other format counts as a change.
        if (!m_unit.pushChange(S::GLASSES_FORMAT, from))
            return nullptr;
        auto *dialog = open(new RecordedVideoOptions);
        return dialog && dialog->formatField() ? dialog : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once, the unit before the main window. If either check fails, Qt Test runs none of
        // the test functions.
        QVERIFY(m_unit.start());
        QVERIFY(startMainWindow());
    }

    void init()
    {
        // Qt Test calls init() before every data row, so each row starts from this state whatever
        // the one before left behind. The plain install() also replaces the failing command that
        // failedRestartKeepsTheProgram() puts in place.
        QVERIFY(videoOutput().install());
        // The tests that expect an untouched system file compare it with this "ntsc".
        QVERIFY(videoOutput().setFormat("ntsc"));
        // Drops the calls logged by earlier rows, which shutdownCalls() would otherwise report
        // again. The result is not checked, since there is no log to remove until a restart has
        // been tried.
        QFile::remove(root() + QStringLiteral("/.stub-calls/_sbin_shutdown.log"));
        // These are the six settings that the display and audio dialogs show as sliders, each
        // given the range 0 to 100 in steps of 1.
        for (const int id :
            {S::BRIGHTNESS, S::CHROMA_BLUE, S::CHROMA_RED, S::SPEAKER_VOLUME, S::KEY_CLICK, S::SYSTEM_SOUNDS})
            QVERIFY(m_unit.pushLimits(id, 0, 100, 1));
        // Without "Repro" in the list, the misc dialog has the four rows that rowsInOrder()
        // expects.
        QVERIFY(m_unit.pushChange(S::SUPPORTED_WORKFLOWS, "Standard"));
        QVERIFY(m_unit.pushChange(S::RECORDING_LENGTH, "2 sec"));
        // AVI matters for rowsInOrder(): with MP4, opening the image/video dialog would write the
        // split as "off" and break the check that opening stores nothing.
        QVERIFY(m_unit.pushChange(S::VIDEO_FORMAT, "AVI"));
        QVERIFY(m_unit.pushChange(S::RECORDING_SPLIT, "10 min"));
        // The split lives in two places: the front end's cache, read with Settings::value(), and
        // the store behind Cfg_Settings. The store is reset as well, because choosing AVI reads
        // the split back from there and one test leaves "15 min" in it.
        Cfg_Settings::setValue(S::RECORDING_SPLIT, QStringLiteral("10 min"));
        // Comes last, so that a test which checks the received writes sees none from this
        // preparation.
        m_unit.clearReceived();
    }

    void cleanup()
    {
        // Also runs after a failed test, so a dialog left open by an early return does not reach
        // the next row. The pending deletions are carried out here rather than during the next
        // test.
        bar()->DeleteHandlers<SmartDialog>();
        drainDeletes();
    }

    // Each dialog: its title, a solid window at the bottom, and its rows in
    // order with their settings and kinds. Opening stores nothing.
    void rowsInOrder_data()
    {
        // The column holds a way to make the dialog, not the dialog itself: the data function runs
        // before init(), while the dialog has to be built on the state that init() sets up.
        QTest::addColumn<Factory>("factory");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("misc") << Factory([] { return new MiscOptionsDialog; }) << "Misc Options"
                              << QStringList{"Clinic Name: CLINIC_NAME text",
                                     "Keyboard Backlight: KEYBOARD_BACKLIGHT_TIMEOUT choice(Off|5s|30s)",
                                     "Probe Freeze Disable: PROBE_FREEZE_DISABLE switch",
                                     "Repro Second Tag: SECOND_TAG_ENABLED switch"};
        QTest::newRow("image/video") << Factory([] { return new ImageVideoOptionsDialog; }) << "Image/Video Options"
                                     << QStringList{
                                            "Saved Loop Length: RECORDING_LENGTH choice(2 sec|4 sec|8 sec|Start/Stop)",
                                            "Split Loop After: RECORDING_SPLIT choice(5 min|10 min|15 min|30 min|off)",
                                            "Quick Store: QUICK_STORE switch",
                                            "Image Format: IMAGE_FORMAT choice(JPEG|Bitmap (no metadata))",
                                            "Video Format: VIDEO_FORMAT choice(MP4|AVI)",
                                            "Export Format: EXPORT_FORMAT choice(Standard|DICOM)"};
        QTest::newRow("measurement")
            << Factory([] { return new MeasureOptionsDialog; }) << "Measurement Options"
            << QStringList{"Calipers stay visible: CALIPER_AFTER_FREEZE_ENABLED switch",
                   "Quick Measure: QUICK_MEASURE choice(Off|Dist|Area)", "Grid: GRID choice(None|Ticks|Rect|Circle)",
                   QStringLiteral("Temperature Units: TEMPERATURE_UNITS choice(\u00B0C|\u00B0F)"),
                   "Distance Units: DISTANCE_UNITS choice(mm|cm|inches)", "Weight Units: WEIGHT_UNITS choice(kg|lb)"};
        // Built step by step because the SD output row exists only on some models. There it comes
        // second, under a name taken from the OEM settings, and makes five rows instead of four.
        QStringList display{"LCD Brightness: BRIGHTNESS slider"};
        if (Veltrin::hasCV())
            display << OemConfig::Instance()->getVideoOutName()
                    + QStringLiteral(": GLASSES_FORMAT choice(PAL 4:3|NTSC)");
        display << "Style: GUI_STYLE list"
                << "Chroma Blue: CHROMA_BLUE slider"
                << "Chroma Red: CHROMA_RED slider";
        QTest::newRow("display") << Factory([] { return new VideoOptionsDialog; }) << "Display Options" << display;
        QTest::newRow("audio") << Factory([] { return new AudioOptionsDialog; }) << "Audio Options"
                               << QStringList{"Speaker Volume: SPEAKER_VOLUME slider",
                                      "Key Click Volume: KEY_CLICK slider",
                                      "System Sound Volume: SYSTEM_SOUNDS slider"};
    }
    void rowsInOrder()
    {
        QFETCH(Factory, factory);
        QFETCH(QString, title);
        QFETCH(QStringList, rows);
        // A QPointer turns null if the dialog is deleted, so the checks below cannot run on a dead
        // object.
        QPointer<SmartDialog> dialog = open(factory());
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), title);
        QCOMPARE(dialog->dialogWindow()->opacity(), DialogField::OPAQUE);
        QVERIFY(dialog->dialogWindow()->isBottom() && !dialog->dialogWindow()->isFull());
        QCOMPARE(rowsOf(dialog), rows);
        // The row descriptions leave out a slider's unit, so it is checked here on its own.
        for (int i = 0; i < dialog->fieldCount(); ++i) {
            if (auto *slider = qobject_cast<SliderField *>(dialog->field(i)))
                QCOMPARE(slider->unit(), QString());
        }
        // Every row shows what is stored: opening writes nothing.
        m_unit.sync();
        QCOMPARE(m_unit.settingWrites(), QStringList{});
        // Opening must not raise a message either, such as the restart question of the display
        // dialog.
        QVERIFY(!bar()->Find<MessageDialog>());
    }

    // The repro switch only where the workflow list names "Repro" as a
    // whole element, spelled exactly so.
    void reproRowNeedsTheWorkflow_data()
    {
        QTest::addColumn<QByteArray>("workflows");
        QTest::addColumn<bool>("shown");
        QTest::newRow("Repro") << QByteArray("Repro") << true;
        QTest::newRow("among others") << QByteArray("Standard,Repro,Feedlot") << true;
        // Splitting ",Repro" at the comma gives an empty element and "Repro", and the second still
        // counts.
        QTest::newRow("after an empty element") << QByteArray(",Repro") << true;
        QTest::newRow("none") << QByteArray() << false;
        QTest::newRow("with a suffix") << QByteArray("ReproX") << false;
        // A plain search for the text "Repro" would find it here; only a comparison of whole
        // elements keeps the row hidden.
        QTest::newRow("with a prefix") << QByteArray("Standard,NoRepro") << false;
        QTest::newRow("lower case") << QByteArray("repro") << false;
        // The second element is " Repro" with its leading blank. Elements are not trimmed, so it
        // does not match.
        QTest::newRow("with a blank") << QByteArray("Standard, Repro") << false;
    }
    void reproRowNeedsTheWorkflow()
    {
        QFETCH(QByteArray, workflows);
        QFETCH(bool, shown);
        QVERIFY(m_unit.pushChange(S::SUPPORTED_WORKFLOWS, workflows));
        QPointer<MiscOptionsDialog> dialog = open(new MiscOptionsDialog);
        QVERIFY(dialog);
        QStringList labels{"Clinic Name", "Keyboard Backlight", "Probe Freeze Disable", "Repro Second Tag"};
        // Index 3 puts the extra row between "Probe Freeze Disable" and "Repro Second Tag". The
        // second tag row itself does not depend on the workflow.
        if (shown)
            labels.insert(3, QStringLiteral("Repro Workflow"));
        QStringList actual;
        for (int i = 0; i < dialog->fieldCount(); ++i)
            actual << dialog->field(i)->label();
        QCOMPARE(actual, labels);
        // The row is looked up only where it is expected, because the result is used without a
        // null check.
        if (shown)
            QCOMPARE(dialog->field(QStringLiteral("Repro Workflow"))->settingId(), S::REPRO_WORKFLOW_ENABLED);
    }

    // At opening the loop length decides first and the format last: the
    // split row is usable for open-length loops and whenever the format is
    // not MP4; MP4 stores the split as "off".
    void splitRowAtOpening_data()
    {
        QTest::addColumn<QByteArray>("length");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("split");
        // The length "2 sec" first locks the row, then AVI unlocks it again. If the two rules ran
        // the other way round, the row would end up locked.
        QTest::newRow("2 sec, AVI: the format rule runs last")
            << QByteArray("2 sec") << QByteArray("AVI") << true << "10 min";
        QTest::newRow("Start/Stop, AVI") << QByteArray("Start/Stop") << QByteArray("AVI") << true << "10 min";
        QTest::newRow("Start/Stop, MP4") << QByteArray("Start/Stop") << QByteArray("MP4") << false << "off";
        // Both rules lock the row here, but it is the format that turns the split from "10 min"
        // into "off".
        QTest::newRow("8 sec, MP4") << QByteArray("8 sec") << QByteArray("MP4") << false << "off";
    }
    void splitRowAtOpening()
    {
        QFETCH(QByteArray, length);
        QFETCH(QByteArray, format);
        QFETCH(bool, enabled);
        QFETCH(QString, split);
        QVERIFY(m_unit.pushChange(S::RECORDING_LENGTH, length));
        QVERIFY(m_unit.pushChange(S::VIDEO_FORMAT, format));
        // Drops whatever came in during the two pushes, so the writes compared below come from
        // opening the dialog.
        m_unit.clearReceived();
        QPointer<ImageVideoOptionsDialog> dialog = open(new ImageVideoOptionsDialog);
        QVERIFY(dialog && dialog->splitField());
        QCOMPARE(usable(dialog->splitField()), enabled);
        // The same split is checked in three places: the cache, the row on the screen and, below,
        // the writes sent to the unit.
        QCOMPARE(Settings::value(S::RECORDING_SPLIT).toString(), split);
        QCOMPARE(dialog->splitField()->value(), split);
        // With MP4 exactly one "off" is expected, so a second write of the same value would fail
        // too. With AVI the value on file is already right and nothing may be written.
        QCOMPARE(m_unit.writtenValues(S::RECORDING_SPLIT),
            split == QLatin1String("off") ? QList<QByteArray>{"off"} : QList<QByteArray>{});
    }

    // MP4 forces the split off; AVI again writes back the split the unit has
    // on file, not the "off" left in the cache; the loop length then enables
    // and disables the row again.
    void formatAndLengthDriveTheSplit()
    {
        QVERIFY(m_unit.pushChange(S::RECORDING_LENGTH, "Start/Stop"));
        QVERIFY(m_unit.pushChange(S::VIDEO_FORMAT, "MP4"));
        // Differs from the "10 min" that init() puts into both places. When "15 min" turns up
        // after the change to AVI, it can only have come from the store.
        Cfg_Settings::setValue(S::RECORDING_SPLIT, QStringLiteral("15 min"));
        QPointer<ImageVideoOptionsDialog> dialog = open(new ImageVideoOptionsDialog);
        QVERIFY(dialog);
        EnumField *split = dialog->splitField();
        auto *format = qobject_cast<EnumField *>(dialog->field(QStringLiteral("Video Format")));
        auto *length = qobject_cast<EnumField *>(dialog->field(QStringLiteral("Saved Loop Length")));
        QVERIFY(split && format && length);
        QVERIFY(!usable(split));
        // Opening under MP4 has already replaced the cached split, so from here on the cache no
        // longer knows the real value.
        QCOMPARE(Settings::value(S::RECORDING_SPLIT).toString(), QStringLiteral("off"));
        // Forgets the "off" written while opening; the next comparison lists every write since
        // this point.
        m_unit.clearReceived();

        QVERIFY(choose(format, QStringLiteral("AVI")));
        // The format is written before the split that follows from it. Each entry reads
        // name=value/ApplyFormat.
        QCOMPARE(m_unit.settingWrites(), (QStringList{"VIDEO_FORMAT=AVI/2", "RECORDING_SPLIT=15 min/2"}));
        QVERIFY(usable(split));
        QCOMPARE(split->value(), QStringLiteral("15 min"));
        QCOMPARE(dialog->lastSplit(), QStringLiteral("15 min"));

        m_unit.clearReceived();
        QVERIFY(choose(format, QStringLiteral("MP4")));
        QCOMPARE(m_unit.settingWrites(), (QStringList{"VIDEO_FORMAT=MP4/2", "RECORDING_SPLIT=off/2"}));
        QVERIFY(!usable(split));
        QCOMPARE(split->value(), QStringLiteral("off"));
        // The store was never told "off".
        QCOMPARE(Cfg_Settings::value(S::RECORDING_SPLIT).toString(), QStringLiteral("15 min"));

        // Back to AVI before the length is tried, since MP4 has just locked the row. The received
        // writes are cleared after this click, because it writes the split once more.
        QVERIFY(choose(format, QStringLiteral("AVI")));
        m_unit.clearReceived();
        QVERIFY(choose(length, QStringLiteral("4 sec")));
        // Under AVI a fixed length locks the row here, although the same pair leaves it usable at
        // opening. The rule that runs last decides: at opening that is the format, after this
        // click it is the length.
        QVERIFY(!usable(split));
        QVERIFY(choose(length, QStringLiteral("Start/Stop")));
        QVERIFY(usable(split));
        // The length never writes the split.
        QCOMPARE(m_unit.writtenValues(S::RECORDING_SPLIT), QList<QByteArray>{});
    }

    // Every split the dialog sees is traced and remembered.
    void splitChangesAreTraced()
    {
        QPointer<ImageVideoOptionsDialog> dialog = open(new ImageVideoOptionsDialog);
        QVERIFY(dialog);
        // Starts after the dialog is open, so a trace printed during opening cannot satisfy the
        // check.
        StdoutCapture capture;
        QVERIFY(m_unit.pushChange(S::RECORDING_SPLIT, "30 min"));
        const QByteArray text = capture.text();
        // The line end is part of the expected text, so the traced value has to stop right after
        // "30 min".
        QVERIFY2(text.contains("TRACE: Split = 30 min\n"), text.constData());
        QCOMPARE(dialog->lastSplit(), QStringLiteral("30 min"));
    }

    // Each choice is stored at once with ApplyFormat 2, as the text shown;
    // the degree sign travels as UTF-8.
    void measurementChoicesAreStored_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("option");
        // Held as a plain int, which Qt Test can carry without a registered type; it is cast back
        // to SettingId where the name is needed.
        QTest::addColumn<int>("id");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("lb") << "Weight Units"
                            << "lb" << int(S::WEIGHT_UNITS) << QByteArray("lb");
        QTest::newRow("kg") << "Weight Units"
                            << "kg" << int(S::WEIGHT_UNITS) << QByteArray("kg");
        // The literal is cut in two because a hex escape takes in every hex digit that follows:
        // "\xB0C" would be read as one escape. The "F" of Fahrenheit is a hex digit as well and is
        // split off for the same reason.
        QTest::newRow("degrees Celsius") << "Temperature Units" << QStringLiteral("\u00B0C")
                                         << int(S::TEMPERATURE_UNITS)
                                         << QByteArray("\xC2\xB0"
                                                       "C");
        QTest::newRow("degrees Fahrenheit")
            << "Temperature Units" << QStringLiteral("\u00B0F") << int(S::TEMPERATURE_UNITS)
            << QByteArray("\xC2\xB0"
                          "F");
        QTest::newRow("inches") << "Distance Units"
                                << "inches" << int(S::DISTANCE_UNITS) << QByteArray("inches");
        QTest::newRow("circle grid") << "Grid"
                                     << "Circle" << int(S::GRID) << QByteArray("Circle");
        QTest::newRow("area") << "Quick Measure"
                              << "Area" << int(S::QUICK_MEASURE) << QByteArray("Area");
    }
    void measurementChoicesAreStored()
    {
        QFETCH(QString, row);
        QFETCH(QString, option);
        QFETCH(int, id);
        QFETCH(QByteArray, stored);
        // Start from the other option, so that the click is a change.
        auto *probe = new MeasureOptionsDialog;
        // The probe dialog is never installed; it serves only to read the row's options and is
        // deleted before the dialog under test is opened.
        auto *field = qobject_cast<EnumField *>(probe->field(row));
        QVERIFY(field);
        // Takes the first option, or the second if the first is the one under test. For "kg" in
        // kg|lb that gives "lb", for "Circle" in the grid row it gives "None".
        const QString other = field->options().value(field->options().indexOf(option) == 0 ? 1 : 0);
        delete probe;
        QVERIFY(m_unit.pushChange(id, other.toUtf8()));
        m_unit.clearReceived();

        QPointer<MeasureOptionsDialog> dialog = open(new MeasureOptionsDialog);
        QVERIFY(dialog);
        QVERIFY(choose(qobject_cast<EnumField *>(dialog->field(row)), option));
        // All writes are joined into one text, so any additional write makes the comparison fail.
        // For the pound row the text is "WEIGHT_UNITS=lb/2".
        QCOMPARE(m_unit.settingWrites().join(QLatin1Char(' ')),
            QStringLiteral("%1=%2/2").arg(QString::fromLatin1(S::settingName(S::SettingId(id))), QString::fromUtf8(stored)));
        // Compares the raw bytes, where a degree sign sent in another encoding would show.
        QCOMPARE(m_unit.writtenValues(id), QList<QByteArray>{stored});
    }

    // Without the SD output the display dialog has four rows and never
    // touches the system file or restarts, whatever is called.
    void noVideoOutputNoFormatFile()
    {
        if (Veltrin::hasCV())
            QSKIP("this model has the SD video output");
        QPointer<RecordedVideoOptions> dialog = open(new RecordedVideoOptions);
        QVERIFY(dialog);
        QCOMPARE(dialog->fieldCount(), 4);
        QVERIFY(!dialog->formatField());
        // Called directly, without the question, to show that the method itself holds back on a
        // model without the output.
        dialog->saveFormatAndRestart();
        QCOMPARE(videoOutput().format(), QByteArray("ntsc"));
        QCOMPARE(shutdownCalls(), QList<QStringList>{});
        QCOMPARE(dialog->ends, 0);
    }

    // A new format is stored at once and asked about; Yes writes exactly
    // "pal" or "ntsc" into the system file, restarts the unit with
    // "/sbin/shutdown -r now" and then ends the program.
    void yesWritesTheFormatAndRestarts_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("PAL 4:3") << QByteArray("NTSC") << "PAL 4:3" << QByteArray("pal");
        QTest::newRow("NTSC") << QByteArray("PAL 4:3") << "NTSC" << QByteArray("ntsc");
    }
    void yesWritesTheFormatAndRestarts()
    {
        QFETCH(QByteArray, from);
        QFETCH(QString, to);
        QFETCH(QByteArray, file);
        if (!Veltrin::hasCV())
            QSKIP("this model has no SD video output");
        // The file starts with the old format, so the value found at the end proves that it was
        // rewritten. Going from "NTSC" to "PAL 4:3" it starts as "ntsc" and has to become "pal".
        QVERIFY(videoOutput().setFormat(from == "NTSC" ? "ntsc" : "pal"));
        QPointer<RecordedVideoOptions> dialog = openDisplayShowing(from);
        QVERIFY(dialog);
        m_unit.clearReceived();
        QVERIFY(choose(dialog->formatField(), to));
        // Checked before the question is answered: the setting is stored by the click, not by the
        // Yes.
        QCOMPARE(m_unit.writtenValues(S::GLASSES_FORMAT), QList<QByteArray>{to.toUtf8()});
        QCOMPARE(messageTexts(kQuestionTitle), QStringList{kQuestion});
        // Nothing happens before the answer.
        QCOMPARE(shutdownCalls(), QList<QStringList>{});
        // Response 0 is Yes and 1 is No. The box is used without a null check, which the
        // comparison of its text above makes possible.
        bar()->Find<MessageDialog>()->handleResponse(0);
        drainDeletes();
        QCOMPARE(videoOutput().format(), file);
        QCOMPARE(shutdownCalls(), (QList<QStringList>{{"-r", "now"}}));
        // The dialog must still exist after the restart, and its counter may be read only if it
        // does.
        QVERIFY(dialog);
        QCOMPARE(dialog->ends, 1);
        // Written in place of the old file: no temporary file is left.
        QCOMPARE(
            QDir(root() + QStringLiteral("/etc")).entryList(QDir::Files | QDir::Hidden), QStringList{"sd_format.conf"});
    }

    // No keeps the stored choice and leaves the file and the unit alone.
    void noLeavesTheFileAlone()
    {
        if (!Veltrin::hasCV())
            QSKIP("this model has no SD video output");
        QPointer<RecordedVideoOptions> dialog = openDisplayShowing("NTSC");
        QVERIFY(dialog);
        m_unit.clearReceived();
        QVERIFY(choose(dialog->formatField(), QStringLiteral("PAL 4:3")));
        bar()->Find<MessageDialog>()->handleResponse(1);
        drainDeletes();
        QVERIFY(!bar()->Find<MessageDialog>());
        // After a No the setting and the system file differ on purpose: the setting has the new
        // format, the file keeps the old one.
        QCOMPARE(Settings::value(S::GLASSES_FORMAT).toString(), QStringLiteral("PAL 4:3"));
        QCOMPARE(m_unit.writtenValues(S::GLASSES_FORMAT), QList<QByteArray>{"PAL 4:3"});
        QCOMPARE(videoOutput().format(), QByteArray("ntsc"));
        QCOMPARE(shutdownCalls(), QList<QStringList>{});
        QCOMPARE(dialog->ends, 0);
    }

    // A file that cannot be written is reported and nothing restarts; the
    // stored choice stays.
    void unwritableFileGivesAnErrorAndNoRestart_data()
    {
        QTest::addColumn<QString>("obstacle");
        // A folder in the file's place stops the write even for the root user, whom permission
        // bits would not hold back.
        QTest::newRow("the file's name is a folder") << "folder";
        QTest::newRow("no /etc folder") << "no etc";
    }
    void unwritableFileGivesAnErrorAndNoRestart()
    {
        QFETCH(QString, obstacle);
        if (!Veltrin::hasCV())
            QSKIP("this model has no SD video output");
        const QString etc = root() + QStringLiteral("/etc");
        // Succeeds as well when the folder does not exist. Without the "folder" obstacle nothing
        // puts it back, and that missing /etc is the second case.
        QVERIFY(QDir(etc).removeRecursively());
        if (obstacle == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(etc + QStringLiteral("/sd_format.conf")));
        QPointer<RecordedVideoOptions> dialog = openDisplayShowing("NTSC");
        QVERIFY(dialog);
        QVERIFY(choose(dialog->formatField(), QStringLiteral("PAL 4:3")));
        // Starts just before the answer, so the message searched for below comes from the attempt
        // to write the file.
        StdoutCapture capture;
        bar()->Find<MessageDialog>()->handleResponse(0);
        drainDeletes();
        const QByteArray text = capture.text();
        QVERIFY2(text.contains("cannot write the SD output format"), text.constData());
        QCOMPARE(messageTexts(QStringLiteral("ERROR!")),
            QStringList{"The SD output format could not be saved. The unit will not restart."});
        QCOMPARE(shutdownCalls(), QList<QStringList>{});
        QCOMPARE(dialog->ends, 0);
        QCOMPARE(Settings::value(S::GLASSES_FORMAT).toString(), QStringLiteral("PAL 4:3"));
        // Folders are listed too, since sd_format.conf is one here. A temporary file left by the
        // failed write would appear as a second entry.
        if (obstacle == QLatin1String("folder"))
            QCOMPARE(QDir(etc).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                QStringList{"sd_format.conf"});
        // Clears away the folder that bears the file's name; init() has to write a real file there
        // for the next row.
        QVERIFY(QDir(etc).removeRecursively());
    }

    // A restart that fails is reported, and the program goes on: ending it
    // would leave the unit without its screen.
    void failedRestartKeepsTheProgram()
    {
        if (!Veltrin::hasCV())
            QSKIP("this model has no SD video output");
        // With 1 the stubbed shutdown command fails. The call is still logged, so the test can
        // tell a restart that failed from one that was never tried.
        QVERIFY(videoOutput().install(1));
        QPointer<RecordedVideoOptions> dialog = openDisplayShowing("NTSC");
        QVERIFY(dialog);
        QVERIFY(choose(dialog->formatField(), QStringLiteral("PAL 4:3")));
        bar()->Find<MessageDialog>()->handleResponse(0);
        drainDeletes();
        // The file is written before the restart is tried and is not put back when that fails,
        // which is why the message can promise the new format for the next start.
        QCOMPARE(videoOutput().format(), QByteArray("pal"));
        QCOMPARE(shutdownCalls(), (QList<QStringList>{{"-r", "now"}}));
        QCOMPARE(dialog->ends, 0);
        QCOMPARE(messageTexts(QStringLiteral("ERROR!")),
            QStringList{"The unit could not be restarted. The new SD output format applies after the next start."});
    }

    // A style change stores GUI_STYLE, and the dialog gives the on-screen
    // keyboard the colours of the style now in force.
    void styleChangeRestylesTheKeyboard()
    {
        const QString before = Settings::value(S::GUI_STYLE).toString();
        QPointer<VideoOptionsDialog> dialog = open(new VideoOptionsDialog);
        QVERIFY(dialog && dialog->styleField());
        const QStringList names = OemConfig::Instance()->getGuiStyleNames();
        QVERIFY(names.size() > 1);
        // Takes entry 1, or entry 2 if entry 1 is the current style, so the value set below is a
        // real change. Entry 0 is never chosen.
        const QString other = names.value(names.indexOf(before) == 1 ? 2 : 1);
        m_unit.clearReceived();
        dialog->styleField()->setValue(other);
        QCOMPARE(m_unit.writtenValues(S::GUI_STYLE), QList<QByteArray>{other.toUtf8()});

        OnscreenKeyboard *keyboard = ScreenFrame::onscreenKeyboard();
        QVERIFY(keyboard);
        const QColor kept = DialogField::s_backgroundColor;
        // A marker colour that stands for a new style. The check that follows makes sure the
        // keyboard's style sheet does not contain it yet, so finding it later proves that the
        // sheet was built anew from the current colour.
        DialogField::s_backgroundColor = QColor(1, 2, 3);
        QVERIFY(!keyboard->styleSheet().contains(QLatin1String("rgb(1,2,3)")));
        // Called directly, because setting the field again would bring back no marker: only the
        // shared colour has changed since the style was stored.
        dialog->styleChanged(other);
        QVERIFY2(keyboard->styleSheet().contains(QLatin1String("rgb(1,2,3)")), qPrintable(keyboard->styleSheet()));
        // The real colour is restored first, then the style, and the keyboard last, so that its
        // sheet is rebuilt from the restored values and the marker does not show in later tests.
        DialogField::s_backgroundColor = kept;
        dialog->styleField()->setValue(before);
        keyboard->styleChanged();
    }

    // Each dialog at the model's screen size.
    void pictures_data()
    {
        QTest::addColumn<Factory>("factory");
        QTest::addColumn<QString>("name");
        QTest::newRow("misc") << Factory([] { return new MiscOptionsDialog; }) << "misc-options";
        QTest::newRow("image/video") << Factory([] { return new ImageVideoOptionsDialog; }) << "image-video-options";
        QTest::newRow("measurement") << Factory([] { return new MeasureOptionsDialog; }) << "measurement-options";
        QTest::newRow("display") << Factory([] { return new VideoOptionsDialog; }) << "display-options";
        QTest::newRow("audio") << Factory([] { return new AudioOptionsDialog; }) << "audio-options";
    }
    void pictures()
    {
        QFETCH(Factory, factory);
        QFETCH(QString, name);
        // Adds "Repro" to the list so that the picture of the misc dialog includes the workflow
        // row, which is hidden in the state set by init().
        QVERIFY(m_unit.pushChange(S::SUPPORTED_WORKFLOWS, "Standard,Repro"));
        QPointer<SmartDialog> dialog = open(factory());
        QVERIFY(dialog);
        // However many rows, the title stays on the screen.
        QVERIFY(dialog->dialogWindow()->frameGeometry().top() >= ScreenFrame::mapToGlobal(QPoint(0, 0)).y());
        // SCREENS_DIR has to be a string literal supplied by the build, as QStringLiteral accepts
        // nothing else. The picture covers the whole main window, not just the dialog.
        QVERIFY(savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), name));
    }

    // The help key finds a page for each dialog.
    void helpPagesExist_data() { pictures_data(); }
    void helpPagesExist()
    {
        QFETCH(Factory, factory);
        QString topic;
        QString anchor;
        // This dialog is never installed, so the test owns it and the unique_ptr deletes it. The
        // help page must therefore be known from construction on.
        std::unique_ptr<SmartDialog> dialog(factory());
        QVERIFY(dialog->helpPage(topic, anchor));
        QVERIFY2(sim::HelpPages::files().contains(topic + QStringLiteral(".html")), qPrintable(topic));
    }
};

// Supplies main() with the application object that widgets need. The .moc file has to be included
// after the class, because the class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_MAIN(TestOptionDialogs)
#include "tst_optiondialogs.moc"
