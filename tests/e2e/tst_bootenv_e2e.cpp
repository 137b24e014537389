// The boot-environment dialog and the factory reset of the built QtFrontEnd,
// driven from outside through the hardware monitor's port 5678: the hidden
// sequence opens the development menu; "U-Boot Env" changes the model and
// flashes its boot picture, and refuses a bad revision or address without
// writing; "Reset", "System", Yes leaves the script, the run-level links and
// one telinit, all through stubs under the unit's device root.
#include "EndToEndTest.h"

#include "SplashFlashSim.h"
#include "StubTool.h"

#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

#include <memory>

namespace {
using namespace e2e;

// The ZOL3 model's one row of seven soft keys. Development menu: "U-Boot
// Env" in slot 3, "Reset" in slot 4; reset menu: "System" in slot 2; a
// question: "Yes" in slot 0.
constexpr int kF1 = Qt::Key_F1;
constexpr int kUBootEnv = kF1 + 3;
constexpr int kReset = kF1 + 4;
constexpr int kSystem = kF1 + 2;
constexpr int kYes = kF1;
const char *const kSetenv = "/usr/local/veltrin/bin/fw_setenv";
const char *const kTelinit = "/sbin/telinit";
} // namespace

class TestBootEnvEndToEnd : public EndToEndTest
{
    Q_OBJECT

    QString m_root;
    std::unique_ptr<sim::BootEnvironment> m_boot;

    // Home, then the hidden sequence Down, Up, Left, Right, Select.
    bool openDevelopmentMenu()
    {
        return pressAll({Qt::Key_Home, Qt::Key_Down, Qt::Key_Up, Qt::Key_Left, Qt::Key_Right, Qt::Key_Return});
    }

    // The stub calls so far, each as the tool's device path and its
    // arguments, with the root stripped from every path.
    QList<QStringList> sequence() const
    {
        QList<QStringList> calls = sim::StubTool::sequence(m_root);
        for (QStringList &call : calls)
            for (QString &argument : call)
                if (argument.startsWith(m_root + QLatin1Char('/')))
                    argument = argument.mid(m_root.size());
        return calls;
    }
    QList<QStringList> callsOf(const QString &tool, qsizetype from = 0) const
    {
        QList<QStringList> result;
        for (const QStringList &call : sequence().mid(from))
            if (call.at(0) == tool)
                result << call.mid(1);
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VELTRIN_SHM_PREFIX", "tst_bootenv_e2e_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
        m_run = std::make_unique<FrontEndOnUnit>();
        QVERIFY(m_run->startUnit());
        m_root = m_run->unit.path(QString());
        m_boot = std::make_unique<sim::BootEnvironment>(m_root);
        QVERIFY(m_boot->set(QStringLiteral("serialId"), QStringLiteral("SN-E2E")));
        QVERIFY(m_boot->set(QStringLiteral("hwrev"), QStringLiteral("4.0.3")));
        QVERIFY(m_boot->set(QStringLiteral("keyboardSel"), QStringLiteral("0")));
        QVERIFY(sim::SplashFlashSim(m_root).install());
        // Records each write, then lets the stand-in make it.
        QVERIFY(sim::StubTool::installWrapper(m_root, QString::fromLatin1(kSetenv), m_root + "/usr/sbin/fw_setenv"));
        QVERIFY(sim::StubTool::install(m_root, QString::fromLatin1(kTelinit)));
        QVERIFY(QDir().mkpath(m_run->unit.path(QStringLiteral("/etc/rc4.d"))));
        QVERIFY2(m_run->start(), m_run->why());
        QVERIFY(m_run->unit.waitQuiet());
        // Whatever the start left open goes first.
        QVERIFY(press(Qt::Key_Home));
    }

    void cleanupTestCase()
    {
        if (m_run && m_run->frontEnd.running())
            m_run->end();
    }

    void changingTheModelWritesItAndFlashesThePicture()
    {
        QVERIFY(openDevelopmentMenu());
        QVERIFY(press(kUBootEnv));
        // To Model, one model on (ZOL III to NUVA ZOL3), past IP Mode and the
        // disabled Static IP to Update.
        QVERIFY(pressAll({Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down,
            Qt::Key_Return}));
        QTRY_VERIFY2_WITH_TIMEOUT(!callsOf(QStringLiteral("/bin/sync")).isEmpty(), m_run->frontEnd.output().constData(), 20000);
        QCOMPARE(callsOf(QString::fromLatin1(kSetenv)), (QList<QStringList>{{"modelId", "NUVA-ZOL3"}}));
        QCOMPARE(callsOf(QStringLiteral("/usr/sbin/flashcp")),
            (QList<QStringList>{{"-v", "/usr/local/veltrin/img/NUVA-ZOL3-u-boot.bmp", "/dev/mtd6"}}));
        // The writes, the flashing, then the sync.
        const QStringList tools{kSetenv, "/usr/sbin/flashcp", "/bin/sync"};
        QStringList order;
        for (const QStringList &call : sequence())
            if (tools.contains(call.at(0)))
                order << call.at(0);
        QCOMPARE(order, tools);
        QCOMPARE(m_boot->value(QStringLiteral("modelId")), std::optional<QString>(QStringLiteral("NUVA-ZOL3")));
    }

    void invalidRevisionOrAddressWritesNothing_data()
    {
        QTest::addColumn<QString>("revision");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("downs");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("revision") << "4.0.2" << "" << 5 << QByteArray("Invalid HW revision '4.0.2'");
        // A stored address makes Static IP a row the focus stops at.
        QTest::newRow("address") << "4.0.3" << "192.168.001.10" << 6
                                 << QByteArray("Invalid IP address '192.168.001.10'");
    }
    void invalidRevisionOrAddressWritesNothing()
    {
        QFETCH(QString, revision);
        QFETCH(QString, address);
        QFETCH(int, downs);
        QFETCH(QByteArray, error);
        QVERIFY(m_boot->set(QStringLiteral("modelId"), QStringLiteral("ZOL3")));
        QVERIFY(m_boot->set(QStringLiteral("hwrev"), revision));
        if (address.isEmpty())
            QVERIFY(m_boot->clear(QStringLiteral("ipaddr")));
        else
            QVERIFY(m_boot->set(QStringLiteral("ipaddr"), address));
        QVERIFY(openDevelopmentMenu());
        QVERIFY(press(kUBootEnv));
        const qsizetype before = sequence().size();
        // Change the model too, so a write would be due.
        QVERIFY(pressAll({Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Right}));
        for (int i = 3; i < downs; ++i)
            QVERIFY(press(Qt::Key_Down));
        QVERIFY(press(Qt::Key_Return));
        QVERIFY2(m_run->frontEnd.waitForOutput(error), m_run->frontEnd.output());
        QCOMPARE(callsOf(QString::fromLatin1(kSetenv), before), QList<QStringList>{});
        QCOMPARE(callsOf(QStringLiteral("/usr/sbin/flashcp"), before), QList<QStringList>{});
        QCOMPARE(m_boot->value(QStringLiteral("modelId")), std::optional<QString>(QStringLiteral("ZOL3")));
    }

    void systemResetLeavesScriptLinksAndOneTelinit()
    {
        QVERIFY(m_boot->set(QStringLiteral("hwrev"), QStringLiteral("4.0.3")));
        // A link planted at the script's name, to a file that must stay.
        const QString victim = m_run->unit.path(QStringLiteral("/home/root/victim"));
        {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("keep\n");
        }
        const QString script = m_run->unit.path(QStringLiteral("/tmp/reset.sh"));
        QFile::remove(script);
        QVERIFY(QFile::link(victim, script));
        const qsizetype before = sequence().size();

        QVERIFY(openDevelopmentMenu());
        QVERIFY(press(kReset));
        QVERIFY(press(kSystem));
        QVERIFY(press(kYes));
        QTRY_COMPARE_WITH_TIMEOUT(callsOf(QString::fromLatin1(kTelinit), before), QList<QStringList>{{"4"}}, 20000);

        QFile file(script);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        // Fifteen lines and the empty text after the last newline.
        QCOMPARE(lines.size(), 16);
        QCOMPARE(lines.at(0), QByteArray("#!/bin/sh"));
        QCOMPARE(lines.at(14), QByteArray("/sbin/telinit 6"));
        QVERIFY(!QFileInfo(script).isSymLink());
        struct stat st;
        QCOMPARE(::lstat(QFile::encodeName(script).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0700);
        QFile kept(victim);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("keep\n"));
        const QString links = m_run->unit.path(QStringLiteral("/etc/rc4.d"));
        QCOMPARE(QFileInfo(links + "/S99reset").symLinkTarget(), QStringLiteral("/tmp/reset.sh"));
        QCOMPARE(QFileInfo(links + "/K01veltrin").symLinkTarget(), QStringLiteral("/etc/init.d/veltrin.sh"));
        QCOMPARE(QFileInfo(links + "/S02psplash").symLinkTarget(), QStringLiteral("/etc/init.d/psplash"));
        QCOMPARE(callsOf(QString::fromLatin1(kTelinit)), QList<QStringList>{{"4"}});
    }
};

QTEST_MAIN(TestBootEnvEndToEnd)
#include "tst_bootenv_e2e.moc"
