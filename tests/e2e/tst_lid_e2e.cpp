// The lid-closed interface of the built QtFrontEnd on a one-row unit, driven
// only through the hardware monitor's port 5678 (the lid record and keys):
// closing the lid brings the six tabs; Freq and Depth step up with wrapping
// and down by one; Super returns colour Doppler to live B; Fullscreen only
// switches full screen on; Distance with Return and the arrows leaves a
// committed distance on the picture, also straight from full screen; Freeze
// opens the cine dialog, whose Save Cine flushes the loop with its progress
// polled and stores the clip, and whose Back unfreezes; Config writes
// nothing on opening. The control manager's stand-in records what it was
// asked, in order.
#include "EndToEndTest.h"
#include "HardwareMonitorSim.h"

#include "Qdm_Types.h"

#include <QImage>
#include <QTest>

#include <memory>

namespace {
using namespace e2e;
using S = Cfg_Settings;

constexpr int kFreeze = Qt::Key_F17;
constexpr int kReturn = Qt::Key_Return;
// The root menu's tabs, slot by slot; a function key presses its slot.
enum Tab { Super = 0, Fullscreen = 1, Scan = 2, Distance = 3, Freq = 4, Depth = 5 };
constexpr int kTabs = 6;
const QColor kGreen(0, 150, 0);
const QString kBetween = QStringLiteral(" | ");

// How many pixels of the image area show a committed measurement's green.
int greenPixels(const QImage &screen)
{
    int n = 0;
    for (int y = kImageArea.top(); y <= kImageArea.bottom(); ++y) {
        for (int x = kImageArea.left(); x <= kImageArea.right(); ++x) {
            const QRgb p = screen.pixel(x, y);
            n += qAlpha(p) == 255 && (p & 0x00ffffffu) == (kGreen.rgb() & 0x00ffffffu);
        }
    }
    return n;
}
} // namespace

class TestLidEndToEnd : public EndToEndTest
{
    Q_OBJECT

    int m_tab = 0; // the current tab of the root menu, as the keys moved it

    // Moves along the root menu's tab row to tab (Right, wrapping).
    bool goToTab(int tab)
    {
        const int steps = (tab - m_tab + kTabs) % kTabs;
        m_tab = tab;
        return steps == 0 || press(Qt::Key_Right, steps);
    }

    // What the lid-closed interface asked: views, sources, cine and clip
    // saves, and setting writes as NAME=value/format (not the keyboard
    // light every key keeps on).
    QStringList trace() const
    {
        return requests({T::CTL_MSG_VIEW_MODE_SET, T::CTL_MSG_SET_SOURCE, T::CTL_MSG_CINELOOP_SAVE,
                            T::CTL_MSG_VIDEO_SAVE, T::CFG_MSG_SET},
            [](int id) { return id != S::KEYBOARD_BACKLIGHT; });
    }

    QString traced() const { return trace().join(kBetween); }

    int polls() const { return m_run->unit.receivedCount(T::CTL_MSG_SAVE_COMPLETION_PERCENTAGE); }

    QImage settledScreen()
    {
        m_run->unit.waitQuiet();
        return m_run->unit.screen();
    }

    // Up on a tab steps its setting up, Down lowers it by one; at the
    // lowest Down only beeps.
    void stepsAndWraps(Tab tab, S::SettingId id)
    {
        cm().setLimits(id, S::SettingLimits(QVariant(0), 0, 3, 1, true), true);
        cm().setValue(id, "2", true);
        QVERIFY(m_run->unit.waitQuiet());
        QVERIFY(goToTab(tab));
        const QString name = QString::fromLatin1(S::settingName(id));
        cm().clearReceived();
        QVERIFY(press(Qt::Key_Up));
        QVERIFY(press(Qt::Key_Up)); // at the highest: wraps
        QVERIFY(press(Qt::Key_Down)); // at the lowest: a beep, nothing else
        QVERIFY(m_run->unit.sounds().contains(AUDIO_ERROR));
        QVERIFY(press(Qt::Key_Up));
        QVERIFY(press(Qt::Key_Down));
        QCOMPARE(traced(), QStringLiteral("%1=3/2 | %1=0/2 | %1=1/2 | %1=0/2").arg(name));
        QCOMPARE(cm().value(id), QByteArray("0"));
    }

    // Return on Distance, Return, the arrows and Return again: the image is
    // frozen and a committed distance is on the picture.
    void measureADistance()
    {
        QVERIFY(m_run->unit.receivedSetting(S::SCANNING_FROZEN, "1"));
        QCOMPARE(cm().value(S::SCANNING_FROZEN), QByteArray("1"));
        const int before = greenPixels(settledScreen());
        QVERIFY(press(kReturn));
        QVERIFY(press(Qt::Key_Right, 25));
        QVERIFY(press(Qt::Key_Down, 10));
        QVERIFY(press(kReturn));
        QTRY_VERIFY_WITH_TIMEOUT(greenPixels(settledScreen()) > before + 40, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QDir().mkpath(QStringLiteral(RENDER_DIR));
        qputenv("VELTRIN_SHM_PREFIX", "tst_lid_e2e_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
        m_run = std::make_unique<FrontEndOnUnit>();
        QVERIFY(m_run->startUnit());
        m_run->unit.seedImageArea();
        QVERIFY2(m_run->start(), m_run->why());
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.overlayAlpha(5, kHeight - 5) == 255, 20000);
        QVERIFY(m_run->unit.waitQuiet());
        cm().setValue(S::PATIENT_NAME, "Bella", true);
        cm().setValue(S::PATIENT_DIRECTORY, "Bella", true);
        QVERIFY(m_run->unit.waitQuiet());
    }

    void cleanupTestCase()
    {
        if (m_run)
            QCOMPARE(m_run->end(), 0);
    }

    // The lid record: the soft keys give way to the root menu's tabs.
    void closingTheLidShowsTheTabs()
    {
        const QImage open = settledScreen();
        cm().clearReceived();
        QVERIFY(sim::HardwareMonitorSim().sendRecord(0, 1));
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.receivedSetting(S::LID_OPEN, "false"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(settledScreen().copy(0, kHeight - 30, kWidth, 30) != open.copy(0, kHeight - 30, kWidth, 30), 10000);
        QVERIFY(m_run->unit.screen().save(QStringLiteral(RENDER_DIR "/lid_closed_tabs_zol3.png")));
        m_tab = Super;
    }

    void freqStepsUpWrapsAndDownByOne() { stepsAndWraps(Freq, S::FREQUENCY_INDEX); }

    void depthStepsUpWrapsAndDownByOne() { stepsAndWraps(Depth, S::DEPTH_INDEX); }

    // Super over colour Doppler: live scanning, B staged and applied by PWD;
    // over live B nothing needs applying.
    void superReturnsToLiveB()
    {
        cm().setValue(S::SCAN_MODE, "CD", true);
        cm().setValue(S::CFM, "1", true);
        cm().setValue(S::M_MODE, "0", true);
        QVERIFY(m_run->unit.waitQuiet());
        QVERIFY(goToTab(Super));
        cm().clearReceived();
        QVERIFY(press(kReturn));
        QStringList steps = trace();
        // The front end asks for live scanning over the whole area unless it
        // knows it shows there already.
        steps.removeAll(QStringLiteral("show 2 0"));
        QCOMPARE(steps.join(kBetween), QStringLiteral("SCAN_MODE=B/0 | CFM=0/0 | PWD=0/1"));
        QCOMPARE(cm().value(S::SCAN_MODE), QByteArray("B"));

        cm().clearReceived();
        QVERIFY(press(kReturn));
        steps = trace();
        steps.removeAll(QStringLiteral("show 2 0"));
        QCOMPARE(steps.join(kBetween), QString());
    }

    // The Distance tab: Return opens the caliper over the frozen image.
    void distanceFromItsTab()
    {
        QVERIFY(goToTab(Distance));
        cm().clearReceived();
        QVERIFY(press(kReturn));
        measureADistance();
        QVERIFY(m_run->unit.screen().save(QStringLiteral(RENDER_DIR "/lid_distance_zol3.png")));
        QVERIFY(goToTab(Super));
        QVERIFY(press(kReturn));
        QCOMPARE(cm().value(S::SCANNING_FROZEN), QByteArray("0"));
    }

    // Fullscreen asks for full screen once; pressed again (its function
    // key: the tabs are hidden in full screen) it sends nothing. Distance,
    // straight from full screen, leaves it before freezing, and measures.
    void fullscreenOnceThenDistance()
    {
        QVERIFY(goToTab(Fullscreen));
        cm().clearReceived();
        QVERIFY(press(kReturn));
        QCOMPARE(traced(), QStringLiteral("view 0 full 1"));
        QCOMPARE(cm().value(S::FULLSCREEN), QByteArray("1"));
        cm().clearReceived();
        QVERIFY(press(int(Qt::Key_F1) + Fullscreen));
        QCOMPARE(traced(), QString());

        QVERIFY(press(int(Qt::Key_F1) + Distance));
        QCOMPARE(traced(), QStringLiteral("view 0 full 0 | SCANNING_FROZEN=1/2"));
        measureADistance();
        QVERIFY(m_run->unit.screen().save(QStringLiteral(RENDER_DIR "/lid_distance_after_fullscreen_zol3.png")));

        // Super (its function key: the tabs do not follow the function
        // keys pressed while they were hidden) clears it and scans again.
        cm().clearReceived();
        QVERIFY(press(int(Qt::Key_F1) + Super));
        QVERIFY(m_run->unit.receivedSetting(S::SCANNING_FROZEN, "0"));
        QCOMPARE(greenPixels(settledScreen()), 0);
    }

    // Freeze opens "Cineloop": Save Cine flushes the loop, its completion
    // polled until 100, and the clip is stored; Back unfreezes.
    void cineDialogSavesAndGoesBack()
    {
        const int completions = cm().completionsAnswered();
        cm().clearReceived();
        QVERIFY(press(kFreeze));
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.receivedSetting(S::SCANNING_FROZEN, "2"), 10000);
        QVERIFY(m_run->unit.waitQuiet());
        QVERIFY(m_run->unit.screen().save(QStringLiteral(RENDER_DIR "/lid_cineloop_zol3.png")));
        // The rows Measure, Table, Clear All, Save Cine, Back; the first has
        // the focus.
        cm().clearReceived();
        QVERIFY(press(Qt::Key_Down, 3));
        // Not press(): the save's progress is polled for as long as the clip
        // takes to write, so the control manager does not fall quiet until
        // it is written, which a loaded machine can make long.
        QVERIFY(m_run->sendKey(kReturn));
        QVERIFY(m_run->roundTrip());
        QTRY_VERIFY_WITH_TIMEOUT(trace().contains(QStringLiteral("save clip")), 30000);
        QCOMPARE(trace().filter(QStringLiteral("save ")), (QStringList{"save cine", "save clip"}));
        QVERIFY(polls() >= 100 / sim::SaveWriter::kClimbStep);
        cm().waitForSave();
        QCOMPARE(cm().lastSaveResult(), CPF_OK);
        // The flush and the clip each told 100: the clip's progress has
        // closed (on a loaded machine well after the file is written), and
        // the keys meet the cine dialog again.
        QTRY_COMPARE_WITH_TIMEOUT(cm().completionsAnswered(), completions + 2, 30000);

        cm().clearReceived();
        QVERIFY(press(Qt::Key_Down));
        QVERIFY(press(kReturn));
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.receivedSetting(S::SCANNING_FROZEN, "0"), 10000);
        QCOMPARE(cm().value(S::SCANNING_FROZEN), QByteArray("0"));
    }

    // Opening "Config" (from its function key) writes nothing.
    void openingConfigWritesNothing()
    {
        cm().clearReceived();
        QVERIFY(press(int(Qt::Key_F1) + Scan));
        QVERIFY(m_run->unit.waitQuiet());
        QVERIFY(m_run->unit.screen().save(QStringLiteral(RENDER_DIR "/lid_config_zol3.png")));
        QCOMPARE(traced(), QString());
    }
};

QTEST_GUILESS_MAIN(TestLidEndToEnd)
#include "tst_lid_e2e.moc"
