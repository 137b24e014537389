/*
 * Tests the side bar, the top bar and the soft-key bar of one window against a scripted control
 * manager, simulated power-supply and USB files and stubbed shell tools. A test pushes setting
 * values and waits until a widget shows them, or calls the tick and poll methods itself instead of
 * waiting for timers. Effects are then read back from the messages the control manager received,
 * from the recorded tool calls and from the dialogs standing on the button bar. The window, the
 * singletons and the settings live through the whole run, so cleanup() ends recordings, closes
 * dialogs and restores tools and battery readings after a test. Pushed settings are not reset in
 * general, so a test pushes the values it depends on.
 */
#include "Catchup.h"
#include "FrontEndTest.h"

#include "AlarmStatus.h"
#include "AutoRecordingRestart.h"
#include "BatteryWidget.h"
#include "BluetoothDialog.h"
#include "BluetoothStatus.h"
#include "ButtonBar.h"
#include "ButtonField.h"
#include "ClockDialog.h"
#include "ColorScaleWidget.h"
#include "ComboBoxField.h"
#include "Ctl_MgrIf.h"
#include "DeviceRoot.h"
#include "HardwareFailureDialog.h"
#include "InternalStoreSim.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "PowerSupplySim.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "ShellTools.h"
#include "ShutdownDialog.h"
#include "SideBar.h"
#include "StaticTextField.h"
#include "StubTool.h"
#include "SystemClock.h"
#include "TopBar.h"
#include "UsbDialog.h"
#include "UsbStatus.h"
#include "UsbStickSim.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "WifiDialog.h"
#include "WifiStatus.h"
#include "WorkflowWidget.h"
#include "Workflows.h"
#include "mainwindow.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <memory>

using Id = Cfg_Settings::SettingId;

namespace {
// A guard for a drive scan: the scan is a process of its own.
constexpr int kDriveScan = 60000;
// The seconds the recording indicator shows ("17", "1:05").
QString recordedTime(const QLabel *playMode)
{
    // Anchored at the end of the label's text, so that only a red run of digits and colons that
    // closes the text counts as the recorded time. The object is static because compiling the
    // pattern on each call would be wasted work.
    static const QRegularExpression time(QStringLiteral("<font color='red'>([0-9:]+)</font>$"));
    const QRegularExpressionMatch match = time.match(playMode->text());
    // A label without a red time, such as "LIVE", gives an empty string, so a comparison with an
    // expected time fails instead of matching by chance.
    return match.hasMatch() ? match.captured(1) : QString();
}

// One call with its three arguments. Comparing the whole list with shutdowns() checks two things
// at once: the power-off was asked for exactly once, and with these arguments.
const QList<QStringList> kShutdownCall = {{"-h", "-P", "now"}};
} // namespace

// Qt Test runs the private slots in the order they are declared, and a function with a matching
// _data function once for each row. init() and cleanup() surround each of these runs, while
// initTestCase() runs once before them. The members below are therefore set once and shared, and a
// new test must leave the bars usable for the next.
class TestStatusBars : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    // Plain pointers that this class does not delete: initTestCase() puts the three bars into
    // layouts of the window's central widget, and Qt's parent-child ownership takes over from
    // there. They are null until initTestCase() has run.
    ButtonBar *m_bar = nullptr;
    SideBar *m_side = nullptr;
    TopBar *m_top = nullptr;
    QWidget *m_screen = nullptr;
    QString m_root;
    // Number of power-off calls already on record when the current test began. init() takes it and
    // shutdowns() skips that many, so a call made by an earlier test cannot be mistaken for one of
    // this test.
    qsizetype m_shutdownsBefore = 0;
    // Made in initTestCase() and not as plain members, because they need the device root, which is
    // read only after the unit has started. Being declared after m_unit, they are also destroyed
    // before it.
    std::unique_ptr<sim::PowerSupplySim> m_power;
    std::unique_ptr<sim::UsbStickSim> m_sticks;

    // Goes through the control manager and not straight into Settings, so the value takes the path
    // of a real report. It may arrive later than the call returns, which is why tests wait with
    // QTRY_COMPARE after a push, mostly on the label that the pushed value changes.
    void push(Id id, const QByteArray &value) { m_unit.controlManager().setValue(id, value, true); }
    // Finds a label by its object name at any depth below the side bar. A name that does not exist
    // gives null, and the tests use the result unchecked, so renaming a label in the bar means
    // renaming it here too.
    QLabel *sideLabel(const char *name) const { return m_side->findChild<QLabel *>(QLatin1String(name)); }
    QLabel *topLabel(const char *name) const { return m_top->findChild<QLabel *>(QLatin1String(name)); }
    QPushButton *topButton(const char *name) const { return m_top->findChild<QPushButton *>(QLatin1String(name)); }
    // Reads what the stub noted: one list of arguments for each call of the tool, in a list that
    // grows. Tests that want only their own calls remember its size first and compare the part
    // after it.
    QList<QStringList> calls(const char *tool) const { return sim::StubTool::calls(m_root, QLatin1String(tool)); }
    // The power-offs asked for since the test began.
    QList<QStringList> shutdowns() const { return calls(sim::ShellTools::kShutdown).mid(m_shutdownsBefore); }
    QList<Ctl_Msg> received(int kind)
    {
        // Syncs before reading, so that messages still on their way are counted. This matters most
        // for checks that expect an empty list, which would otherwise pass merely by looking too
        // early.
        m_unit.sync();
        QList<Ctl_Msg> found;
        for (const Ctl_Msg &message : m_unit.controlManager().received()) {
            if (message.type == kind)
                found << message;
        }
        return found;
    }
    MessageDialog *message(const QString &title) const
    {
        // Returns the first dialog with this title among the message dialogs on the bar, or null.
        // Tests use the null as well, to show that no error was raised, so a changed title in the
        // program would make such a check pass without meaning.
        for (MessageDialog *dialog : m_bar->FindAll<MessageDialog>()) {
            if (dialog->title() == title)
                return dialog;
        }
        return nullptr;
    }
    QString messageText(const QString &title) const
    {
        MessageDialog *dialog = message(title);
        // The message is the label of the dialog's first field. Without such a dialog the result
        // is an empty string, so a comparison prints the expected text and fails instead of
        // crashing on null.
        return dialog ? dialog->field(0)->label() : QString();
    }
    void save(const QImage &image, const QString &name) const
    {
        // The model name is part of the file name, so that runs for different models do not
        // overwrite each other's pictures. mkpath() also succeeds when the folder exists already.
        QDir().mkpath(QStringLiteral(RENDER_DIR));
        const QString file = QStringLiteral(RENDER_DIR "/%1-%2.png").arg(name, modelName());
        // QVERIFY2 returns only from this helper. The test is marked as failed, but its caller
        // carries on with the next picture.
        QVERIFY2(image.save(file), qPrintable(file));
    }
    // A widget as it shows once its layout has followed the last changes.
    static QImage picture(QWidget *widget)
    {
        // Delivers only the posted layout requests, for whichever widgets have them. Without this
        // the grab could show new texts in the old geometry; running the whole event loop instead
        // would also let timers fire and change what is to be pictured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return widget->grab().toImage();
    }
    // The battery as the gauge's next poll finds it.
    void battery(int percent, bool mains, const QByteArray &status = "Discharging")
    {
        // Changes only the simulated readings. A gauge notices them at its next setStatusC(), so a
        // test calls that afterwards. The mains argument and the status text are independent,
        // which lets a test combine "Charging" with no mains.
        QVERIFY(m_power->setCapacity(percent) && m_power->setMains(mains) && m_power->setStatus(status));
    }
    void stopAnyRecording()
    {
        if (m_side->isRecording())
            m_side->stopRecording();
    }
    // Full screen, as the image key leaves it; frozen or live.
    void fullScreen(bool on, bool frozen)
    {
        // Written straight into Settings, without the control manager, so the values hold as soon
        // as the call returns and a test need not wait. The side bar is hidden or shown here by
        // hand as well, since the tests have to find it in the matching state at once.
        Settings::setValue(Cfg_Settings::VIEW_MODE, QDM_VIEW_MODE_SINGLE);
        Settings::setValue(Cfg_Settings::ULTRASOUND_SCREEN_LOCATION, QDM_SCREEN_LOCATION_WHOLE);
        Settings::setValue(Cfg_Settings::SCANNING_FROZEN, frozen ? 1 : 0);
        Settings::setValue(Cfg_Settings::FULLSCREEN, on ? 1 : 0);
        m_side->setVisible(!on);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The unit starts first because the device root is asked for right after it. The tools and
        // the simulated files are put in place before the widgets are made, so the bars find them
        // from their first look at the battery or the drives.
        QVERIFY(m_unit.start());
        m_root = DeviceRoot::root();
        QVERIFY(sim::ShellTools::install(m_root));
        m_power = std::make_unique<sim::PowerSupplySim>(m_root);
        m_sticks = std::make_unique<sim::UsbStickSim>(m_root);
        QVERIFY(m_power->install() && m_sticks->install());
        QVERIFY(QDir().mkpath(DeviceRoot::path(SaveFileDialog::rootDir())));

        // The frame as the main window lays it out: top bar, image and side
        // bar, soft-key bar.
        MainWindow *window = MainWindow::Instance();
        auto *central = new QWidget;
        auto *column = new QVBoxLayout(central);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        m_top = new TopBar;
        m_top->setFixedHeight(Veltrin::getTopBorderHeight());
        column->addWidget(m_top);
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        // An empty widget stands where the image would be. With stretch 1 it takes the width the
        // side bar leaves, which holds the side bar at the right edge with its fixed 80 pixels;
        // the row itself has stretch 1 in the column and so takes the spare height.
        row->addWidget(new QWidget, 1);
        m_side = SideBar::Instance(nullptr);
        m_side->setFixedWidth(80);
        row->addWidget(m_side);
        column->addLayout(row, 1);
        m_bar = ButtonBar::Instance();
        column->addWidget(m_bar);
        // The window takes ownership of the central widget and with it of the bars laid out
        // inside. From here on they live as long as the window does.
        window->setCentralWidget(central);
        placeOnModelScreen(window);
        QVERIFY(showActive(window));
        m_screen = window;
        // Waits for a drive scan begun at start-up. A scan still running could report its result
        // in the middle of a later test that plugs or unplugs a stick.
        QTRY_VERIFY(!UsbStatus::Instance()->isScanning());
    }
    void init()
    {
        // Shows and activates the window again before each run, as an earlier test may have taken
        // the focus away, and simulated key presses depend on it.
        QVERIFY(showActive(m_screen));
        m_shutdownsBefore = calls(sim::ShellTools::kShutdown).size();
    }
    void cleanup()
    {
        // The order counts. The recording is stopped first, so a dialog that stopping may open is
        // removed together with the others by DeleteAllMenuHandlers(). That call leaves objects
        // waiting for deferred deletion, and drainDeletes() carries it out before the next line
        // looks at what is left.
        stopAnyRecording();
        fullScreen(false, false);
        m_bar->DeleteAllMenuHandlers();
        drainDeletes();
        // Catches a countdown that never got onto the button bar, as happens while frozen, and
        // which deleting the handlers therefore does not reach. When none is running this deletes
        // null, which does nothing.
        delete ShutdownDialog::running();
        // The charge goes back to 80 % before the gauge is polled. Polled with a reading of 4 %
        // left over from a test, the gauge would start a new countdown right after the old one was
        // deleted.
        battery(80, false);
        m_side->getBattery()->setStatusC();
        // Replaces stubs that a test has made fail, such as date or hwclock in
        // failingClockToolsAreReported(). The empty handlers below likewise take away scripted
        // answers, so the next recording does not get a refusal meant for another test.
        QVERIFY(sim::ShellTools::install(m_root));
        m_unit.controlManager().setHandler(Ctl_MsgTypes::CTL_MSG_RECORD_START, {});
        m_unit.controlManager().setHandler(Ctl_MsgTypes::CTL_MSG_SAVE_COMPLETION_PERCENTAGE, {});
    }

    // Side bar ----------------------------------------------------------------

    void scanValuesFollowTheirSettings_data()
    {
        // The two lists run in parallel: the value at position i is pushed for the id at position
        // i. The ids are kept as int, which Qt's test data can hold without registering the enum,
        // and are cast back when pushed.
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QList<QByteArray>>("values");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        using L = QList<int>;
        using V = QList<QByteArray>;
        // Options are a comma-separated list in kHz and the index counts from 0. Index 1 of
        // 3500,5000,7500 is 5000, shown in MHz with one decimal as "5.0MHz".
        QTest::newRow("frequency") << L{Id::FREQUENCY_OPTIONS, Id::FREQUENCY_INDEX} << V{"3500,5000,7500", "1"}
                                   << "bFrequency"
                                   << "5.0MHz";
        // Three options allow the indexes 0 to 2, so 5 selects nothing and the label is empty. In
        // the row after this, an option that is not a number is shown as it stands, without a
        // unit.
        QTest::newRow("frequency out of range")
            << L{Id::FREQUENCY_OPTIONS, Id::FREQUENCY_INDEX} << V{"3500,5000,7500", "5"} << "bFrequency"
            << "";
        QTest::newRow("frequency not a number")
            << L{Id::FREQUENCY_OPTIONS, Id::FREQUENCY_INDEX} << V{"3500,Harm,7500", "1"} << "bFrequency"
            << "Harm";
        // Shows the rounding to one decimal: 3125 kHz is 3.125 MHz and appears as "3.1MHz".
        QTest::newRow("PW frequency") << L{Id::PWD_FREQ_OPTIONS, Id::PWD_FREQ_INDEX} << V{"2500,3125", "1"}
                                      << "pwFrequency"
                                      << "3.1MHz";
        QTest::newRow("colour frequency")
            << L{Id::CFM_FREQ_OPTIONS, Id::CFM_FREQ_INDEX} << V{"4000", "0"} << "colourFrequency"
            << "4.0MHz";
        // Depth options are in millimetres whatever unit is shown, and the unit setting only
        // changes the text. Index 2 is 120 mm: 12.0 cm here, 120 / 25.4 = 4.72 inches in the next
        // row, and the plain number for mm.
        QTest::newRow("depth cm") << L{Id::DEPTH_OPTIONS, Id::DEPTH_INDEX, Id::DISTANCE_UNITS}
                                  << V{"40,80,120", "2", "cm"} << "depth"
                                  << "D 12.0cm";
        QTest::newRow("depth inches") << L{Id::DEPTH_OPTIONS, Id::DEPTH_INDEX, Id::DISTANCE_UNITS}
                                      << V{"40,80,120", "2", "Inches"} << "depth"
                                      << "D 4.72\"";
        QTest::newRow("depth mm") << L{Id::DEPTH_OPTIONS, Id::DEPTH_INDEX, Id::DISTANCE_UNITS}
                                  << V{"40,80,120", "2", "mm"} << "depth"
                                  << "D 120mm";
        // Unlike a frequency, a depth index past the end does not empty the label. It counts as
        // depth 0 and keeps the prefix and the unit.
        QTest::newRow("depth out of range")
            << L{Id::DEPTH_OPTIONS, Id::DEPTH_INDEX, Id::DISTANCE_UNITS} << V{"40,80,120", "7", "cm"} << "depth"
            << "D 0.0cm";
        QTest::newRow("gain") << L{Id::GAIN} << V{"31"} << "gain"
                              << "G 31dB";
        QTest::newRow("near gain") << L{Id::NEAR_GAIN} << V{"-4"} << "nearGain"
                                   << "N -4dB";
        QTest::newRow("far gain") << L{Id::FAR_GAIN} << V{"6"} << "farGain"
                                  << "F 6dB";
        QTest::newRow("colour flow") << L{Id::CFM_FLOW} << V{"12"} << "colourFlow"
                                     << "DG 12dB";
        QTest::newRow("auto on") << L{Id::AUTO} << V{"1"} << "auto"
                                 << "AUTO";
        // Runs after "auto on", so the empty text shows that the label is really cleared and was
        // not just empty from the start.
        QTest::newRow("auto off") << L{Id::AUTO} << V{"0"} << "auto"
                                  << "";
        QTest::newRow("direction") << L{Id::SCAN_DIRECTION} << V{"2"} << "direction"
                                   << "↘";
        // A direction number without an arrow of its own falls back to ↖ instead of leaving the
        // label empty or keeping the ↘ of the row before.
        QTest::newRow("direction unknown") << L{Id::SCAN_DIRECTION} << V{"9"} << "direction"
                                           << "↖";
        QTest::newRow("probe") << L{Id::PROBE_TYPE} << V{"L7-4"} << "probe"
                               << "L7-4";
        QTest::newRow("ILC frame rate") << L{Id::ILC_FRAME_RATE} << V{"31.2"} << "ilcFrameRate"
                                        << "31.2";
    }
    void scanValuesFollowTheirSettings()
    {
        QFETCH(QList<int>, ids);
        QFETCH(QList<QByteArray>, values);
        QFETCH(QString, label);
        QFETCH(QString, text);
        // Pushed one after the other, so the label may pass through a mixture, such as the new
        // options with the index of the row before. Only the text it settles on is compared, and
        // the waiting comparison below allows for that.
        for (int i = 0; i < ids.size(); ++i)
            push(Id(ids.at(i)), values.at(i));
        QTRY_COMPARE(sideLabel(qPrintable(label))->text(), text);
    }

    void gainLabelRefillsOnlyWhenNeeded()
    {
        push(Id::GAIN, "20");
        QLabel *gain = sideLabel("gain");
        QTRY_COMPARE(gain->text(), QStringLiteral("G 20dB"));
        // Empties the label without the side bar's knowledge and then sends the value it already
        // had. The label must fill again, so an update may be skipped only by comparing with the
        // text really shown, not with the last value received.
        gain->clear();
        push(Id::GAIN, "20");
        QTRY_COMPARE(gain->text(), QStringLiteral("G 20dB"));
    }

    void scanModeShowsItsScalesAndLabels_data()
    {
        QTest::addColumn<QString>("mode");
        // Shown: colour flow, power flow, PW flow, B, PW and colour
        // frequency; then the colour scale and its labels.
        QTest::addColumn<QList<bool>>("shown");
        QTest::addColumn<bool>("scale");
        QTest::addColumn<bool>("scaleLabels");
        QTest::newRow("B+M") << "B+M" << QList<bool>{false, false, false, true, false, false} << false << false;
        QTest::newRow("CD") << "CD" << QList<bool>{true, false, false, false, false, true} << true << true;
        QTest::newRow("PD") << "PD" << QList<bool>{false, true, false, false, false, true} << true << false;
        QTest::newRow("PW") << "PW" << QList<bool>{false, false, true, false, true, false} << false << false;
    }
    void scanModeShowsItsScalesAndLabels()
    {
        QFETCH(QString, mode);
        QFETCH(QList<bool>, shown);
        QFETCH(bool, scale);
        QFETCH(bool, scaleLabels);
        push(Id::SCAN_MODE, mode.toUtf8());
        QTRY_COMPARE(sideLabel("mode")->text(), mode);
        // The order must match the "shown" column of the data, since the two are joined only by
        // position.
        const char *names[] = {"colourFlow", "powerFlow", "pwFlow", "bFrequency", "pwFrequency", "colourFrequency"};
        // The inequality reads as "hidden exactly when not to be shown". isHidden() tells the
        // label's own state and does not depend on whether its parents are on the screen, as
        // isVisible() would.
        for (int i = 0; i < 6; ++i)
            QVERIFY2(sideLabel(names[i])->isHidden() != shown.at(i), names[i]);
        auto *colour = m_side->findChild<ColorScaleWidget *>();
        QCOMPARE(colour->isScaleEnabled(), scale);
        // Whether the scale has labels is compared only where there is a scale. For B+M and PW the
        // column holds false merely to fill the row.
        if (scale)
            QCOMPARE(colour->labelsEnabled(), scaleLabels);
        QVERIFY(!sideLabel("gain")->isHidden());

        // A mode that matches no row changes only the mode label.
        push(Id::SCAN_MODE, "M");
        QTRY_COMPARE(sideLabel("mode")->text(), QStringLiteral("M"));
        for (int i = 0; i < 6; ++i)
            QVERIFY2(sideLabel(names[i])->isHidden() != shown.at(i), names[i]);
        QCOMPARE(colour->isScaleEnabled(), scale);
    }

    void longExamTypeShrinksToFit()
    {
        // The index is sent before the options, so when the new list arrives it is at once read
        // with index 0 and the long name is chosen.
        push(Id::EXAM_TYPE_INDEX, "0");
        push(Id::EXAM_TYPE_OPTIONS, "Bovine Reproduction Extended,Cat");
        QLabel *exam = sideLabel("examType");
        QTRY_COMPARE(exam->text(), QStringLiteral("Bovine Reproduction Extended"));
        const int smaller = exam->font().pixelSize();
        // The full name stays in the label and the font gives way until the text fits the bar's
        // width less 2 pixels. No characters are dropped.
        QVERIFY(QFontMetrics(exam->font()).horizontalAdvance(exam->text()) <= m_side->width() - 2);
        push(Id::EXAM_TYPE_INDEX, "1");
        QTRY_COMPARE(exam->text(), QStringLiteral("Cat"));
        // The shrinking must not last: "Cat" needs little room and has to get a larger font than
        // the long name had. A font size reduced step by step from its last value would fail here.
        QVERIFY(exam->font().pixelSize() > smaller);
        // Only the indexes 0 and 1 exist in the two-entry list, so 4 must empty the label and not
        // leave "Cat" standing.
        push(Id::EXAM_TYPE_INDEX, "4");
        QTRY_COMPARE(exam->text(), QString());
    }

    void freezeHoldsTheFrameRate()
    {
        push(Id::SCANNING_FROZEN, "0");
        push(Id::FRAME_RATE, "25");
        QLabel *rate = sideLabel("frameRate");
        QLabel *mode = sideLabel("playMode");
        QTRY_COMPARE(rate->text(), QStringLiteral("25Hz"));
        QCOMPARE(mode->text(), QStringLiteral("LIVE"));

        push(Id::SCANNING_FROZEN, "1");
        QTRY_COMPARE(m_side->playMode(), SideBar::FROZEN_HELD);
        QCOMPARE(mode->text(), QStringLiteral("FROZEN"));
        // Freezing empties the rate as well as hiding it, so a stale number cannot reappear when
        // the label is shown again.
        QVERIFY(rate->isHidden() && rate->text().isEmpty());
        QVERIFY(!sideLabel("frameNumber")->isHidden() && !m_side->findChild<QWidget *>("playback")->isHidden());
        // A rate that arrives while frozen is not kept for later. After the return to live the
        // label is visible but still empty, and it fills only with the next report, even though
        // that one repeats the same 30.
        push(Id::FRAME_RATE, "30");
        push(Id::SCANNING_FROZEN, "0");
        QTRY_COMPARE(mode->text(), QStringLiteral("LIVE"));
        QVERIFY(!rate->isHidden());
        QCOMPARE(rate->text(), QString());
        push(Id::FRAME_RATE, "30");
        QTRY_COMPARE(rate->text(), QStringLiteral("30Hz"));

        // Value 1 gave "FROZEN", and 3 gives "REVIEW"; 0 leads back to live from either.
        push(Id::SCANNING_FROZEN, "3");
        QTRY_COMPARE(mode->text(), QStringLiteral("REVIEW"));
        push(Id::SCANNING_FROZEN, "0");
        QTRY_COMPARE(m_side->playMode(), SideBar::LIVE);
    }

    void workflowWithoutAPageKeepsThePage()
    {
        Workflows workflows;
        m_side->addWorkflows(&workflows);
        auto *stack = m_side->findChild<QStackedWidget *>();
        // Page 0 is the side bar's ordinary page and the workflow with id n has page n + 1. With
        // three workflows there would be four pages, with id 2 on page 3 and id 3 without one.
        const int pages = workflows.count() + 1;
        QCOMPARE(stack->count(), pages);
        // A panel is made and placed when its workflow first becomes current.
        QVERIFY(stack->findChildren<WorkflowWidget *>().isEmpty());
        Q_EMIT workflows.workflowActivated(1);
        QCOMPARE(stack->currentIndex(), 2);
        QCOMPARE(stack->currentWidget(), workflows.getSideBarWidget(1));
        // Only the panel of the activated workflow has been built, while the stack already had its
        // full number of pages. Building must therefore replace the page in its place; adding one
        // would shift the pages of the other workflows.
        QCOMPARE(stack->findChildren<WorkflowWidget *>().size(), 1);
        Q_EMIT workflows.workflowActivated(-1);
        // Leaving and coming back must show the same panel again. The unchanged page count proves
        // that the second activation did not build or insert another.
        Q_EMIT workflows.workflowActivated(1);
        QCOMPARE(stack->currentWidget(), workflows.getSideBarWidget(1));
        QCOMPARE(stack->count(), pages);
        QCOMPARE(workflows.getSideBarWidgets().size(), pages - 1);
        Q_EMIT workflows.workflowActivated(-1);
        // The id after the last workflow has no page.
        Q_EMIT workflows.workflowActivated(pages - 1);
        QCOMPARE(stack->currentIndex(), 0);
        Q_EMIT workflows.workflowActivated(-1);
        QCOMPARE(stack->currentIndex(), 0);
    }

    // Recording ---------------------------------------------------------------

    void fixedLengthRecordingStopsAndOpensTheSaveDialog()
    {
        push(Id::RECORDING_LENGTH, "4 sec");
        QTRY_COMPARE(m_side->recordLength(), 4000);
        // Forgets the messages so far, so the counts below belong to this recording alone.
        m_unit.clearReceived();
        m_side->startRecording();
        const QList<Ctl_Msg> starts = received(Ctl_MsgTypes::CTL_MSG_RECORD_START);
        // The length setting "4 sec" is held in milliseconds and goes into the start message in
        // the same unit.
        QCOMPARE(starts.size(), 1);
        QCOMPARE(Ctl_Args::decode<Ctl_Args::RecordStart>(starts.at(0)).length, 4000);
        QCOMPARE(m_side->playMode(), SideBar::RECORDING);
        QLabel *mode = sideLabel("playMode");
        QStringList shown{recordedTime(mode)};
        // The ticks of the record timer, without waiting for it.
        for (int tick = 1; tick < 8; ++tick) {
            // A tick stands for half a second and the label shows whole seconds left. That gives
            // the first text from startRecording() and seven more from the ticks: 4, 4, 3, 3, 2,
            // 2, 1, 1.
            m_side->recordTick();
            shown << recordedTime(mode);
        }
        QCOMPARE(shown, (QStringList{"4", "4", "3", "3", "2", "2", "1", "1"}));
        QVERIFY(m_side->isRecording());
        QVERIFY(received(Ctl_MsgTypes::CTL_MSG_RECORD_STOP).isEmpty());

        // The eighth tick completes 8 × 500 ms = 4000 ms. It sends exactly one stop message,
        // returns the bar to live and puts the save dialog for a video on top of the button bar.
        m_side->recordTick();
        QVERIFY(!m_side->isRecording());
        QCOMPARE(m_side->playMode(), SideBar::LIVE);
        QCOMPARE(received(Ctl_MsgTypes::CTL_MSG_RECORD_STOP).size(), 1);
        auto *saveDialog = m_bar->Find<SaveFileDialog>();
        QVERIFY(saveDialog);
        QCOMPARE(saveDialog->type(), SaveFileDialog::SAVE_VIDEO);
        QCOMPARE(m_bar->ActiveHandler(), saveDialog);
    }

    void openEndedRecordingCountsUpAndStopsAtItsMaximum()
    {
        // With no space left the first tick would stop the recording for that reason, as
        // fullDiskStopsTheRecording() shows, and the time limit tested here would never be
        // reached.
        if (SaveFileDialog::checkFileSystemAvailableSpace(SaveFileDialog::rootDir()) == 0)
            QSKIP("the disk of this machine is too full for the free-space rule");
        push(Id::RECORDING_SPLIT, "Off");
        push(Id::RECORDING_LENGTH, "Start/Stop");
        // A negative length marks a recording without a fixed end. The counter also starts from
        // this -1000 and runs downwards, which the sums further down rely on.
        QTRY_COMPARE(m_side->recordLength(), -1000);
        QCOMPARE(m_side->splitLength(), -1);
        m_unit.clearReceived();
        // The argument -1 sets no limit for this recording. With splitting off as well, the
        // general maximum of 1800 seconds applies, and the start message carries length 0, because
        // the control manager is not told an end.
        m_side->startRecording(-1);
        QCOMPARE(Ctl_Args::decode<Ctl_Args::RecordStart>(received(Ctl_MsgTypes::CTL_MSG_RECORD_START).at(0)).length, 0);
        QCOMPARE(m_side->maximumLength(), 1800);
        QVERIFY(!m_side->autoRestart());
        QLabel *mode = sideLabel("playMode");
        QCOMPARE(recordedTime(mode), QStringLiteral("0"));
        m_side->recordTick();
        QCOMPARE(recordedTime(mode), QStringLiteral("0"));
        m_side->recordTick();
        QCOMPARE(recordedTime(mode), QStringLiteral("1"));
        // Two ticks came before and the loop adds 117, which makes 119 ticks or 59.5 seconds,
        // still shown as "59". The tick after it reaches 60 seconds and changes the form to
        // "1:00".
        for (int tick = 2; tick < 119; ++tick)
            m_side->recordTick();
        QCOMPARE(recordedTime(mode), QStringLiteral("59"));
        m_side->recordTick();
        QCOMPARE(recordedTime(mode), QStringLiteral("1:00"));
        m_side->recordTick();
        m_side->recordTick();
        QCOMPARE(recordedTime(mode), QStringLiteral("1:01"));
        // The second condition only keeps a recording that fails to stop from looping for ever. At
        // 500 a tick it allows 7200 ticks, or 3600 seconds, twice the maximum.
        while (m_side->isRecording() && m_side->timeCounter() > -1000 - 2000 * 1800)
            m_side->recordTick();
        QVERIFY(!m_side->isRecording());
        // The counter falls by 500 with each tick from -1000. The maximum of 1800 seconds takes
        // 3600 ticks, so it stands at -1801000; one tick more or less would show here.
        QCOMPARE(m_side->timeCounter(), -1000 - 3600 * 500); // the tick that reached 1800 s
        QCOMPARE(messageText(QStringLiteral("ERROR!")),
            QStringLiteral("Current Recording time exceeds the maximum allowed recording length. Recording is "
                           "being stopped."));
        QVERIFY(m_bar->Find<SaveFileDialog>());
    }

    void recordKeyLimitIsItsOwnMaximum()
    {
        if (SaveFileDialog::checkFileSystemAvailableSpace(SaveFileDialog::rootDir()) == 0)
            QSKIP("the disk of this machine is too full for the free-space rule");
        push(Id::RECORDING_SPLIT, "5 min");
        push(Id::RECORDING_LENGTH, "Start/Stop");
        QTRY_COMPARE(m_side->splitLength(), 300);
        // A limit given with the call wins over the split length of 300 seconds and also switches
        // the automatic restart off, so reaching it ends the recording for good.
        m_side->startRecording(3);
        QCOMPARE(m_side->maximumLength(), 3);
        QVERIFY(!m_side->autoRestart());
        int ticks = 0;
        while (m_side->isRecording() && ticks < 100) {
            m_side->recordTick();
            ++ticks;
        }
        // 3 seconds at two ticks a second. The bound of 100 in the loop is there so that a limit
        // that is ignored ends in a failed comparison and not in an endless loop.
        QCOMPARE(ticks, 6); // the tick that shows 3 s
        QVERIFY(message(QStringLiteral("ERROR!")));
        QVERIFY(!m_bar->Find<AutoRecordingRestart>());
    }

    void splitRecordingRestartsOneTickAfterTheSaveCompletes()
    {
        if (SaveFileDialog::checkFileSystemAvailableSpace(SaveFileDialog::rootDir()) == 0)
            QSKIP("the disk of this machine is too full for the free-space rule");
        push(Id::RECORDING_LENGTH, "Start/Stop");
        push(Id::RECORDING_SPLIT, "5 min");
        QTRY_COMPARE(m_side->splitLength(), 300);
        m_side->startRecording(-1);
        // An open-ended recording with splitting on is cut at the split length, 300 seconds, and
        // restarts by itself. The fixed maximum of 1800 seconds does not come into play.
        QVERIFY(m_side->autoRestart());
        QCOMPARE(m_side->maximumLength(), 300);
        while (m_side->isRecording())
            m_side->recordTick();
        // Turns the counter into recorded seconds. After 600 ticks it is -1000 - 600 × 500 =
        // -301000, and (-750 + 301000) / 1000 gives 300 in whole numbers; one tick earlier the
        // result is 299.
        QCOMPARE((-750 - m_side->timeCounter()) / 1000, 300);
        QVERIFY(m_bar->Find<SaveFileDialog>());
        auto *restart = m_bar->Find<AutoRecordingRestart>();
        QVERIFY(restart);
        QCOMPARE(restart->title(), QStringLiteral("Restart recording"));
        // Reaching a split is normal operation, so unlike at the maximum no error message may
        // appear. The save dialog and the restart dialog stand on the bar together.
        QVERIFY(!message(QStringLiteral("ERROR!")));

        // The answers to the progress questions, taken from the front. The handler holds the list
        // by reference and answers 100 once it is empty, because takeFirst() must not be called on
        // an empty list.
        QList<int> percents{40, 100, 100};
        m_unit.controlManager().setHandler(Ctl_MsgTypes::CTL_MSG_SAVE_COMPLETION_PERCENTAGE,
            [&percents](const Ctl_Msg &request) -> std::optional<Ctl_Msg> {
                Ctl_Msg reply = request;
                reply.status = CPF_OK;
                const int percent = percents.isEmpty() ? 100 : percents.takeFirst();
                Ctl_Args::encode(Ctl_Args::SaveProgress{percent}, reply);
                return reply;
            });
        m_unit.clearReceived();
        restart->restartTick(); // 40 %
        // Seeing 100 % is not yet enough to start. This tick only notes that the save is complete
        // and the one after it begins the next recording, so the checks in between must find no
        // start message.
        restart->restartTick(); // 100 %: seen complete
        QVERIFY(!m_side->isRecording());
        QVERIFY(received(Ctl_MsgTypes::CTL_MSG_RECORD_START).isEmpty());
        // The restart dialog removes itself when its work is done. The QPointer becomes null once
        // the object is deleted, which drainDeletes() brings about, and so shows that it did not
        // stay behind; the plain pointer must not be used after that.
        QPointer<AutoRecordingRestart> guard(restart);
        restart->restartTick(); // the tick after
        QVERIFY(m_side->isRecording());
        QCOMPARE(received(Ctl_MsgTypes::CTL_MSG_RECORD_START).size(), 1);
        drainDeletes();
        QVERIFY(!guard);
    }

    void failedSavePercentageEndsTheRestart()
    {
        push(Id::RECORDING_LENGTH, "Start/Stop");
        push(Id::RECORDING_SPLIT, "5 min");
        QTRY_COMPARE(m_side->splitLength(), 300);
        // Installed directly, without a recording before it, since only its reaction to a failed
        // progress question is tested.
        auto *restart = new AutoRecordingRestart(*m_side);
        QVERIFY(restart->Install(-1, true));
        m_unit.controlManager().setHandler(
            Ctl_MsgTypes::CTL_MSG_SAVE_COMPLETION_PERCENTAGE, [](const Ctl_Msg &request) -> std::optional<Ctl_Msg> {
                Ctl_Msg reply = request;
                reply.status = CPF_INV_STATE;
                return reply;
            });
        QPointer<AutoRecordingRestart> guard(restart);
        // One failed answer ends the attempt: there is no second try, the message names the
        // returned status, and the dialog deletes itself without starting a recording.
        restart->restartTick();
        QCOMPARE(messageText(QStringLiteral("ERROR!")),
            QStringLiteral("Restart recording failed!\nCtl_MgrIf::saveComplete returned %1").arg(CPF_INV_STATE));
        drainDeletes();
        QVERIFY(!guard);
        QVERIFY(!m_side->isRecording());
    }

    // Nothing writable above the reserve: the first tick stops the recording.
    void fullDiskStopsTheRecording()
    {
        sim::InternalStoreSim store(DeviceRoot::root());
        QVERIFY(store.setUsedPercent(100));
        push(Id::RECORDING_LENGTH, "Start/Stop");
        QTRY_COMPARE(m_side->recordLength(), -1000);
        m_side->startRecording(-1);
        m_side->recordTick();
        // The store is put back before the checks. A failing QVERIFY leaves the function at once,
        // and later recording tests would then find the disk still full.
        QVERIFY(store.install());
        QVERIFY(!m_side->isRecording());
        QCOMPARE(m_side->playMode(), SideBar::LIVE);
        QCOMPARE(messageText(QStringLiteral("ERROR!")),
            QStringLiteral("Current Recording time exceeds the maximum available disk space. Stopping "
                           "recording.\n\nFree space from the internal drive to allow longer recordings."));
        QCOMPARE(sideLabel("playMode")->text(), QStringLiteral("LIVE"));
    }

    // A recording the control manager refuses is not shown as running.
    void refusedRecordingIsNotShown()
    {
        // Answers the start request with an error status. The side bar has to look at the reply
        // before it changes to recording, otherwise it would count seconds of a recording that
        // does not exist.
        m_unit.controlManager().setHandler(
            Ctl_MsgTypes::CTL_MSG_RECORD_START, [](const Ctl_Msg &request) -> std::optional<Ctl_Msg> {
                Ctl_Msg reply = request;
                reply.status = CPF_INV_STATE;
                return reply;
            });
        m_side->startRecording(-1);
        QVERIFY(!m_side->isRecording());
        QCOMPARE(m_side->playMode(), SideBar::LIVE);
        QVERIFY(message(QStringLiteral("ERROR!")));
    }

    // Battery -----------------------------------------------------------------

    void batteryBandsByCapacity_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("mains");
        QTest::addColumn<QColor>("colour");
        // Milliseconds to the next warning, where 0 means that no warning timer runs.
        QTest::addColumn<int>("alarm");
        QTest::addColumn<bool>("countdown");
        // Below 5 % on battery the countdown takes the place of the warnings, so the interval is 0
        // although the colour is red. From 5 to 19 % the gauge stays red and warns after 10
        // seconds, from 20 to 39 % it is yellow and warns after a minute, and from 40 % it is
        // green and silent.
        QTest::newRow("4 % on battery") << 4 << false << QColor(Qt::red) << 0 << true;
        QTest::newRow("0 % on battery") << 0 << false << QColor(Qt::red) << 0 << true;
        QTest::newRow("5 %") << 5 << false << QColor(Qt::red) << 10000 << false;
        QTest::newRow("19 %") << 19 << false << QColor(Qt::red) << 10000 << false;
        QTest::newRow("20 %") << 20 << false << QColor(Qt::yellow) << 60000 << false;
        QTest::newRow("39 %") << 39 << false << QColor(Qt::yellow) << 60000 << false;
        QTest::newRow("40 %") << 40 << false << QColor(Qt::darkGreen) << 0 << false;
        // The same 4 % that starts a countdown on battery is harmless on mains: green, with no
        // warning and no countdown.
        QTest::newRow("4 % on mains") << 4 << true << QColor(Qt::darkGreen) << 0 << false;
    }
    void batteryBandsByCapacity()
    {
        QFETCH(int, percent);
        QFETCH(bool, mains);
        QFETCH(QColor, colour);
        QFETCH(int, alarm);
        QFETCH(bool, countdown);
        // "Not charging" keeps the charging animation out of the picture, so in the mains row the
        // colour follows from the mains alone.
        battery(percent, mains, "Not charging");
        // A gauge of the test's own, which has read nothing before. Its state comes from the one
        // poll below and not from what the side bar's gauge went through in other tests.
        BatteryWidget gauge;
        gauge.setStatusC();
        QVERIFY(gauge.isPresent());
        QCOMPARE(gauge.segmentColour(), colour);
        QCOMPARE(gauge.alarmInterval(), alarm);
        QCOMPARE(ShutdownDialog::running() != nullptr, countdown);
        if (countdown) {
            QVERIFY(!ShutdownDialog::running()->isCancellable());
            QCOMPARE(
                ShutdownDialog::running()->textField()->label(), QStringLiteral("Low battery, shutting down now!"));
        }
    }

    // The gauge guards the battery from its readings, not from painting: with
    // the side bar hidden in full screen the countdown still starts and ends
    // in the power-off.
    void emptyBatteryPowersOffInFullScreen_data()
    {
        QTest::addColumn<bool>("frozen");
        QTest::newRow("live") << false;
        QTest::newRow("frozen: the countdown is refused but runs") << true;
    }
    void emptyBatteryPowersOffInFullScreen()
    {
        QFETCH(bool, frozen);
        fullScreen(true, frozen);
        BatteryWidget *gauge = m_side->getBattery();
        QVERIFY(!gauge->isVisible());
        battery(4, false);
        gauge->setStatusC(); // the status timer's poll
        ShutdownDialog *countdown = ShutdownDialog::running();
        QVERIFY(countdown);
        // While frozen the button bar does not take the dialog, so it cannot be found there, yet
        // it exists and counts. Whoever looks for a countdown must ask ShutdownDialog::running(),
        // not the bar.
        QCOMPARE(m_bar->Find<ShutdownDialog>() == countdown, !frozen);
        QCOMPARE(countdown->count(), 5);
        QCOMPARE(countdown->textField()->textLabel()->text(), QStringLiteral(" "));
        // The status timer keeps polling while the battery stays at 4 %. A poll must not replace
        // the countdown, or it would begin again at 5 each time and never reach the power-off.
        gauge->setStatusC();
        QCOMPARE(ShutdownDialog::running(), countdown); // no second countdown

        // Four ticks bring the count from 5 to 1 and nothing may be called yet. The fifth, below,
        // calls the shutdown tool.
        for (int second = 1; second < 5; ++second)
            countdown->updateCountDown();
        QVERIFY(shutdowns().isEmpty());
        countdown->updateCountDown();
        QCOMPARE(shutdowns(), kShutdownCall);
        bool powerOff = false;
        for (SmartDialog *dialog : m_bar->FindAll<SmartDialog>())
            powerOff = powerOff || dialog->title() == u"power off";
        // The closing "power off" dialog appears only where the bar accepts dialogs. In the frozen
        // row the tool is called without it, so the power-off must not depend on that dialog.
        QCOMPARE(powerOff, !frozen);
        // A tick that comes late, after the power-off was asked for, must not ask for it a second
        // time.
        countdown->updateCountDown();
        QCOMPARE(shutdowns().size(), 1);
    }

    void hardwareMonitorVoltageTakesOverTheGuard()
    {
        battery(4, false);
        BatteryWidget gauge;
        // Given before the poll. From then on the voltage decides and the 4 % from the gauge file
        // is no longer used: without this line the same poll would turn the gauge red and start
        // the countdown.
        gauge.setVoltage(10800);
        gauge.setStatusC();
        QCOMPARE(gauge.readings(), 15);
        QCOMPARE(gauge.segmentColour(), QColor(Qt::darkGreen));
        QVERIFY(!ShutdownDialog::running());
        QCOMPARE(gauge.alarmInterval(), 0);
    }

    void alarmsByLevel_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<int>("next");
        QTest::addColumn<bool>("sound");
        // The "next" column is the interval after a warning has sounded, which differs from the
        // first one the poll sets: at 10 % and 19 % it grows from 10 seconds to 60, at 7 % to 30,
        // and only at 4 % it stays at 10.
        QTest::newRow("4 %") << 4 << false << 10000 << true;
        QTest::newRow("7 % while recording") << 7 << true << 30000 << true;
        QTest::newRow("10 %") << 10 << false << 60000 << true;
        QTest::newRow("19 %") << 19 << false << 60000 << true;
        QTest::newRow("20 %: the yellow timer ends") << 20 << false << 0 << false;
    }
    void alarmsByLevel()
    {
        QFETCH(int, percent);
        QFETCH(bool, recording);
        QFETCH(int, next);
        QFETCH(bool, sound);
        if (recording) {
            push(Id::RECORDING_LENGTH, "Start/Stop");
            QTRY_COMPARE(m_side->recordLength(), -1000);
            m_side->startRecording(-1);
        }
        battery(percent, false);
        BatteryWidget gauge;
        gauge.setStatusC();
        // At 4 % the poll has also started a countdown. It is removed so that powerAlarm() is
        // tested alone; in the other rows there is none and deleting null does nothing.
        delete ShutdownDialog::running();
        // Comes after the recording was started and the battery polled, so that the messages
        // checked below are those of powerAlarm() only.
        m_unit.clearReceived();
        gauge.powerAlarm();
        QCOMPARE(gauge.alarmInterval(), next);
        QCOMPARE(m_unit.sounds(), sound ? QList<int>{AUDIO_ALARM} : QList<int>{});
        // A low-battery alarm ends a running recording while there is still charge to do so in
        // order: one stop message, and a notice that gives the reason.
        if (recording) {
            QVERIFY(!m_side->isRecording());
            QCOMPARE(messageText(QStringLiteral("Stopping Recording")),
                QStringLiteral("Stopping Recording due to low battery level."));
            QCOMPARE(received(Ctl_MsgTypes::CTL_MSG_RECORD_STOP).size(), 1);
        }
        // Once mains is back, an alarm that still fires must not set a new interval, or the
        // warnings would go on while the battery charges.
        battery(percent, true);
        gauge.setStatusC();
        gauge.powerAlarm();
        QCOMPARE(gauge.alarmInterval(), 0);
    }

    void chargingAnimationCyclesOnMains()
    {
        battery(30, true, "Charging");
        BatteryWidget gauge;
        gauge.setStatusC();
        QVERIFY(gauge.isCharging());
        // While charging, the level shown belongs to the animation and not to the charge: it
        // starts at 0.5 for 30 %.
        QCOMPARE(gauge.shownLevel(), 0.5f);
        QList<float> steps;
        for (int i = 0; i < 5; ++i) {
            gauge.animateChargingLevel();
            steps << gauge.shownLevel();
        }
        // Steps of a quarter that start again at 0 after 1. Comparing floats for equality is sound
        // here, because multiples of 0.25 are represented exactly.
        QCOMPARE(steps, (QList<float>{0.75f, 1.0f, 0.0f, 0.25f, 0.5f}));
        // A full battery on mains counts as charging too. "Not charging" does not, and then the
        // real level of 0.3 is shown again.
        battery(30, true, "Full");
        gauge.setStatusC();
        QVERIFY(gauge.isCharging());
        battery(30, true, "Not charging");
        gauge.setStatusC();
        QVERIFY(!gauge.isCharging());
        QCOMPARE(gauge.shownLevel(), 0.3f);
        battery(30, true, "Charging");
        gauge.setStatusC();
        QVERIFY(gauge.isCharging());
        // The status text alone is not enough: with "Charging" but no mains, the gauge must not
        // count as charging.
        battery(30, false, "Charging");
        gauge.setStatusC();
        QVERIFY(!gauge.isCharging());
    }

    // A reading that is not a number is no reading: the battery counts as
    // absent for that poll (an empty-battery power-off would follow from
    // reading it as 0 %).
    void gaugeReadingsThatAreNoNumbers_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("mains");
        const QString gauge = QLatin1String(sim::PowerSupplySim::kGaugeFolder);
        QTest::newRow("empty capacity") << gauge + "capacity" << QByteArray() << false << false;
        QTest::newRow("garbage capacity") << gauge + "capacity" << QByteArray("\x01\xff?\n") << false << false;
        QTest::newRow("negative capacity") << gauge + "capacity" << QByteArray("-3\n") << false << false;
        QTest::newRow("garbage time") << gauge + "time_to_empty_avg" << QByteArray("soon\n") << false << false;
        QTest::newRow("no status") << gauge + "status" << QByteArray() << false << false;
        // Too large is still a number, so the battery stays present; the level is held at 1.0 at
        // most. A negative number, in contrast, counts as no reading.
        QTest::newRow("capacity above 100") << gauge + "capacity" << QByteArray("104\n") << true << false;
    }
    void gaugeReadingsThatAreNoNumbers()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(bool, present);
        QFETCH(bool, mains);
        battery(80, false);
        // Spoils one file only, after battery() has written valid readings to the others, so the
        // outcome can be traced to this file.
        QVERIFY(m_power->writeRaw(file, content));
        BatteryWidget gauge;
        gauge.setStatusC();
        QCOMPARE(gauge.isPresent(), present);
        QCOMPARE(gauge.onMains(), mains);
        QVERIFY(!ShutdownDialog::running());
        QVERIFY(gauge.level() <= 1.0f);
        gauge.grab(); // paints without trouble
        // Writes valid files again. battery() in cleanup() sets only capacity, mains and status,
        // and would leave a spoilt time file as it is.
        QVERIFY(m_power->install());
    }

    void missingMainsFileMeansBatteryPower()
    {
        battery(80, true);
        QVERIFY(m_power->remove(QLatin1String(sim::PowerSupplySim::kOnlineFile)));
        BatteryWidget gauge;
        // The gauge first believes it is on mains. The poll has to correct that when the file is
        // missing, because a gauge that kept the old belief would never guard the battery.
        gauge.setACPresent(true);
        gauge.setStatusC();
        QVERIFY(!gauge.onMains());
        QVERIFY(gauge.isPresent());
        QVERIFY(m_power->install());
    }

    void tooltipShowsChargeAndTime_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("mains");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("text");
        QTest::newRow("on battery") << 85 << false << 120 << "85% | Remaining: 120m";
        QTest::newRow("on mains") << 85 << true << 45 << "85% | Until Full: 45m";
        // Very long times are not shown as minutes: 2000 gives "Infinite" instead of "Remaining:
        // 2000m".
        QTest::newRow("never") << 85 << false << 2000 << "85% | Infinite";
    }
    void tooltipShowsChargeAndTime()
    {
        QFETCH(int, percent);
        QFETCH(bool, mains);
        QFETCH(int, minutes);
        QFETCH(QString, text);
        battery(percent, mains, "Not charging");
        // The time to full and the time to empty are separate readings, and the one that belongs
        // to the row's mains state is set.
        QVERIFY(mains ? m_power->setTimeToFull(minutes) : m_power->setTimeToEmpty(minutes));
        BatteryWidget *gauge = m_side->getBattery();
        gauge->setStatusC();
        // Sent straight to the gauge, which handles it before sendEvent() returns. Neither a real
        // mouse nor the usual hover delay is needed.
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), gauge->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(gauge, &help);
        QCOMPARE(QToolTip::text(), text);
        // Hides the tip so that the next row cannot read the text of this one.
        QToolTip::hideText();
    }

    // Shutdown and hardware failure -------------------------------------------

    void cancellableCountdownCountsAloudAndCancels()
    {
        ShutdownDialog::draw("System shut down", true);
        ShutdownDialog *countdown = ShutdownDialog::running();
        QVERIFY(countdown && m_bar->ActiveHandler() == countdown);
        QLabel *value = countdown->textField()->textLabel();
        QCOMPARE(countdown->textField()->label(), QStringLiteral("System shut down"));
        QStringList shown{value->text()};
        // Eight ticks after the first text give nine entries, from 10 seconds down to 2. Entry 7
        // is therefore "in 3 seconds".
        for (int second = 1; second < 9; ++second) {
            countdown->updateCountDown();
            shown << value->text();
        }
        QCOMPARE(shown.first(), QStringLiteral("in 10 seconds"));
        QCOMPARE(shown.at(7), QStringLiteral("in 3 seconds"));
        QCOMPARE(shown.last(), QStringLiteral("in 2 seconds"));
        // At a count of 1 the text becomes "now", one tick before the power-off would follow. The
        // countdown can still be cancelled at this point.
        countdown->updateCountDown();
        QCOMPARE(value->text(), QStringLiteral("now"));

        // Only one countdown exists at a time. A second request is dropped, and neither its text
        // nor its cancellable flag touches the running one, whose count stays at 1.
        ShutdownDialog::draw("Another", false);
        QCOMPARE(ShutdownDialog::running(), countdown);
        QCOMPARE(countdown->count(), 1);

        // The cast relies on the layout of the dialog: field 0 is the text and field 1 holds the
        // button. A field added before it would make the cast wrong.
        auto *cancel = static_cast<ButtonField *>(countdown->field(1));
        cancel->buttons().constFirst()->click();
        drainDeletes();
        QVERIFY(!ShutdownDialog::running());
        QVERIFY(shutdowns().isEmpty());

        // After a cancel a new request must be accepted and begin at 10 again, which fails if the
        // cancelled dialog is still registered as running.
        ShutdownDialog::draw("System shut down", true);
        QCOMPARE(ShutdownDialog::running()->count(), 10);
    }

    void backKeyClosesEvenTheEmptyBatteryCountdown()
    {
        ShutdownDialog::draw("Low battery, shutting down now!", false);
        QVERIFY(ShutdownDialog::running());
        // The Back key is the last soft key, and the soft keys lie on F1 onwards; with eight of
        // them it would be F8. It closes the countdown even though this one was drawn as not
        // cancellable.
        pressKey(Qt::Key_F1 + Veltrin::SoftKeyCount() - 1);
        drainDeletes();
        QVERIFY(!ShutdownDialog::running());
        QVERIFY(shutdowns().isEmpty());
    }

    void hardwareFailureNotice()
    {
        auto *notice = new HardwareFailureDialog;
        QVERIFY(notice->Install(-1, true));
        QCOMPARE(notice->title(), QStringLiteral("HARDWARE FAILURE"));
        QVERIFY(notice->dialogWindow()->isFull());
        auto *text = static_cast<StaticTextField *>(notice->field(0));
        QVERIFY(text->textLabel()->wordWrap());
        QCOMPARE(text->textLabel()->text(),
            QStringLiteral("There is a temporary hardware failure.\nPlease power off the "
                           "machine.\nPlease reboot the machine once it has powered "
                           "off."));
        QVERIFY(!notice->getButtonName(Veltrin::SoftKeyCount() - 1).isEmpty()); // the Back key
    }

    // Alarms, radio and USB buttons -------------------------------------------

    void alarmShowsAndBeepsOnce()
    {
        AlarmStatus *fan = nullptr;
        // Picks the alarm by its text, since the side bar holds several AlarmStatus children.
        // Without a match the pointer stays null and the check below ends the test.
        for (AlarmStatus *alarm : m_side->findChildren<AlarmStatus *>())
            fan = alarm->alarmText() == u"Fan is stuck!" ? alarm : fan;
        QVERIFY(fan);
        QCOMPARE(fan->picture(), QStringLiteral(":/icons/fan-alarm-32.png"));
        // Overwrites the last sound with a marker. The alarm beeped if the value afterwards is
        // AUDIO_ERROR, and kept silent if the marker is still there.
        VeltrinApplication::clearAudio(AUDIO_INVALID);
        m_side->setFanAlarm(true);
        QVERIFY(fan->isAlarmShown() && !fan->isHidden());
        QCOMPARE(fan->iconSize(), QSize(32, 32));
        QCOMPARE(VeltrinApplication::audio(), AUDIO_ERROR);
        VeltrinApplication::clearAudio(AUDIO_INVALID);
        // The hardware reports a lasting alarm again and again. Only the change from off to on may
        // sound, otherwise the device would beep at each report.
        m_side->setFanAlarm(true);
        QCOMPARE(VeltrinApplication::audio(), AUDIO_INVALID);
        m_side->setFanAlarm(false);
        QVERIFY(!fan->isAlarmShown() && fan->isHidden());
        QCOMPARE(fan->iconSize(), QSize(0, 0));
        m_side->setFanAlarm(false);
        QVERIFY(fan->isHidden());
    }

    void bluetoothIconByState_data()
    {
        QTest::addColumn<int>("enabled");
        QTest::addColumn<int>("paired");
        QTest::addColumn<int>("state");
        QTest::newRow("off") << 0 << 0 << int(BluetoothStatus::DISABLED);
        QTest::newRow("paired without radio") << 0 << 1 << int(BluetoothStatus::DISABLED);
        QTest::newRow("on") << 1 << 0 << int(BluetoothStatus::ENABLED);
        QTest::newRow("paired") << 1 << 1 << int(BluetoothStatus::PAIRED);
        // Status record 8: enabled in bit 0, paired in bit 1.
        QTest::newRow("record 3") << (3 & 1) << (3 & 2) << int(BluetoothStatus::PAIRED);
        QTest::newRow("record 2") << (2 & 1) << (2 & 2) << int(BluetoothStatus::DISABLED);
    }
    void bluetoothIconByState()
    {
        QFETCH(int, enabled);
        QFETCH(int, paired);
        QFETCH(int, state);
        BluetoothStatus *button = BluetoothStatus::Instance();
        button->setConnected(enabled, paired);
        QCOMPARE(int(button->state()), state);
        QCOMPARE(button->iconSize(), QSize(24, 24));
    }

    // A status reported again keeps the picture shown; a changed one gets
    // its own. Qt's pixmap cache keeps a name for every new picture drawn,
    // for good, and the reports repeat all day.
    void aRepeatedStatusKeepsItsPicture_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Bluetooth") << QStringLiteral("bluetooth");
        QTest::newRow("USB") << QStringLiteral("usb");
    }
    void aRepeatedStatusKeepsItsPicture()
    {
        QFETCH(QString, button);
        const bool bluetooth = button == QLatin1String("bluetooth");
        QPushButton *status = bluetooth ? static_cast<QPushButton *>(BluetoothStatus::Instance())
                                        : static_cast<QPushButton *>(UsbStatus::Instance());
        // Reports a status and returns the cache key of the icon shown after it. The key changes
        // when a new picture is set, so equal keys mean that the picture was left alone.
        const auto report = [&](bool on) {
            if (bluetooth)
                BluetoothStatus::Instance()->setConnected(on, on);
            else
                UsbStatus::Instance()->setConnected(on, on);
            return status->icon().cacheKey();
        };
        const qint64 on = report(true);
        QCOMPARE(report(true), on);
        const qint64 off = report(false);
        QVERIFY(off != on);
        QCOMPARE(report(false), off);
        // Going back on only has to differ from off. Whether the first picture is used again or a
        // new one is drawn is left open.
        QVERIFY(report(true) != off);
    }

    void wifiArcsFollowTheSettings_data()
    {
        QTest::addColumn<QByteArray>("enabled");
        QTest::addColumn<QByteArray>("connected");
        QTest::addColumn<int>("strength");
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("arcs");
        QTest::newRow("60") << QByteArray("On") << QByteArray("On") << 60 << true << 2;
        // The limits are tested on both sides: 75 still lights two arcs and 76 lights the third.
        // Without a connection no arc is lit, even with a strength of 90.
        QTest::newRow("75") << QByteArray("On") << QByteArray("On") << 75 << true << 2;
        QTest::newRow("76") << QByteArray("On") << QByteArray("On") << 76 << true << 3;
        QTest::newRow("26") << QByteArray("On") << QByteArray("On") << 26 << true << 1;
        QTest::newRow("not connected") << QByteArray("On") << QByteArray("Off") << 90 << true << 0;
        QTest::newRow("switched off") << QByteArray("OFF") << QByteArray("Off") << 0 << false << 0;
    }
    void wifiArcsFollowTheSettings()
    {
        QFETCH(QByteArray, enabled);
        QFETCH(QByteArray, connected);
        QFETCH(int, strength);
        QFETCH(bool, on);
        QFETCH(int, arcs);
        push(Id::WIFI_ENABLED, enabled);
        push(Id::WIFI_CONNECTED, connected);
        push(Id::WIFI_SIGNAL_STRENGTH, QByteArray::number(strength));
        WifiStatus *button = WifiStatus::Instance();
        QTRY_COMPARE(button->signalStrength(), strength);
        QTRY_COMPARE(button->wifiEnabled(), on);
        QTRY_COMPARE(button->litArcs(), arcs);
    }

    void statusButtonsOpenAndCloseTheirDialog_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("USB") << 0;
        QTest::newRow("Bluetooth") << 1;
        QTest::newRow("WiFi") << 2;
    }
    void statusButtonsOpenAndCloseTheirDialog()
    {
        QFETCH(int, which);
        QPushButton *buttons[] = {UsbStatus::Instance(), BluetoothStatus::Instance(), WifiStatus::Instance()};
        // Looks the dialog up anew at each call instead of keeping a pointer, because closing
        // deletes it.
        auto open = [this, which] {
            switch (which) {
            case 0: return m_bar->Find<UsbDialog>() != nullptr;
            case 1: return m_bar->Find<BluetoothDialog>() != nullptr;
            default: return m_bar->Find<WifiDialog>() != nullptr;
            }
        };
        // Some other dialog is open when the button is clicked. The click must close it and leave
        // the status dialog as the only handler; the QPointer shows that the other one is really
        // deleted.
        QPointer<SmartDialog> other = new SmartDialog(QStringLiteral("Other"));
        QVERIFY(other->Install(-1, true));
        buttons[which]->click();
        drainDeletes();
        QVERIFY(!other);
        QVERIFY(open());
        QCOMPARE(m_bar->handlerCount(), 1);
        // The same button works as a switch: a second click closes its dialog and leaves the bar
        // empty.
        buttons[which]->click();
        drainDeletes();
        QVERIFY(!open());
        QCOMPARE(m_bar->handlerCount(), 0);
    }

    void usbStickTurnsTheSideBarButtonGreen()
    {
        UsbStatus *usb = UsbStatus::Instance();
        QVERIFY(m_sticks->plug(QStringLiteral("/dev/sda1"), QStringLiteral("VET"), QStringLiteral("AB-12")));
        // Found by a blkid run the mount table's change starts: a process, slow to
        // start on a loaded machine.
        QTRY_COMPARE_WITH_TIMEOUT(UsbStatus::usbDir(QString()), QStringLiteral("/media/sda1"), kDriveScan);
        // Takes the stick out again and waits until the list is empty, so that a later test does
        // not begin with a drive that is just disappearing.
        QVERIFY(m_sticks->unplug(QStringLiteral("/dev/sda1")));
        QTRY_VERIFY_WITH_TIMEOUT(usb->drives().isEmpty(), kDriveScan);
    }

    // Top bar and clock -------------------------------------------------------

    void timeTextsAndTheNextMinute_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<bool>("h24");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("next");
        QTest::newRow("13:05 24h") << QTime(13, 5, 0) << true << "13:05" << 60000;
        // Only whole seconds count: at 20.9 seconds the wait is 60 - 20 = 40 seconds. The timer
        // then fires 0.9 seconds after the minute has changed and never shortly before it, when
        // the clock would show the old minute for another round.
        QTest::newRow("13:05 12h") << QTime(13, 5, 20, 900) << false << "01:05pm" << 40000;
        QTest::newRow("00:30 12h") << QTime(0, 30, 59) << false << "12:30am" << 1000;
    }
    void timeTextsAndTheNextMinute()
    {
        QFETCH(QTime, time);
        QFETCH(bool, h24);
        QFETCH(QString, text);
        QFETCH(int, next);
        QCOMPARE(TopBar::timeText(time, h24), text);
        QCOMPARE(TopBar::msToNextMinute(time), next);
    }

    void topBarShowsDateTimeAndPatient()
    {
        push(Id::TIME_FORMAT, "24");
        // An empty owner still leaves the separator " / " in its label, as the check below
        // expects.
        push(Id::PATIENT_OWNER, "");
        push(Id::PATIENT_NAME, "Bella");
        push(Id::PATIENT_ID, "A-17");
        // The patient ID was pushed last. Once it is shown, the owner and the name sent before it
        // have arrived too and can be compared without waiting.
        QTRY_COMPARE(topLabel("patientId")->text(), QStringLiteral("A-17"));
        QCOMPARE(topLabel("owner")->text(), QStringLiteral(" / "));
        QCOMPARE(topLabel("patient")->text(), QStringLiteral("Bella"));
        QCOMPARE(topLabel("caption")->text(), QStringLiteral("OWNER/PATIENT: "));
        // The minute may change between reading the clock and comparing. The button is right if it
        // shows the minute from before or the present one.
        const QString before = TopBar::timeText(QTime::currentTime(), true);
        QTRY_VERIFY(topButton("time")->text() == before
            || topButton("time")->text() == TopBar::timeText(QTime::currentTime(), true));
        QCOMPARE(topButton("date")->text(), QDate::currentDate().toString(Qt::TextDate));
        push(Id::TIME_FORMAT, "12");
        QTRY_VERIFY(topButton("time")->text().endsWith(QLatin1String("m")));
    }

    void hourTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("hour"); // -1: not an hour
        QTest::newRow("1pm") << "1pm" << 13;
        QTest::newRow("12pm is noon") << "12pm" << 12;
        QTest::newRow("12am is midnight") << "12am" << 0;
        QTest::newRow("upper case") << "3PM" << 15;
        QTest::newRow("24-hour") << "13" << 13;
        QTest::newRow("0") << "0" << 0;
        // With am or pm the hour runs from 1 to 12, so 13pm and 0am are refused although 13 and 0
        // alone are valid. Without it the range is 0 to 23, which excludes 24.
        QTest::newRow("24") << "24" << -1;
        QTest::newRow("13pm") << "13pm" << -1;
        QTest::newRow("0am") << "0am" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("option") << "-u" << -1;
        QTest::newRow("letters") << "1x" << -1;
    }
    void hourTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, hour);
        // The function returns an optional. Its empty state is mapped to -1, which no valid hour
        // can be, so one int column can describe both outcomes.
        QCOMPARE(SystemClock::hourFromText(text).value_or(-1), hour);
    }

    void clockDialogSetsTheClock_data()
    {
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("minute");
        // The numbers go to the date tool without leading zeros: 1pm and minute 5 become "13:5",
        // and 12am with 30 becomes "0:30".
        QTest::addColumn<QString>("argument");
        QTest::newRow("1pm") << "1pm"
                             << "5"
                             << "2026.12.11-13:5";
        QTest::newRow("12am") << "12am"
                              << "30"
                              << "2026.12.11-0:30";
        QTest::newRow("24-hour") << "23"
                                 << "59"
                                 << "2026.12.11-23:59";
    }
    void clockDialogSetsTheClock()
    {
        QFETCH(QString, hour);
        QFETCH(QString, minute);
        QFETCH(QString, argument);
        topButton("date")->click();
        auto *dialog = m_bar->Find<ClockDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Clock"));
        QCOMPARE(dialog->field(QStringLiteral("Year"))->value(), QString::number(QDate::currentDate().year()));
        QCOMPARE(dialog->field(QStringLiteral("Month"))->value(), QLocale::c().monthName(QDate::currentDate().month()));
        dialog->field(QStringLiteral("Year"))->setValue(QStringLiteral("2026"));
        dialog->field(QStringLiteral("Month"))->setValue(QStringLiteral("December"));
        dialog->field(QStringLiteral("Day"))->setValue(QStringLiteral("11"));
        dialog->field(QStringLiteral("Hour"))->setValue(hour);
        dialog->field(QStringLiteral("Min"))->setValue(minute);
        // Both counts and the signal spy are set up just before the click, so that what they show
        // comes from this update only.
        const qsizetype dates = calls(sim::ShellTools::kDate).size();
        const qsizetype hwclocks = calls(sim::ShellTools::kHwclock).size();
        QSignalSpy clockSet(SystemClock::instance(), &SystemClock::clockSet);
        // The button is taken from the last field, wherever that is. The check of its text right
        // after makes a changed layout fail clearly.
        auto *update = static_cast<ButtonField *>(dialog->field(dialog->fieldCount() - 1));
        QCOMPARE(update->buttons().constFirst()->text(), QStringLiteral("Update"));
        update->buttons().constFirst()->click();
        // One call of date must come, followed by a write to both real-time clocks. The signal is
        // emitted once for the whole update, not once for each tool.
        QCOMPARE(calls(sim::ShellTools::kDate).mid(dates), (QList<QStringList>{{"-s", argument}}));
        QCOMPARE(calls(sim::ShellTools::kHwclock).mid(hwclocks),
            (QList<QStringList>{{"-f", "/dev/rtc0", "-w"}, {"-f", "/dev/rtc1", "-w"}}));
        QCOMPARE(clockSet.size(), 1);
        QVERIFY(!message(QStringLiteral("ERROR!")));
        QCOMPARE(m_bar->ActiveHandler(), dialog); // the dialog stays open
    }

    void clockValuesAreCheckedFirst_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("minute");
        // In each row one value, or the combination of day and month, is wrong and the rest are
        // good, so the refusal can only come from that.
        QTest::newRow("31 November") << "2026"
                                     << "November"
                                     << "31"
                                     << "10"
                                     << "0";
        QTest::newRow("29 February 2026") << "2026"
                                          << "February"
                                          << "29"
                                          << "10"
                                          << "0";
        QTest::newRow("hour 25") << "2026"
                                 << "May"
                                 << "1"
                                 << "25"
                                 << "0";
        QTest::newRow("13pm") << "2026"
                              << "May"
                              << "1"
                              << "13pm"
                              << "0";
        QTest::newRow("minute 60") << "2026"
                                   << "May"
                                   << "1"
                                   << "10"
                                   << "60";
        QTest::newRow("year with letters") << "20x6"
                                           << "May"
                                           << "1"
                                           << "10"
                                           << "0";
        // The minute begins with a valid number but carries an option behind it. The whole text
        // has to be checked, since reading only the leading digits would let the rest through to
        // the command.
        QTest::newRow("an option for date") << "2026"
                                            << "May"
                                            << "1"
                                            << "10"
                                            << "0 --utc";
        QTest::newRow("empty day") << "2026"
                                   << "May"
                                   << ""
                                   << "10"
                                   << "0";
    }
    void clockValuesAreCheckedFirst()
    {
        QFETCH(QString, year);
        QFETCH(QString, month);
        QFETCH(QString, day);
        QFETCH(QString, hour);
        QFETCH(QString, minute);
        auto *dialog = new ClockDialog;
        QVERIFY(dialog->Install(-1, true));
        dialog->field(QStringLiteral("Year"))->setValue(year);
        dialog->field(QStringLiteral("Month"))->setValue(month);
        dialog->field(QStringLiteral("Day"))->setValue(day);
        dialog->field(QStringLiteral("Hour"))->setValue(hour);
        dialog->field(QStringLiteral("Min"))->setValue(minute);
        const qsizetype dates = calls(sim::ShellTools::kDate).size();
        dialog->update();
        // The error message alone does not prove enough: the date tool must not have been called
        // even once, because the check comes before the clock is touched.
        QCOMPARE(calls(sim::ShellTools::kDate).size(), dates);
        QVERIFY(messageText(QStringLiteral("ERROR!")).startsWith(QLatin1String("Invalid")));
    }

    void failingClockToolsAreReported_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("hwclocks");
        // If date fails, the real-time clocks are left alone and hwclock is not called. If hwclock
        // fails, both clocks are still tried, hence 2, and the message says that the time was set
        // but will not last.
        QTest::newRow("date") << sim::ShellTools::kDate << "The date and time could not be set." << 0;
        QTest::newRow("hwclock") << sim::ShellTools::kHwclock
                                 << "The time was set, but the real-time clock (/dev/rtc0, /dev/rtc1) could not be "
                                    "written; it will be lost at power-off."
                                 << 2;
    }
    void failingClockToolsAreReported()
    {
        QFETCH(QString, tool);
        QFETCH(QString, error);
        QFETCH(int, hwclocks);
        // Replaces one tool by a stub that fails, while the others keep working. cleanup()
        // installs the good tools again.
        QVERIFY(sim::StubTool::install(m_root, tool, "", 1));
        const qsizetype before = calls(sim::ShellTools::kHwclock).size();
        const SystemClock::Result result = SystemClock::instance()->set(
            QStringLiteral("2026"), 3, QStringLiteral("4"), QStringLiteral("5pm"), QStringLiteral("6"));
        QVERIFY(!result.ok);
        QCOMPARE(result.error, error);
        QCOMPARE(calls(sim::ShellTools::kHwclock).size() - before, hwclocks);

        // The same failure through the dialog, which opens with values that can be used as they
        // are. It must show the text of the result unchanged.
        auto *dialog = new ClockDialog;
        QVERIFY(dialog->Install(-1, true));
        dialog->update();
        QCOMPARE(messageText(QStringLiteral("ERROR!")), error);
    }

    // Pictures for people to look at ------------------------------------------

    void picturesOfTheBars()
    {
        QVERIFY(m_sticks->install());
        push(Id::SCAN_MODE, "B");
        push(Id::PROBE_TYPE, "C5-2");
        push(Id::FREQUENCY_OPTIONS, "3500,5000,7500");
        push(Id::FREQUENCY_INDEX, "1");
        push(Id::DEPTH_OPTIONS, "40,80,120,160");
        push(Id::DEPTH_INDEX, "2");
        push(Id::DISTANCE_UNITS, "cm");
        push(Id::SCAN_DIRECTION, "0");
        push(Id::EXAM_TYPE_INDEX, "1");
        push(Id::EXAM_TYPE_OPTIONS, "Abdomen,Bovine Repro,Cardiac");
        push(Id::AUTO, "1");
        push(Id::GAIN, "32");
        push(Id::NEAR_GAIN, "-3");
        push(Id::FAR_GAIN, "4");
        push(Id::SCANNING_FROZEN, "0");
        push(Id::FRAME_RATE, "28");
        push(Id::WIFI_ENABLED, "On");
        push(Id::WIFI_CONNECTED, "On");
        push(Id::WIFI_SIGNAL_STRENGTH, "80");
        push(Id::TIME_FORMAT, "12");
        push(Id::PATIENT_OWNER, "Miller Farm");
        push(Id::PATIENT_NAME, "Daisy");
        push(Id::PATIENT_ID, "DE0123456789");
        m_side->setUsername(QStringLiteral("Dr. Vet"));
        BluetoothStatus::Instance()->setConnected(1, 0);
        battery(80, false);
        m_side->getBattery()->setStatusC();
        // Waits for one label or state from several groups of pushed values, so that the pictures
        // do not show a bar that is only half updated.
        QTRY_COMPARE(sideLabel("frameRate")->text(), QStringLiteral("28Hz"));
        QTRY_COMPARE(topLabel("patientId")->text(), QStringLiteral("DE0123456789"));
        QTRY_COMPARE(WifiStatus::Instance()->litArcs(), 3);
        QTRY_COMPARE(sideLabel("examType")->text(), QStringLiteral("Bovine Repro"));
        save(picture(m_side), QStringLiteral("sidebar-live"));
        save(picture(m_top), QStringLiteral("topbar"));

        push(Id::SCANNING_FROZEN, "2");
        push(Id::FRAME_NUMBER, "57/120");
        push(Id::PLAYBACK_STATUS, "47");
        QTRY_COMPARE(sideLabel("frameNumber")->text(), QStringLiteral("57/120"));
        save(picture(m_side), QStringLiteral("sidebar-frozen"));

        push(Id::SCANNING_FROZEN, "0");
        push(Id::RECORDING_LENGTH, "Start/Stop");
        QTRY_COMPARE(m_side->recordLength(), -1000);
        QTRY_COMPARE(m_side->playMode(), SideBar::LIVE);
        m_side->startRecording(-1);
        // 27 ticks are 13.5 seconds, so the picture has a recording under way with 13 seconds on
        // the label.
        for (int tick = 0; tick < 27; ++tick)
            m_side->recordTick();
        save(picture(m_side), QStringLiteral("sidebar-recording"));
        m_side->stopRecording();
        // Stopping can leave dialogs on the bar. They are removed here, as the later pictures
        // include the soft keys, whose names depend on the stack of handlers.
        m_bar->DeleteAllMenuHandlers();
        drainDeletes();

        push(Id::SCAN_MODE, "CD");
        push(Id::CFM_FLOW, "14");
        push(Id::CFM_FREQ_OPTIONS, "3000,4000");
        push(Id::CFM_FREQ_INDEX, "1");
        QVERIFY(m_sticks->plug(QStringLiteral("/dev/sda1"), QStringLiteral("VET"), QStringLiteral("AB-12")));
        // Found by a blkid run the mount table's change starts: a process, slow to
        // start on a loaded machine.
        QTRY_COMPARE_WITH_TIMEOUT(UsbStatus::usbDir(QString()), QStringLiteral("/media/sda1"), kDriveScan);
        BluetoothStatus::Instance()->setConnected(1, 1);
        m_side->setFanAlarm(true);
        m_side->setTempAlarm(true);
        // 15 % lies in the red band but above the countdown, so the picture shows the low gauge
        // without a shutdown dialog.
        battery(15, false);
        m_side->getBattery()->setStatusC();
        QTRY_COMPARE(sideLabel("colourFrequency")->text(), QStringLiteral("4.0MHz"));
        save(picture(m_side), QStringLiteral("sidebar-doppler-alarms"));

        battery(60, true, "Charging");
        m_side->getBattery()->setStatusC();
        m_side->setFanAlarm(false);
        m_side->setTempAlarm(false);
        push(Id::WIFI_ENABLED, "Off");
        BluetoothStatus::Instance()->setConnected(0, 0);
        QVERIFY(m_sticks->unplug(QStringLiteral("/dev/sda1")));
        QTRY_VERIFY_WITH_TIMEOUT(UsbStatus::usbDir(QString()).isEmpty(), kDriveScan);
        QTRY_VERIFY(!WifiStatus::Instance()->wifiEnabled());
        save(picture(m_side), QStringLiteral("sidebar-charging"));

        // The whole frame over a stand-in image, with the soft keys of an
        // empty stack.
        m_bar->RefreshButtonNames();
        QImage screen(Veltrin::getScreenWidth(), Veltrin::getScreenHeight(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&screen);
        QLinearGradient scan(0, 0, screen.width(), screen.height());
        scan.setColorAt(0, QColor(20, 20, 20));
        scan.setColorAt(0.5, QColor(150, 150, 150));
        scan.setColorAt(1, QColor(20, 20, 20));
        painter.fillRect(screen.rect(), scan);
        // Draws the children only, not the window's own background. The gradient therefore stays
        // visible where the empty image widget lies, and the bars are painted over it. The
        // gradient has to be filled in first, since a new QImage has undefined pixels.
        m_screen->render(&painter, QPoint(0, 0), QRegion(), QWidget::DrawChildren);
        // Ends the painting before the image is used, as a QImage should not be saved while a
        // painter is still active on it.
        painter.end();
        save(screen, QStringLiteral("frame"));
        push(Id::SCAN_MODE, "B");
    }

    // The caption names what the bar shows: the session while there is one,
    // whatever patient name comes meanwhile, and the patient once it ends.
    void scanSessionReplacesTheOwnerCaption()
    {
        push(Id::CARCASS_SCAN_SESSION, "Session 2026-12-11 A");
        QTRY_COMPARE(topLabel("caption")->text(), QStringLiteral("Scan Session:"));
        QCOMPARE(topLabel("patient")->text(), QStringLiteral("Session 2026-12-11 A"));
        save(picture(m_top), QStringLiteral("topbar-session"));
        push(Id::PATIENT_NAME, "Daisy");
        // Waits for the setting and not for the label, because the label is expected not to
        // change. Comparing the label at once could pass simply because the name had not arrived
        // yet.
        QTRY_COMPARE(Settings::value(Id::PATIENT_NAME).toString(), QStringLiteral("Daisy"));
        QCOMPARE(topLabel("patient")->text(), QStringLiteral("Session 2026-12-11 A"));
        QCOMPARE(topLabel("caption")->text(), QStringLiteral("Scan Session:"));
        // An empty session ends it. The bar then shows "Daisy", the name that came during the
        // session, so the name must be taken from the settings again and not from what was shown
        // before.
        push(Id::CARCASS_SCAN_SESSION, "");
        QTRY_COMPARE(topLabel("caption")->text(), QStringLiteral("OWNER/PATIENT: "));
        QCOMPARE(topLabel("patient")->text(), QStringLiteral("Daisy"));
    }
};

// Supplies main() with the application object and runs the class. The moc file included after it
// is needed because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestStatusBars)
#include "tst_statusbars.moc"
