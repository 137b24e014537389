// The built QtFrontEnd's command server over TCP 127.0.0.1:49152, as the
// command-line tool reaches it: the replies of the commands' edge cases, a
// setting and the Freeze key reaching the control manager, JSON lists,
// several requests in one write, fifty clients at once, a frame announcing
// 4 GB, and the upgrade command writing the boot variable and rebooting
// through the device root's recording telinit two seconds after its reply.
// veltrin-cmd, the tool of sim/, asks too.
#include "EndToEndTest.h"
#include "IpcTestClient.h"

#include "StubTool.h"
#include "UsbStickSim.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <memory>

namespace {
using namespace e2e;
using S = Cfg_Settings;
using Message = IpcFrames::ReplyReader::Message;

constexpr quint16 kPort = kCommandServerPort;
const QString kTelinit = QStringLiteral("/sbin/telinit");
const QString kScript = QStringLiteral("/tmp/run-upgrade.sh");

// QDataStream writes integers big-endian unless told otherwise, so word(0xfffffffb) gives the four
// bytes ff ff ff fb.
QByteArray word(quint32 value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << value;
    return bytes;
}
} // namespace

// One front end serves all the tests, which Qt Test runs in the order they are declared, so a
// test's settings and boot variables are still there for the next one. The refusals in particular
// count on telinit not having been called before them.
class TestIpcEndToEnd : public EndToEndTest
{
    Q_OBJECT

    std::unique_ptr<sim::UsbStickSim> m_sticks;
    std::unique_ptr<sim::BootEnvironment> m_boot;
    QString m_root;

    // Gives a connected client or null, so callers check the pointer before they use it.
    std::unique_ptr<IpcTestClient> client()
    {
        auto c = std::make_unique<IpcTestClient>();
        return c->connectTo(kPort) ? std::move(c) : nullptr;
    }

    // Each call has a connection of its own, dropped on return. A failed connection comes back as
    // a text that no expected reply matches, so the caller's comparison fails and shows it.
    QString ask(const QString &request)
    {
        auto c = client();
        return c ? c->ask(request) : QStringLiteral("<not connected>");
    }

    // One list of arguments for each recorded call: a single "telinit 6" reads as {{"6"}}.
    QList<QStringList> telinitCalls() const { return sim::StubTool::calls(m_root, kTelinit); }

    // Turns a path as the device knows it into the file under the unit's root. Device paths such
    // as kScript and kTelinit must go through here, or the test would look at the host's own
    // files. Needs m_run, so it works from initTestCase() on.
    QString fileOf(const QString &devicePath) const { return m_run->unit.path(devicePath); }

private Q_SLOTS:
    void initTestCase()
    {
        // The process id keeps the shared memory names of parallel runs apart. The variable is set
        // before anything is started, because a child process takes its environment at its start.
        qputenv("VELTRIN_SHM_PREFIX", "tst_ipc_e2e_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
        m_run = std::make_unique<FrontEndOnUnit>();
        QVERIFY(m_run->startUnit());
        // The empty device path gives the root directory itself. The sticks, the boot environment
        // and the telinit stub are all put under it before the front end starts.
        m_root = m_run->unit.path(QString());
        m_sticks = std::make_unique<sim::UsbStickSim>(m_root);
        QVERIFY(m_sticks->install());
        m_boot = std::make_unique<sim::BootEnvironment>(m_root);
        QVERIFY(sim::StubTool::install(m_root, kTelinit));
        // The macro evaluates its condition again and again, so each try opens a new connection
        // and drops it, until one succeeds or 20 seconds have passed.
        QVERIFY2(m_run->start(), m_run->why());
        // The server exists from START on.
        QTRY_VERIFY_WITH_TIMEOUT(client() != nullptr, 20000);
        QVERIFY(m_run->unit.waitQuiet());
    }

    void cleanupTestCase()
    {
        // Qt Test calls this even when initTestCase() has failed, so a front end that did not
        // start, or has already ended, is left alone.
        if (m_run && m_run->frontEnd.running())
            QCOMPARE(m_run->end(), 0);
    }

    void repliesOfTheEdgeCases_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("start");
        QTest::newRow("only a program name") << "tool"
                                             << "ERROR: empty message received\n\nUsage: tool <commands>";
        // Without a first field there is no program name to put into a usage line, so a general
        // description follows the error instead.
        QTest::newRow("no fields") << ""
                                   << "ERROR: empty message received\n\nControls Veltrin through the settings.\n";
        QTest::newRow("Help is no command") << "tool;Help"
                                            << "ERROR: Invalid command 'Help'\n\nUsage: tool ";
        // Read as tool, list, NO_SUCH: the error names the setting, which shows that the gaps did
        // not shift the arguments.
        QTest::newRow("an empty field dropped") << "tool;;list;;;NO_SUCH"
                                                << "ERROR: Setting 'NO_SUCH' not found";
        // The command itself succeeds here: the failure is reported inside the JSON, behind "OK:
        // ".
        QTest::newRow("list of a null value") << "tool;list;INVALID"
                                              << "OK: {\"error\":\"Failed to get value for 'INVALID'\"}";
        QTest::newRow("keyPress without prefix") << "tool;keyPress;Key_Freeze"
                                                 << "ERROR: Invalid argument for keyPress 'Key_Freeze'";
        QTest::newRow("TxMsgLen 0") << "tool;TxMsgLen;0"
                                    << "ERROR: Invalid TX message length 0!";
    }
    // Only the start is compared, so the usage text that follows some errors can change without
    // breaking these rows.
    void repliesOfTheEdgeCases()
    {
        QFETCH(QString, request);
        QFETCH(QString, start);
        const QString reply = ask(request);
        QVERIFY2(reply.startsWith(start), qPrintable(reply));
    }

    void setReachesTheControlManager()
    {
        QCOMPARE(ask(QStringLiteral("tool;set;GAIN;33")), QStringLiteral("OK: GAIN = 33"));
        // The write reaches the control manager apart from the reply to the client, so its value
        // is polled and not read once.
        QTRY_COMPARE_WITH_TIMEOUT(cm().value(S::GAIN), QByteArray("33"), 10000);
        // A frequency by its text: its position in the options.
        const QStringList options = QString::fromUtf8(cm().value(S::FREQUENCY_OPTIONS)).split(QLatin1Char(','));
        // With a single option the expected index would be 0, and splitting an empty list also
        // gives one (empty) entry. Two or more make the last index differ from the first: of four
        // options, the last is expected as FREQUENCY_INDEX = 3.
        QVERIFY(options.size() > 1);
        QCOMPARE(ask(QStringLiteral("tool;set;FREQUENCY;") + options.last()),
            QStringLiteral("OK: FREQUENCY_INDEX = %1").arg(options.size() - 1));
        QTRY_COMPARE_WITH_TIMEOUT(cm().value(S::FREQUENCY_INDEX), QByteArray::number(options.size() - 1), 10000);
    }

    void repliesAreCutAtTheChunkLength()
    {
        // The limit is set and then used over this one connection, so the client is kept for the
        // whole test and ask() of the class is not used.
        auto c = client();
        QVERIFY(c);
        QCOMPARE(c->ask(QStringLiteral("tool;TxMsgLen;10")), QStringLiteral("OK: max TX message length 10"));
        // "OK: " and 16 characters, then 17.
        for (const QString &value : {QStringLiteral("0123456789abcdef"), QStringLiteral("0123456789abcdefg")}) {
            QCOMPARE(
                c->ask(QStringLiteral("tool;set;PATIENT_ID;") + value), QStringLiteral("OK: PATIENT_ID = ") + value);
            c->send(QStringLiteral("tool;get;PATIENT_ID"));
            Message message;
            QVERIFY(c->reply(message));
            QCOMPARE(message.text(), QStringLiteral("OK: ") + value);
            // With chunks of 10, 4 + 16 = 20 characters fill exactly two, and no empty third one
            // may follow; 4 + 17 = 21 need a third for the last character.
            QCOMPARE(message.chunks.size(), value.size() == 16 ? 2 : 3);
            QCOMPARE(message.chunks.first().size(), 10);
        }
    }

    void keyPressFreezesAsTheKeypadDoes()
    {
        QCOMPARE(ask(QStringLiteral("tool;keyPress;KeyContainer::Key_Freeze")),
            QStringLiteral("OK: post key press event for KeyContainer::Key_Freeze"));
        // The reply only says that the key event was posted, so the effect is awaited before the
        // second press. That press must find the image frozen in order to release it, which also
        // leaves it unfrozen for the tests after this one.
        QTRY_COMPARE_WITH_TIMEOUT(cm().value(S::SCANNING_FROZEN), QByteArray("2"), 10000);
        QCOMPARE(cm().value(S::FREEZE_BUTTON), QByteArray("true"));
        QCOMPARE(ask(QStringLiteral("tool;keyPress;KeyContainer::Key_Freeze")),
            QStringLiteral("OK: post key press event for KeyContainer::Key_Freeze"));
        QTRY_COMPARE_WITH_TIMEOUT(cm().value(S::SCANNING_FROZEN), QByteArray("0"), 10000);
        QVERIFY(m_run->unit.waitQuiet());
    }

    void listsAreJson()
    {
        QString reply = ask(QStringLiteral("tool;list;DEPTH_INDEX"));
        // The four characters "OK: " are checked here and cut off by mid(4) below; what is left
        // must parse as JSON on its own.
        QVERIFY2(reply.startsWith(QLatin1String("OK: ")), qPrintable(reply));
        QJsonParseError error;
        QJsonDocument doc = QJsonDocument::fromJson(reply.mid(4).toUtf8(), &error);
        QVERIFY2(doc.isObject(), qPrintable(error.errorString()));
        // For a single setting the top-level object holds that setting's own fields, whereas the
        // full list below has one object per setting, keyed by its name.
        QCOMPARE(doc.object().keys().size(), 6);

        auto c = client();
        QVERIFY(c);
        c->send(QStringLiteral("tool;list"));
        Message message;
        QVERIFY(c->reply(message, 120000));
        reply = message.text();
        QVERIFY2(reply.startsWith(QLatin1String("OK: ")), qPrintable(reply.left(200)));
        doc = QJsonDocument::fromJson(reply.mid(4).toUtf8(), &error);
        QVERIFY2(doc.isObject(), qPrintable(error.errorString()));
        // Each name in the SettingId enum must have its entry, so a setting added to the enum but
        // left out of the list fails here.
        QCOMPARE(doc.object().size(), QMetaEnum::fromType<S::SettingId>().keyCount());
        QCOMPARE(doc.object().value("GAIN").toObject().value("current").toVariant().toString(),
            QString::fromUtf8(cm().value(S::GAIN)));
    }

    void twoRequestsInOneWriteGetTwoReplies()
    {
        auto c = client();
        QVERIFY(c);
        // Both frames go out in one buffer, so the server may read them together and has to find
        // the border between them itself. The replies must come in the order of the requests.
        c->sendRaw(IpcFrames::encodeRequest(QStringLiteral("tool;get;NO_A"))
            + IpcFrames::encodeRequest(QStringLiteral("tool;get;NO_B")));
        Message first, second;
        QVERIFY(c->reply(first));
        QVERIFY(c->reply(second));
        QCOMPARE(first.text(), QStringLiteral("ERROR: Setting 'NO_A' not found"));
        QCOMPARE(second.text(), QStringLiteral("ERROR: Setting 'NO_B' not found"));
    }

    void fiftyClientsAtOnceAreAllAnswered()
    {
        // All connections are opened before the first request is sent, so they really exist side
        // by side. The number in the setting's name ties a reply to its client: client 7 must read
        // about NO_7, not about a neighbour's setting.
        std::vector<std::unique_ptr<IpcTestClient>> clients;
        for (int i = 0; i < 50; ++i) {
            clients.push_back(client());
            QVERIFY(clients.back());
        }
        for (int i = 0; i < 50; ++i)
            clients[i]->send(QStringLiteral("tool;get;NO_%1").arg(i));
        for (int i = 0; i < 50; ++i) {
            Message message;
            QVERIFY(clients[i]->reply(message));
            QCOMPARE(message.text(), QStringLiteral("ERROR: Setting 'NO_%1' not found").arg(i));
        }
    }

    void aFrameOf4GBClosesOnlyItsConnection()
    {
        // Connected before the oversized frame is sent, so its later question shows that an
        // already open connection survives.
        auto bystander = client();
        auto greedy = client();
        QVERIFY(bystander && greedy);
        // Only 1024 bytes follow the two huge length words. The announced rest never comes, so the
        // server has to close the connection on the lengths alone and not wait for more.
        greedy->sendRaw(word(0xffffffffu) + word(0xfffffffbu) + QByteArray(1024, 'x'));
        QVERIFY(greedy->closedByServer());
        QCOMPARE(bystander->ask(QStringLiteral("tool;get;GAIN")),
            QStringLiteral("OK: ") + QString::fromUtf8(cm().value(S::GAIN)));
        QVERIFY(m_run->frontEnd.running());
    }

    void theCommandLineToolAsks()
    {
        QProcess tool;
        tool.start(QStringLiteral(VELTRIN_CMD_PATH),
            {QStringLiteral("--port"), QString::number(kPort), QStringLiteral("get"), QStringLiteral("GAIN")});
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), 0);
        QCOMPARE(tool.readAllStandardOutput(), "OK: " + cm().value(S::GAIN) + "\n");
        // The same QProcess can be started again because the first run has finished. An ERROR
        // reply is still printed on standard output, but the exit code becomes 1.
        tool.start(QStringLiteral(VELTRIN_CMD_PATH), {QStringLiteral("frobnicate")});
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY(tool.readAllStandardOutput().startsWith("ERROR: Invalid command 'frobnicate'\n\nUsage: veltrin-cmd "));
    }

    void upgradeRefusals_data()
    {
        QTest::addColumn<QString>("canUpgrade");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("setenvMissing");
        QTest::addColumn<QString>("reply");
        // A null canUpgrade has the test clear the boot variable; a text is written to it.
        QTest::newRow("not supported") << QString() << "ZOL3-2.1.tar" << false
                                       << "ERROR: Upgrading from veltrin is not supported!";
        // The ABC package does lie on the stick, so this refusal can only come from its name, not
        // from a missing file.
        QTest::newRow("wrong model") << "yes"
                                     << "ABC-2.1.tar" << false
                                     << "ERROR: Invalid upgrade file ABC-2.1.tar for model ZOL3";
        QTest::newRow("missing file")
            << "yes"
            << "ZOL3-9.9.tar" << false
            << "ERROR: Could not find upgrade file ZOL3-9.9.tar on /media/sda1 or /media/sdb1";
        // The file name gives the version: ZOL3-2.1.tar without the model and the ending is 2.1.
        QTest::newRow("fw_setenv fails") << "yes"
                                         << "ZOL3-2.1.tar" << true
                                         << "ERROR: Failed to set u-boot variable 'upgrade' to '2.1'";
    }
    void upgradeRefusals()
    {
        QFETCH(QString, canUpgrade);
        QFETCH(QString, file);
        QFETCH(bool, setenvMissing);
        QFETCH(QString, reply);
        QVERIFY(m_sticks->plug(QStringLiteral("/dev/sdb1"), QStringLiteral("STICK"), QStringLiteral("1234-ABCD")));
        QVERIFY(m_run->unit.path(QString()).size() > 0);
        // Opening for writing creates the files. They stay empty, as the replies expected here
        // depend on names and places, not on contents.
        for (const char *name : {"ZOL3-2.1.tar", "ABC-2.1.tar"}) {
            QFile package(fileOf(QStringLiteral("/media/sdb1/") + QLatin1String(name)));
            QVERIFY(package.open(QIODevice::WriteOnly));
        }
        if (canUpgrade.isNull())
            QVERIFY(m_boot->clear(QStringLiteral("canUpgrade")));
        else
            QVERIFY(m_boot->set(QStringLiteral("canUpgrade"), canUpgrade));
        QStringList moved;
        // Renames fw_setenv wherever it is found under the unit's root. A rename fails where there
        // is no such file, so the list holds just the paths that must be put back.
        if (setenvMissing) {
            for (const char *dir :
                {"/usr/local/veltrin/bin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
                const QString path = fileOf(QLatin1String(dir) + QStringLiteral("/fw_setenv"));
                if (QFile::rename(path, path + QStringLiteral(".away")))
                    moved << path;
            }
            QVERIFY(!moved.isEmpty());
        }
        // The answer is kept and compared only after the tool is back and the stick is unplugged:
        // a failing QCOMPARE returns at once and would leave both changed for the next row.
        const QString answer = ask(QStringLiteral("tool;upgrade;") + file);
        for (const QString &path : std::as_const(moved))
            QVERIFY(QFile::rename(path + QStringLiteral(".away"), path));
        QVERIFY(m_sticks->unplug(QStringLiteral("/dev/sdb1")));
        QCOMPARE(answer, reply);
        // A refused upgrade must leave no trace: no boot variable, no script and no call of
        // telinit.
        QVERIFY(!m_boot->value(QStringLiteral("upgrade")));
        QVERIFY(!QFile::exists(fileOf(kScript)));
        QVERIFY(telinitCalls().isEmpty());
    }

    // Last: it would reboot a real unit.
    void upgradeFromTheSecondStickReboots()
    {
        QVERIFY(m_boot->set(QStringLiteral("canUpgrade"), QStringLiteral("yes")));
        QVERIFY(m_sticks->plug(QStringLiteral("/dev/sdb1"), QStringLiteral("STICK"), QStringLiteral("1234-ABCD")));
        QFile package(fileOf(QStringLiteral("/media/sdb1/ZOL3-2.1.tar")));
        QVERIFY(package.open(QIODevice::WriteOnly));
        package.close();
        // The package is missing on the first stick, so the upgrade can succeed only by looking on
        // the second.
        QVERIFY(!QFile::exists(fileOf(QStringLiteral("/media/sda1/ZOL3-2.1.tar"))));

        QElapsedTimer timer;
        timer.start();
        QCOMPARE(ask(QStringLiteral("tool;upgrade;ZOL3-2.1.tar")),
            QStringLiteral("OK: reboot system to upgrade to ZOL3-2.1.tar"));
        // Read straight after the reply, without polling: the variable and the script must already
        // be there when the client gets its OK.
        QCOMPARE(m_boot->value(QStringLiteral("upgrade")), std::optional<QString>(QStringLiteral("2.1")));
        QFile script(fileOf(kScript));
        QVERIFY(script.open(QIODevice::ReadOnly));
        // The script calls telinit by its path under the unit's root, so the recording stub runs
        // and not the host's telinit. The empty last entry stands for the newline at the end of
        // the file.
        QCOMPARE(QString::fromUtf8(script.readAll()).split(QLatin1Char('\n')),
            (QStringList{"#!/bin/sh", "sleep 2", fileOf(kTelinit) + " 6", ""}));
        QTRY_COMPARE_WITH_TIMEOUT(telinitCalls(), QList<QStringList>{{"6"}}, 10000);
        // The timer was started before the request, so the script's two seconds lie wholly within
        // it; 1800 ms leaves some slack and still catches a reboot that did not wait.
        QVERIFY2(timer.elapsed() >= 1800, qPrintable(QString::number(timer.elapsed())));
    }
};

QTEST_MAIN(TestIpcEndToEnd)
#include "tst_ipc_e2e.moc"
