/*
 * Serves the requests that list and run numbered script tests, from a list held in memory under a
 * mutex. A list request gets the joined names. A run request has its number turned into a result
 * text by run, and FPGA_TEST_MODE is then stored and pushed before the reply goes back. The
 * readers take a copy of the list through tests(), so the lock is not held while a definition file
 * is written.
 */
#include "ScriptTestsSim.h"

#include "Cpf_Status.h"
#include "Cpf_Trace.h"
#include "Ctl_MsgLayouts.h"
#include "Ctl_MsgTypes.h"
#include "DeviceRoot.h"
#include "SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace sim {

ScriptTestsSim::ScriptTestsSim(ControlContext &context) : m_context(context), m_tests(defaultTests())
{
}

std::span<const ScriptTestsSim::Route> ScriptTestsSim::routes()
{
    // Static storage keeps the table alive after the return; the span only points at it.
    static constexpr Route table[] = {
        {Ctl_MsgTypes::CTL_MSG_GET_LUA_TESTS, &ScriptTestsSim::answerTestList},
        {Ctl_MsgTypes::CTL_MSG_RUN_LUA_TEST, &ScriptTestsSim::runTest},
    };
    return table;
}

std::optional<Ctl_Msg> ScriptTestsSim::answerTestList(const Ctl_Msg &request)
{
    Ctl_Msg reply = done(request);
    Ctl_Args::encode(Ctl_Args::Text{names().toUtf8()}, reply);
    return reply;
}

std::optional<Ctl_Msg> ScriptTestsSim::runTest(const Ctl_Msg &request)
{
    namespace A = Ctl_Args;
    Ctl_Msg reply = done(request);
    // A test runs in the FPGA test mode; test 0 leaves it.
    A::LuaTest test = A::decode<A::LuaTest>(request);
    // The mode follows the number alone, not the outcome: default test 2 returns an error text and
    // still sets the mode to "1".
    test.result = run(test.test).toUtf8();
    m_context.settings().setValue(SettingsStore::idOf("FPGA_TEST_MODE"), test.test > 0 ? "1" : "0", true);
    A::encode(test, reply);
    return reply;
}

QList<ScriptTestsSim::Test> ScriptTestsSim::defaultTests()
{
    return {
        {QStringLiteral("Gain Sliders"), Kind::Inline,
            QStringLiteral("TX Gain,dB,true,0,31,1,10\\RX Gain,dB,false,0,63,1,20"), QString()},
        {QStringLiteral("Probe Fault"), Kind::Error, QStringLiteral("Probe not responding"), QString()},
        {QStringLiteral("Pulse Panel"), Kind::File,
            QStringLiteral("TAB=[NAME=\"Transmit\",\n"
                           "Slider={Name=Voltage,ID=1,unit=V,min=0,max=100,step=5,scale=0.5,decPlaces=1,def=40},\n"
                           "Enum={Name=Pulse,ID=2,opt={Single,Double,Coded},def=0}]\n"
                           "TAB=[NAME=\"Receive\",\n"
                           "Slider={Name=Filter,ID=3,opt={Low,Mid,High},def=1},\n"
                           "Check={Name=Channels,ID=4,opt={A,B,C,D}}]\n"
                           "Combobox={Name=Window,ID=5,opt={Hann,Hamming,Blackman},def=Hamming},\n"
                           "Enum={Name=Bypass,ID=6,def=off}\n"),
            QStringLiteral("/tmp/lua_test_menu.cfg")},
    };
}

void ScriptTestsSim::setTests(const QList<Test> &tests)
{
    // A run that has already copied the list finishes on the old tests.
    std::lock_guard lock(m_mutex);
    m_tests = tests;
}

QList<ScriptTestsSim::Test> ScriptTestsSim::tests() const
{
    std::lock_guard lock(m_mutex);
    return m_tests;
}

QString ScriptTestsSim::names() const
{
    QStringList names;
    for (const Test &test : tests())
        names << test.name;
    // Names are joined without escaping, so a name must not hold a comma or a reader splitting the
    // text would count one test too many.
    return names.join(QLatin1Char(','));
}

QString ScriptTestsSim::run(int number) const
{
    if (number <= 0)
        return QString();
    // One copy serves both the range check and the lookup, so a setTests in between cannot make
    // the index invalid. With the three default tests, number 3 reads index 2 and number 4 gives
    // "ERROR=No script test 4".
    const QList<Test> all = tests();
    if (number > all.size())
        return QStringLiteral("ERROR=No script test %1").arg(number);
    const Test &test = all.at(number - 1);
    switch (test.kind) {
    case Kind::Error: return QStringLiteral("ERROR=") + test.text;
    case Kind::Inline: return test.text;
    case Kind::File: {
        // Two paths are in play: the file is written at the path mapped under the device root,
        // while the answers carry the device path. A failed mkpath is not tested here; it shows up
        // as a failed open.
        const QString file = DeviceRoot::path(test.path);
        QDir().mkpath(QFileInfo(file).absolutePath());
        // The destructor closes the file on leaving this block, before the caller has the answer
        // that names it.
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(test.text.toUtf8()) < 0) {
            cpf_log("script test %d: cannot write '%s'", number, qUtf8Printable(file));
            return QStringLiteral("ERROR=Cannot write %1").arg(test.path);
        }
        return QStringLiteral("file=") + test.path;
    }
    }
    return QString();
}

} // namespace sim
