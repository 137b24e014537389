#include "BT_Msg.h"
#include "BootEnvironment.h"
#include "Cfg_Settings.h"
#include "Cpf_IpcMbox.h"
#include "Ctl_MgrIf.h"
#include "Ctl_MsgLayouts.h"
#include "DevSimProcess.h"
#include "Ilc_MetaData.h"
#include "SavedMedia.h"
#include "TestDeviceRoot.h"
#include "UsbStickSim.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <csignal>

class TestDevSim : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void controlManagerAnswersAndStopsOnSigterm()
    {
        TestDeviceRoot root;
        DevSimProcess devsim(QStringLiteral(DEVSIM_PATH));
        QVERIFY2(devsim.start(root.path()), devsim.output());

        // The simulated unit exports its overlay.
        QCOMPARE(askSetting(Cfg_Settings::UPDATE_YUVA_BUFFERS), QByteArray("true"));

        QCOMPARE(devsim.stop(), 0);
    }

    // The control manager runs the model the front end runs: the one the
    // boot environment's "modelId" names, chosen as the front end chooses
    // it. What it saves says so, at that model's screen size, so that the
    // unit's own review takes it and its exports name the right model.
    void theControlManagerRunsTheBootEnvironmentsModel_data()
    {
        QTest::addColumn<QString>("modelId");
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<QSize>("screen");
        QTest::newRow("two-row model") << "DEVEVADE2" << QByteArray("DEVEVADE2") << QSize(1024, 768);
        QTest::newRow("its partner edition") << "NUVA-LUMO2" << QByteArray("NUVA-LUMO2") << QSize(1024, 768);
        QTest::newRow("in mixed case") << "DeveVade2" << QByteArray("DEVEVADE2") << QSize(1024, 768);
        QTest::newRow("one-row partner edition") << "NUVA-ZOL3" << QByteArray("NUVA-ZOL3") << QSize(800, 600);
        QTest::newRow("no model the unit knows") << "ZOL9" << QByteArray("ZOL3") << QSize(800, 600);
    }
    void theControlManagerRunsTheBootEnvironmentsModel()
    {
        QFETCH(QString, modelId);
        QFETCH(QByteArray, model);
        QFETCH(QSize, screen);
        TestDeviceRoot root;
        const sim::BootEnvironment boot(root.path());
        QVERIFY(boot.install());
        QVERIFY(boot.set(QStringLiteral("modelId"), modelId));
        DevSimProcess devsim(QStringLiteral(DEVSIM_PATH));
        QVERIFY2(devsim.start(root.path()), devsim.output());
        QCOMPARE(boot.value(QStringLiteral("modelId")), std::optional<QString>(modelId));
        QCOMPARE(askSetting(Cfg_Settings::MODEL_ID), model);

        // An image saved as the save dialog saves it.
        const QString path = QStringLiteral("/home/root/veltrin_data/Unassigned/2026Jan05_10.00/model.jpg");
        QVERIFY(QDir().mkpath(QFileInfo(root.file(path)).absolutePath()));
        Ctl_MgrIf *client = Ctl_MgrIf::Instance();
        QCOMPARE(client->takeScreenShot(), 0);
        QCOMPARE(client->saveScreenShot(path.toUtf8().constData()), 0);
        // Only stops a hang: the save reports when it is done.
        QVERIFY(QTest::qWaitFor(
            [client] {
                int percent = -1;
                return client->saveComplete(percent) == 0 && percent == 100;
            },
            60000));
        QCOMPARE(QImage(root.file(path)).size(), screen);
        const QByteArray block = sim::SavedMedia::readMetadataBlock(root.file(path));
        Ilc_MetaData record(Ilc_MetaData::DefaultCapacity);
        QCOMPARE(
            record.loadBlock(reinterpret_cast<const unsigned char *>(block.constData()), size_t(block.size())), CPF_OK);
        QCOMPARE(recorded(record, "MODEL_ID"), model);
        QCOMPARE(recorded(record, "ULTRASOUND_WIDTH"), QByteArray::number(screen.width()));
        QCOMPARE(recorded(record, "ULTRASOUND_HEIGHT"), QByteArray::number(screen.height()));

        QCOMPARE(devsim.stop(), 0);
    }

    // The pages the help key opens lie under the root, as on the unit.
    void rootGetsTheHelpPages()
    {
        TestDeviceRoot root;
        DevSimProcess devsim(QStringLiteral(DEVSIM_PATH));
        QVERIFY2(devsim.start(root.path()), devsim.output());
        QVERIFY(QFileInfo(root.path() + QStringLiteral("/usr/local/veltrin/help/Key_Freeze.html")).size() > 100);
        QCOMPARE(devsim.stop(), 0);
    }

    // The radio test dialogs find their tools under the root.
    void rootGetsTheRadioTestTools()
    {
        TestDeviceRoot root;
        DevSimProcess devsim(QStringLiteral(DEVSIM_PATH));
        QVERIFY2(devsim.start(root.path()), devsim.output());
        for (const char *tool : {"/usr/local/veltrin/bin/SS1Tool", "/usr/local/bin/calibrator_rx_test.sh",
                 "/usr/local/bin/calibrator_tx_test.sh", "/usr/local/bin/calibrator_cleanup.sh", "/usr/bin/calibrator"})
            QVERIFY2(QFileInfo(root.path() + QLatin1String(tool)).isExecutable(), tool);
        QCOMPARE(devsim.stop(), 0);
    }

    // Started with a picture file, it says which process to signal for a
    // picture of the display; that signal writes it.
    void itSaysHowToTakeThePicture()
    {
        TestDeviceRoot root;
        DevSimProcess devsim(QStringLiteral(DEVSIM_PATH));
        const QString picture = root.file(QStringLiteral("/display.png"));
        QVERIFY2(devsim.start(root.path(), {QStringLiteral("--png"), picture}), devsim.output());
        const QByteArray told = "kill -USR2 " + QByteArray::number(devsim.pid()) + " writes the display to "
            + picture.toLocal8Bit() + "\n";
        QVERIFY2(devsim.output().contains(told), devsim.output());
        QVERIFY(::kill(pid_t(devsim.pid()), SIGUSR2) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(devsim.output().contains("display written to " + picture.toLocal8Bit()), 30000);
        QVERIFY(!QImage(picture).isNull());
        QCOMPARE(devsim.stop(), 0);
    }

    void bluetoothDaemonAnswersAndReportsTheRadio()
    {
        TestDeviceRoot root;
        DevSimProcess devsim(QStringLiteral(DEVSIM_PATH));
        QVERIFY2(devsim.start(root.path()), devsim.output());
        QVERIFY2(devsim.output().contains("Bluetooth daemon mailbox on 127.0.0.1:35831"), devsim.output());

        Cpf_IpcMbox<BT_Msg> client(0, CPF_LOOPBACK_HOST);
        QCOMPARE(client.open(), CPF_OK);
        Cpf_IpcMsg<BT_Msg> request(CPF_IPC_MSG_PAYLOAD);
        request.payload().msgType = BT_MSG_ENABLE;
        QCOMPARE(client.send(request, CPF_LOOPBACK_HOST, BT_DAEMON_PORT), CPF_OK);
        // The radio's status first, then the answer.
        Cpf_IpcMsg<BT_Msg> status;
        QCOMPARE(client.receive(status, 3000), CPF_OK);
        QCOMPARE(status.type(), CPF_IPC_MSG_PAYLOAD);
        QCOMPARE(status.payload().msgType, int32_t(BT_MSG_STATUS));
        QCOMPARE(status.payload().radioState, 1);
        Cpf_IpcMsg<BT_Msg> answer;
        QCOMPARE(client.receive(answer, 3000), CPF_OK);
        QCOMPARE(answer.type(), CPF_IPC_MSG_PAYLOAD_RESP);
        QCOMPARE(answer.payload().msgType, int32_t(BT_MSG_ENABLE));
        QCOMPARE(answer.payload().status, 0);

        QCOMPARE(devsim.stop(), 0);
    }

    // The mount tables are the unit's from the start, whatever an earlier
    // run left listed: its own mounts and no stick, and blkid lists no FAT
    // volume. A front end started next has a table to watch.
    void rootHasTheUnitsMountTablesFromTheStart()
    {
        TestDeviceRoot root;
        for (const QString &table : {QStringLiteral("/proc/self/mounts"), QStringLiteral("/etc/mtab")})
            QVERIFY(root.writeFile(table, "/dev/sda1 /media/sda1 vfat rw 0 0\n"));
        DevSimProcess devsim(QStringLiteral(DEVSIM_PATH));
        QVERIFY2(devsim.start(root.path()), devsim.output());
        for (const QString &table : {QStringLiteral("/proc/self/mounts"), QStringLiteral("/etc/mtab")}) {
            const QByteArray text = root.readFile(table);
            QVERIFY2(text.startsWith("/dev/mmcblk0p2 / ext4 rw,"), qPrintable(table));
            QVERIFY2(!text.contains("/media/"), qPrintable(table));
        }
        QCOMPARE(blkid(root), QByteArray());
        QCOMPARE(devsim.stop(), 0);
    }

    // A second run on the same root plugs and pulls a stand-in stick of the
    // running simulator, as the unit's automounter lists a FAT stick; its
    // answer and exit status tell how it went. The stick's files leave with
    // it and come back with it, and it is pulled when the simulator ends.
    void aStickIsPluggedAndPulledByRequest()
    {
        TestDeviceRoot root;
        DevSimProcess devsim(QStringLiteral(DEVSIM_PATH));
        QVERIFY2(devsim.start(root.path()), devsim.output());
        const QStringList plug{QStringLiteral("--plug"), QStringLiteral("STICK")};
        const QStringList pull{QStringLiteral("--pull"), QStringLiteral("STICK")};
        const QString file = QStringLiteral("/Patients/Bella/scan_0001.jpg");
        const QString stored = sim::UsbStickSim::storedFolder(QStringLiteral("STICK"));
        for (int round = 0; round < 2; ++round) {
            QByteArray answer;
            QCOMPARE(devsim.request(plug, &answer), 0);
            QVERIFY2(answer.contains("OK: stick STICK plugged: /dev/sda1 mounted at /media/sda1"), answer.constData());
            for (const QString &table : {QStringLiteral("/proc/self/mounts"), QStringLiteral("/etc/mtab")})
                QVERIFY2(root.readFile(table).contains("\n/dev/sda1 /media/sda1 vfat rw,"), qPrintable(table));
            const QByteArray listed = blkid(root);
            QVERIFY2(listed.startsWith("/dev/sda1: LABEL=\"STICK\" UUID=\"") && listed.endsWith("\" TYPE=\"vfat\"\n"),
                listed.constData());
            if (round == 0)
                QVERIFY(root.writeFile(QStringLiteral("/media/sda1") + file, "image"));
            QCOMPARE(root.readFile(QStringLiteral("/media/sda1") + file), QByteArray("image"));
            QCOMPARE(devsim.request(plug, &answer), 1);
            QVERIFY2(answer.contains("ERROR: STICK is plugged already"), answer.constData());

            QCOMPARE(devsim.request(pull, &answer), 0);
            QVERIFY2(answer.contains("OK: stick STICK pulled"), answer.constData());
            QVERIFY(!root.readFile(QStringLiteral("/proc/self/mounts")).contains("/media/"));
            QCOMPARE(blkid(root), QByteArray());
            QVERIFY(!QFileInfo::exists(root.file(QStringLiteral("/media/sda1"))));
            QCOMPARE(root.readFile(stored + file), QByteArray("image"));
            QCOMPARE(devsim.request(pull, &answer), 1);
            QVERIFY2(answer.contains("ERROR: no stick STICK is plugged"), answer.constData());
        }
        QCOMPARE(devsim.request(plug), 0);
        QCOMPARE(devsim.stop(), 0);
        QVERIFY(!root.readFile(QStringLiteral("/proc/self/mounts")).contains("/media/"));
        QCOMPARE(root.readFile(stored + file), QByteArray("image"));
    }

    // A label is refused unless a FAT volume could carry it; it also names
    // the folder that keeps the stick's files, so nothing in it leads out.
    void requestsThatAreRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        const QByteArray label = "ERROR: a stick's label is 1 to 11";
        QTest::newRow("empty label") << QStringList{"--plug", ""} << 1 << label;
        QTest::newRow("twelve letters") << QStringList{"--plug", "ABCDEFGHIJKL"} << 1 << label;
        QTest::newRow("out of its folder") << QStringList{"--plug", "../x"} << 1 << label;
        QTest::newRow("a folder below") << QStringList{"--plug", "a/b"} << 1 << label;
        QTest::newRow("a blank") << QStringList{"--plug", "MY STICK"} << 1 << label;
        QTest::newRow("a pull of another")
            << QStringList{"--pull", "OTHER"} << 1 << QByteArray("ERROR: no stick OTHER is plugged");
        QTest::newRow("plug and pull at once")
            << QStringList{"--plug", "A", "--pull", "A"} << 2 << QByteArray("one --plug LABEL or --pull LABEL");
    }
    void requestsThatAreRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        TestDeviceRoot root;
        DevSimProcess devsim(QStringLiteral(DEVSIM_PATH));
        QVERIFY2(devsim.start(root.path()), devsim.output());
        const QByteArray tables = root.readFile(QStringLiteral("/proc/self/mounts"));
        QByteArray printed;
        QCOMPARE(devsim.request(arguments, &printed), status);
        QVERIFY2(printed.contains(answer), printed.constData());
        QCOMPARE(root.readFile(QStringLiteral("/proc/self/mounts")), tables);
        QVERIFY(!QFileInfo::exists(root.file(QStringLiteral("/media"))));
        QVERIFY(!QFileInfo::exists(root.file(QStringLiteral("/var/lib/stick-standin"))));
        QCOMPARE(devsim.stop(), 0);
    }

    // Without a simulator on the root a request says so and fails.
    void aRequestWithoutASimulatorFails()
    {
        TestDeviceRoot root;
        QProcess request;
        request.setProcessChannelMode(QProcess::MergedChannels);
        request.start(QStringLiteral(DEVSIM_PATH),
            {QStringLiteral("--root"), root.path(), QStringLiteral("--plug"), QStringLiteral("STICK")});
        QVERIFY(request.waitForFinished(60000));
        QCOMPARE(request.exitCode(), 1);
        QVERIFY2(request.readAll().contains("no simulator answers"), "");
        // It lays out nothing under the root.
        QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

private:
    // The value of a setting as the control manager on the unit's port
    // answers a request for it.
    static QByteArray askSetting(Cfg_Settings::SettingId id)
    {
        Cpf_IpcMbox<Ctl_Msg> client(0, CPF_LOOPBACK_HOST);
        if (client.open() != CPF_OK)
            return "(no mailbox)";
        Cpf_IpcMsg<Ctl_Msg> request(CPF_IPC_MSG_PAYLOAD);
        request.payload().type = Ctl_MsgTypes::CFG_MSG_GET;
        Ctl_Args::encode(Ctl_Args::Setting{id, {}}, request.payload());
        if (client.send(request, CPF_LOOPBACK_HOST, 35815) != CPF_OK)
            return "(not sent)";
        Cpf_IpcMsg<Ctl_Msg> reply;
        if (client.receive(reply, 3000) != CPF_OK || reply.type() != CPF_IPC_MSG_PAYLOAD_RESP)
            return "(no answer)";
        const Ctl_Args::Setting answer = Ctl_Args::decode<Ctl_Args::Setting>(reply.payload());
        if (answer.id != int(id))
            return "(another setting's answer)";
        return answer.value.value_or("(unterminated)");
    }

    static QByteArray recorded(const Ilc_MetaData &record, const char *key)
    {
        char value[64] = {};
        return record.getStringForKey(key, value, sizeof value) == CPF_OK ? QByteArray(value) : "(missing)";
    }

    // What the root's blkid stub lists, as the front end runs it.
    static QByteArray blkid(const TestDeviceRoot &root)
    {
        QProcess process;
        process.start(root.file(QLatin1String(sim::UsbStickSim::kBlkid)), {"-t", "TYPE=vfat"});
        return process.waitForFinished(60000) ? process.readAllStandardOutput() : QByteArray("(no answer)");
    }
};

QTEST_GUILESS_MAIN(TestDevSim)
#include "tst_devsim.moc"
