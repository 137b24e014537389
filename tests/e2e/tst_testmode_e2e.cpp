// The script dialog and the test-mode panel of the built QtFrontEnd, driven
// only by keys through the hardware monitor's port 5678: the hidden sequence
// opens the development menu, "Lua" the script dialog, whose "Lua Tests"
// folder lists the control manager's tests; running test 3 opens the panel
// from the definition file the test wrote. A slider move and Stop reach the
// FPGA test mode. The home menu's "Debug" key opens the debug dialog, whose
// "Restart Lua" restarts the script engine.
#include "EndToEndTest.h"

#include "Ctl_MsgLayouts.h"

#include <QTest>

#include <memory>

namespace {
using namespace e2e;
using S = Cfg_Settings;
namespace A = Ctl_Args;

constexpr int kF1 = Qt::Key_F1;
// The development menu's "Lua"; the script dialog's "Run".
constexpr int kLua = kF1 + 1;
constexpr int kRun = kF1;
// The one-row home menu with a probe and the debug switch on: "Debug" last.
constexpr int kDebug = kF1 + 6;
} // namespace

class TestTestModeEndToEnd : public EndToEndTest
{
    Q_OBJECT

    bool ranTest(int number)
    {
        return m_run->unit.received(
            T::CTL_MSG_RUN_LUA_TEST, [number](const Ctl_Msg &msg) { return A::decode<A::LuaTest>(msg).test == number; });
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VELTRIN_SHM_PREFIX",
            "tst_testmode_e2e_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
        m_run = std::make_unique<FrontEndOnUnit>();
        QVERIFY(m_run->startUnit());
        QVERIFY(QDir().mkpath(m_run->unit.path(QStringLiteral("/usr/local/veltrin/lua"))));
        QFile script(m_run->unit.path(QStringLiteral("/usr/local/veltrin/lua/probe.lua")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("print(1)\n");
        script.close();
        cm().setValue(S::DEBUG_MENU_ENABLE, "on");
        QVERIFY2(m_run->start(), m_run->why());
        QVERIFY(m_run->unit.waitQuiet());
    }

    void cleanupTestCase()
    {
        if (m_run && m_run->frontEnd.running())
            m_run->end();
    }

    void scriptTestOpensThePanel()
    {
        // On the home menu, as the unit starts.
        for (const int key : {int(Qt::Key_Down), int(Qt::Key_Up), int(Qt::Key_Left), int(Qt::Key_Right),
                 int(Qt::Key_Return)})
            QVERIFY(press(key));
        QVERIFY(press(kLua));
        // From "Restart Lua" to the list, on "Lua Tests"; into it, test 3.
        QVERIFY(press(Qt::Key_Down));
        QVERIFY(press(Qt::Key_Return));
        QTRY_VERIFY2_WITH_TIMEOUT(m_run->unit.received(T::CTL_MSG_GET_LUA_TESTS), qPrintable(m_run->frontEnd.output().right(3000)), 10000);
        for (int i = 0; i < 3; ++i)
            QVERIFY(press(Qt::Key_Down));
        QVERIFY(press(kRun));
        QTRY_VERIFY_WITH_TIMEOUT(ranTest(3), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(cm().value(S::FPGA_TEST_MODE), QByteArray("1"), 10000);
        QVERIFY2(m_run->frontEnd.waitForOutput("invoking Ctl_MgrIf::Instance().runLuaTest 3"), m_run->frontEnd.output());

        // The panel's first row has the focus; the next is the first slider.
        QVERIFY(press(Qt::Key_Down));
        QVERIFY(press(Qt::Key_Right));
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.received(T::CFG_MSG_SET,
                                     [](const Ctl_Msg &msg) {
                                         return A::decode<A::SettingWrite>(msg).id == S::FPGA_TEST_APAR;
                                     }),
            10000);

        // Back to the first row, over to Stop.
        QVERIFY(press(Qt::Key_Up));
        QVERIFY(press(Qt::Key_Tab));
        QVERIFY(press(Qt::Key_Return));
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.receivedSetting(S::FPGA_TEST_MODE, "0"), 10000);
    }

    void debugKeyRestartsLua()
    {
        QVERIFY(press(Qt::Key_Home));
        QVERIFY(press(kDebug));
        // "Test Modes", "Power Dialog", "Restart Lua".
        QVERIFY(press(Qt::Key_Down));
        QVERIFY(press(Qt::Key_Down));
        QVERIFY(press(Qt::Key_Return));
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.received(T::CTL_MSG_RESTART_LUA), 10000);
    }
};

QTEST_MAIN(TestTestModeEndToEnd)
#include "tst_testmode_e2e.moc"
