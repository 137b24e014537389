// The settings branch of the built QtFrontEnd's menus, driven from outside:
// the home key opens the super menu; its keys reach the option dialogs (a
// unit chosen there reaches the control manager), Setup, System and its
// dialogs, and the training clips; Back walks down again. The logs go to a
// USB stick through the "cp" wrapper; the information dialog asks for the
// run time about once a second; a new SD output format is written and the
// unit restarts (the front end ends with status 0). Keys come through the
// hardware monitor's port 5678; everything runs under the unit's device root.
#include "EndToEndTest.h"
#include "HardwareMonitorSim.h"

#include "Ctl_MsgLayouts.h"
#include "Qdm_Types.h"
#include "ShellTools.h"
#include "StubTool.h"
#include "TrainingTree.h"
#include "UsbStickSim.h"
#include "VideoOutputSim.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include <memory>

namespace {
using namespace e2e;
using S = Cfg_Settings;
namespace A = Ctl_Args;

// The ZOL3 model's one row of seven soft keys.
constexpr int kF1 = Qt::Key_F1;
constexpr int kBack = Qt::Key_F7;
constexpr int kHome = Qt::Key_Home;
constexpr int kDown = Qt::Key_Down;
constexpr int kRight = Qt::Key_Right;

// Super menu: Options, Setup, Guide, (Upgrade), -, Training, Back.
constexpr int kOptions = kF1;
constexpr int kSetup = kF1 + 1;
constexpr int kTraining = kF1 + 5;
// Options: Display, Audio, Measure, Image/Vid, Misc.
constexpr int kDisplay = kF1;
constexpr int kMeasure = kF1 + 2;
// Setup: USB, Bluetooth, Wifi, System, User, Annotations.
constexpr int kSystem = kF1 + 3;
// System: Clock, Reset, Info, Setup, Export Logs.
constexpr int kInfo = kF1 + 2;
constexpr int kExportLogs = kF1 + 4;
// A question's Yes, and a message's OK.
constexpr int kYes = kF1;

const QString kTrainingRoot = QStringLiteral("/usr/local/veltrin/training");
} // namespace

class TestMenuTreeEndToEnd : public EndToEndTest
{
    Q_OBJECT

    QString m_root;

    // The show requests since the last clear: "live" or the shown file.
    QStringList shown() const
    {
        QStringList requests;
        for (const Ctl_Msg &m : cm().received()) {
            if (m.type != T::CTL_MSG_SET_SOURCE)
                continue;
            const A::Source source = A::decode<A::Source>(m);
            requests << (source.source == QDM_SOURCE_LIVE ? QStringLiteral("live") : QString::fromUtf8(source.path));
        }
        return requests;
    }

    int runTimeReads() const
    {
        int reads = 0;
        for (const Ctl_Msg &m : cm().received())
            if (m.type == T::CFG_MSG_GET && A::decode<A::Setting>(m).id == S::TOTAL_RUNTIME)
                ++reads;
        return reads;
    }

    // The home menu again, from any menu or dialog but the home menu itself
    // (over which the home key opens the super menu).
    bool home() { return press(kHome); }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv(
            "VELTRIN_SHM_PREFIX", "tst_menutree_e2e_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
        m_run = std::make_unique<FrontEndOnUnit>();
        QVERIFY(m_run->startUnit());
        m_root = m_run->unit.path(QString());
        QVERIFY(sim::UsbStickSim(m_root).install());
        QVERIFY(sim::ShellTools::installFileTools(m_root));
        QVERIFY(sim::VideoOutputSim(m_root).install());
        QString error;
        QVERIFY2(sim::installTrainingTree(m_root, &error), qPrintable(error));
        QVERIFY(sim::StubTool::install(m_root, QStringLiteral("/usr/local/bin/ltcLogDump")));
        QVERIFY(QDir().mkpath(m_root + QStringLiteral("/proc")));
        QFile uptime(m_root + QStringLiteral("/proc/uptime"));
        QVERIFY(uptime.open(QIODevice::WriteOnly) && uptime.write("3725.50 10.00\n") > 0);
        uptime.close();
        QVERIFY(QDir().mkpath(m_run->unit.path(QStringLiteral("/home/root/veltrin_data/.local_system"))));
        QFile crash(m_run->unit.path(QStringLiteral("/home/root/veltrin_data/.local_system/crash.log")));
        QVERIFY(crash.open(QIODevice::WriteOnly) && crash.write("crash record\n") > 0);
        crash.close();
        QVERIFY2(m_run->start(), m_run->why());
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.overlayAlpha(5, kHeight - 5) == 255, 20000);
        QVERIFY(m_run->unit.waitQuiet());
    }

    void cleanupTestCase()
    {
        // The last test restarts the unit, which ends the front end.
        if (m_run && m_run->frontEnd.running())
            m_run->end();
    }

    // A unit chosen in the measurement options reaches the control manager.
    void anOptionChosenReachesTheUnit()
    {
        QVERIFY(press(kHome));
        QVERIFY(press(kOptions));
        QVERIFY(press(kMeasure));
        cm().clearReceived();
        for (int i = 0; i < 5; ++i)
            QVERIFY(press(kDown));
        QVERIFY(press(kRight));
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.receivedSetting(S::WEIGHT_UNITS, "lb"), 10000);
        QVERIFY(home());
    }

    // System's Info asks the control manager for the run time about once a
    // second while it is open; Export Logs copies the system folder into a
    // dated folder on the stick with one "cp"; Back walks System, Setup, the
    // super menu and the home menu.
    void theSystemMenu()
    {
        QVERIFY(press(kHome));
        QVERIFY(press(kSetup));
        QVERIFY(press(kSystem));
        cm().clearReceived();
        QElapsedTimer sinceKey;
        sinceKey.start();
        QVERIFY(press(kInfo));
        // One read as it opens, then one a second: the third comes two
        // periods after the first at the soonest (a coarse timer may fire
        // 5 % early).
        QTRY_VERIFY_WITH_TIMEOUT(runTimeReads() >= 3, 30000);
        QVERIFY2(sinceKey.elapsed() >= 1900, qPrintable(QString::number(sinceKey.elapsed())));
        QVERIFY(press(kInfo)); // the opening key closes the dialog
        const int after = runTimeReads();
        // Nothing more once it is closed: not while the front end runs the
        // timers of the next two seconds, which would have read twice.
        QVERIFY(m_run->waitForFrontEndTime(2000));
        QCOMPARE(runTimeReads(), after);

        // No stick: only the error; then with one.
        const QList<QStringList> cpBefore = sim::StubTool::calls(m_root, QLatin1String(sim::ShellTools::kCp));
        QVERIFY(press(kExportLogs));
        QCOMPARE(sim::StubTool::calls(m_root, QLatin1String(sim::ShellTools::kCp)), cpBefore);
        QVERIFY(press(kF1)); // the error message's OK
        const qsizetype mark = m_run->frontEnd.outputMark();
        QVERIFY(sim::UsbStickSim(m_root).plug(
            QStringLiteral("/dev/sda1"), QStringLiteral("STICK"), QStringLiteral("1234-ABCD")));
        QVERIFY2(m_run->waitForMountedDrive(QStringLiteral("/media/sda1"), mark), m_run->frontEnd.output().right(3000));
        const qsizetype confirmations = m_run->unit.sounds().count(AUDIO_CONFIRM);
        QVERIFY(press(kExportLogs));
        const QDate today = QDate::currentDate();
        const QString dated = QStringLiteral("/media/sda1/system_logs_%1_%2_%3")
                                  .arg(today.year(), 4, 10, QLatin1Char('0'))
                                  .arg(today.month(), 2, 10, QLatin1Char('0'))
                                  .arg(today.day(), 2, 10, QLatin1Char('0'));
        // The progress dialog's end: the confirmation sound, once the logs
        // are on the stick.
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.sounds().count(AUDIO_CONFIRM) > confirmations, 60000);
        QVERIFY(QFile::exists(m_run->unit.path(dated + QStringLiteral("/crash.log"))));
        // No outside program writes onto the stick.
        QCOMPARE(sim::StubTool::calls(m_root, QLatin1String(sim::ShellTools::kCp)), cpBefore);
        QVERIFY(m_run->unit.waitQuiet());

        QVERIFY(press(kBack)); // System
        QVERIFY(press(kBack)); // Setup
        QVERIFY(press(kBack)); // the super menu
        // The home menu is on top again: the home key opens the super menu,
        // whose options set the weight unit back.
        cm().clearReceived();
        QVERIFY(press(kHome));
        QVERIFY(press(kOptions));
        QVERIFY(press(kMeasure));
        for (int i = 0; i < 5; ++i)
            QVERIFY(press(kDown));
        QVERIFY(press(Qt::Key_Left));
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.receivedSetting(S::WEIGHT_UNITS, "kg"), 10000);
        QVERIFY(home());
    }

    // Training shows the clips' keys; each level shows its own clip, and Back
    // shows the level below again.
    void theTrainingClips()
    {
        QVERIFY(press(kHome));
        cm().clearReceived();
        QVERIFY(press(kTraining));
        // The root has no clip: live scanning, which already shows. So the
        // clip of F1, the key after it, is the first thing shown.
        QVERIFY(press(kF1));
        QTRY_COMPARE_WITH_TIMEOUT(shown(), QStringList{kTrainingRoot + QStringLiteral("/F1/Kidney.avi")}, 10000);
        QVERIFY(QDir().mkpath(QStringLiteral(RENDER_DIR)));
        QVERIFY(m_run->unit.screen().save(QStringLiteral(RENDER_DIR "/training_kidney_zol3.png")));
        cm().clearReceived();
        QVERIFY(press(kBack));
        QCOMPARE(shown(), QStringList{"live"});
        cm().clearReceived();
        QVERIFY(press(kF1 + 1));
        QCOMPARE(shown(), QStringList{kTrainingRoot + QStringLiteral("/F2/Liver.jpg")});
        QVERIFY(press(kBack));
        QVERIFY(press(kBack));
        QVERIFY(home());
    }

    // "No" leaves the chosen format stored and the file untouched; "NTSC"
    // and Yes write exactly "ntsc", run the shutdown stub with "-r now", and
    // the front end ends with status 0.
    void aNewOutputFormatRestartsTheUnit()
    {
        sim::VideoOutputSim output(m_root);
        QCOMPARE(output.format(), QByteArray("pal"));
        QVERIFY(press(kHome));
        QVERIFY(press(kOptions));
        QVERIFY(press(kDisplay));
        QVERIFY(press(kDown));
        QVERIFY(press(kRight));
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.receivedSetting(S::GLASSES_FORMAT, "NTSC"), 10000);
        QVERIFY(press(kF1 + 1)); // No
        QCOMPARE(output.format(), QByteArray("pal"));
        QVERIFY(sim::StubTool::calls(m_root, QLatin1String(sim::VideoOutputSim::kShutdown)).isEmpty());

        // Back to PAL and to NTSC again, this time with Yes.
        QVERIFY(press(Qt::Key_Left));
        QVERIFY(press(kF1 + 1)); // No
        QVERIFY(press(kRight));
        sim::HardwareMonitorSim monitor;
        QVERIFY(monitor.sendKey(kYes));
        QCOMPARE(m_run->frontEnd.waitForExit(), 0);
        QCOMPARE(output.format(), QByteArray("ntsc"));
        QCOMPARE(sim::StubTool::calls(m_root, QLatin1String(sim::VideoOutputSim::kShutdown)),
            (QList<QStringList>{{QStringLiteral("-r"), QStringLiteral("now")}}));
    }
};

QTEST_GUILESS_MAIN(TestMenuTreeEndToEnd)
#include "tst_menutree_e2e.moc"
