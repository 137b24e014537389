#include "BT_Msg.h"
#include "Cfg_Settings.h"
#include "Cpf_IpcMbox.h"
#include "Ctl_MsgLayouts.h"
#include "DevSimProcess.h"
#include "TestDeviceRoot.h"

#include <QFileInfo>
#include <QTest>

class TestDevSim : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void controlManagerAnswersAndStopsOnSigterm()
    {
        TestDeviceRoot root;
        DevSimProcess devsim(QStringLiteral(DEVSIM_PATH));
        QVERIFY2(devsim.start(root.path()), devsim.output());

        Cpf_IpcMbox<Ctl_Msg> client(0, CPF_LOOPBACK_HOST);
        QCOMPARE(client.open(), CPF_OK);
        Cpf_IpcMsg<Ctl_Msg> request(CPF_IPC_MSG_PAYLOAD);
        request.payload().type = Ctl_MsgTypes::CFG_MSG_GET;
        Ctl_Args::encode(Ctl_Args::Setting{Cfg_Settings::UPDATE_YUVA_BUFFERS, {}}, request.payload());
        QCOMPARE(client.send(request, CPF_LOOPBACK_HOST, 35815), CPF_OK);
        Cpf_IpcMsg<Ctl_Msg> reply;
        QCOMPARE(client.receive(reply, 3000), CPF_OK);
        QCOMPARE(reply.type(), CPF_IPC_MSG_PAYLOAD_RESP);
        const Ctl_Args::Setting answer = Ctl_Args::decode<Ctl_Args::Setting>(reply.payload());
        QCOMPARE(answer.id, int(Cfg_Settings::UPDATE_YUVA_BUFFERS));
        // The simulated unit exports its overlay.
        QCOMPARE(answer.value.value_or("(unterminated)"), QByteArray("true"));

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
};

QTEST_GUILESS_MAIN(TestDevSim)
#include "tst_devsim.moc"
