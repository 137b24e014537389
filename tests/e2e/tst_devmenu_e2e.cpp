// The hidden development menu of the built QtFrontEnd, driven from outside:
// the arrow sequence Down, Up, Left, Right, Select on the home menu opens it;
// "GUI Effects" resets the style, "Testing" updates the installation's "bin"
// from a stand-in stick (no shell; hidden files stay on the stick; executable
// bits kept) and its "ILC Test" button opens the image-chain test, where
// arguments B then A ticked and Apply store "<chain>;B;A" and restart the
// unit through the recording "shutdown" stub. Keys come through the hardware
// monitor's port 5678; everything runs under the unit's device root.
#include "EndToEndTest.h"

#include "ServiceStick.h"
#include "StubTool.h"
#include "UsbStickSim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>

namespace {
using namespace e2e;
using S = Cfg_Settings;

// The ZOL3 model's one row of seven soft keys.
constexpr int kF1 = Qt::Key_F1;
// Development menu: GUI Effects, Lua, Testing, U-Boot Env, Reset, Hardware, Back.
constexpr int kEffects = kF1;
constexpr int kTesting = kF1 + 2;
constexpr int kBack = Qt::Key_F7;
// Testing: Update, SSH on, Add Patients, rm Patients, Delete DB, -, Back.
constexpr int kUpdate = kF1;

const QString kShutdown = QStringLiteral("/sbin/shutdown");
const QString kSync = QStringLiteral("/bin/sync");
const QString kLuaPrepare = QStringLiteral("/usr/local/veltrin/bin/prepareLuaDevel.sh");
const QString kStickFolder = QStringLiteral("/media/sda1");
} // namespace

class TestDevMenuEndToEnd : public EndToEndTest
{
    Q_OBJECT

    QString root() const { return m_run->unit.path(QString()); }

    bool openDevelopmentMenu()
    {
        return pressAll({Qt::Key_Down, Qt::Key_Up, Qt::Key_Left, Qt::Key_Right, Qt::Key_Return});
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VELTRIN_SHM_PREFIX", "tst_devmenu_e2e_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
        m_run = std::make_unique<FrontEndOnUnit>();
        QVERIFY(m_run->startUnit());
        QVERIFY(sim::UsbStickSim(root()).install());
        for (const QString &tool : {kShutdown, kSync, kLuaPrepare, QStringLiteral("/etc/init.d/dropbear")})
            QVERIFY(sim::StubTool::install(root(), tool));
        QVERIFY2(m_run->start(), m_run->why());
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.overlayAlpha(5, kHeight - 5) == 255, 20000);
        QVERIFY(m_run->unit.waitQuiet());
    }

    void cleanupTestCase()
    {
        if (m_run)
            QCOMPARE(m_run->end(), 0);
    }

    void guiEffectsResetsTheStyleAndTheSmallScreenSettings()
    {
        cm().setValue(S::GUI_STYLE, "Slate", true);
        cm().setValue(S::TEST_SMALLUI_TEXT_BOLD, "On", true);
        QVERIFY(m_run->frontEndHas(S::TEST_SMALLUI_TEXT_BOLD, "On"));
        QVERIFY(m_run->unit.waitQuiet());
        QVERIFY(openDevelopmentMenu());
        QVERIFY(press(kEffects));
        // The first row is "Reset to Defaults".
        QVERIFY(press(Qt::Key_Return));
        QTRY_COMPARE_WITH_TIMEOUT(cm().value(S::GUI_STYLE), QByteArray("Graphite"), 10000);
        const QVariant bold = Cfg_Settings::limits(S::TEST_SMALLUI_TEXT_BOLD).defaultValue();
        QTRY_COMPARE_WITH_TIMEOUT(cm().value(S::TEST_SMALLUI_TEXT_BOLD), bold.toByteArray(), 10000);
        QVERIFY(press(kBack)); // the dialog
        QVERIFY(press(kBack)); // the menu
    }

    void testingCopiesTheSticksBinAndIlcTestRestartsWithTheTickedArguments()
    {
        const qsizetype mark = m_run->frontEnd.outputMark();
        QVERIFY(sim::UsbStickSim(root()).plug(QStringLiteral("/dev/sda1"), QStringLiteral("SERVICE"),
            QStringLiteral("1234-ABCD")));
        QVERIFY(sim::ServiceStick::write(root(), kStickFolder, true, false));
        QVERIFY2(m_run->waitForMountedDrive(kStickFolder, mark), m_run->frontEnd.output().right(3000));

        QVERIFY(openDevelopmentMenu());
        QVERIFY(press(kTesting));
        QVERIFY(press(kUpdate));
        const QString bin = m_run->unit.path(QStringLiteral("/usr/local/veltrin/bin"));
        for (const QString &file : sim::ServiceStick::binFiles()) {
            if (file == sim::ServiceStick::hiddenBinFile())
                continue;
            QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(bin + QLatin1Char('/') + file),
                m_run->frontEnd.output().right(3000).constData(), 10000);
        }
        QVERIFY(!QFile::exists(bin + QLatin1Char('/') + sim::ServiceStick::hiddenBinFile()));
        for (const QString &file : sim::ServiceStick::executableBinFiles())
            QVERIFY(QFileInfo(bin + QLatin1Char('/') + file).isExecutable());
        QVERIFY(!sim::StubTool::calls(root(), kSync).isEmpty());
        for (const QStringList &call : sim::StubTool::sequence(root()))
            QVERIFY2(!call.value(0).endsWith(QLatin1String("/sh")), qPrintable(call.join(' ')));
        // The two messages: "bin" copied, no "lua" folder (no "fpga.bit": none).
        QVERIFY(press(Qt::Key_F1, 2));

        // "ILC Test" is the eighth row; the dialog opens on the chain.
        QVERIFY(press(Qt::Key_Down, 7));
        QVERIFY(press(Qt::Key_Return));
        QVERIFY2(m_run->frontEnd.waitForOutput("Select ILC Chain bmode"), m_run->frontEnd.output().right(3000).constData());
        QVERIFY(press(Qt::Key_Down, 2)); // the box of B
        QVERIFY(press(Qt::Key_Return));
        QVERIFY(press(Qt::Key_Up)); // the box of A
        QVERIFY(press(Qt::Key_Return));
        // Framerate monitor, store in u-boot, Reset, Apply.
        QVERIFY(press(Qt::Key_Down, 5));
        QVERIFY(press(Qt::Key_Return));
        const sim::BootEnvironment boot(root());
        QTRY_COMPARE_WITH_TIMEOUT(boot.value(QStringLiteral("ilc_chain")).value_or(QString()),
            QStringLiteral("bmode;B;A"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(sim::StubTool::calls(root(), kShutdown),
            (QList<QStringList>{{QStringLiteral("-r"), QStringLiteral("now")}}), 10000);
    }
};

QTEST_GUILESS_MAIN(TestDevMenuEndToEnd)
#include "tst_devmenu_e2e.moc"
