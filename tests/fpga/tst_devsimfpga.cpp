#include "Fpga.h"
#include "StdoutCapture.h"
#include "TestDeviceRoot.h"

#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>

// veltrin-devsim plays a unit whose FPGA a front end can program and read.
class TestDevSimFpga : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void frontEndStartUpProgramsTheSimulatedFpga()
    {
        TestDeviceRoot root;
        QProcess devsim;
        devsim.setProcessChannelMode(QProcess::MergedChannels);
        devsim.start(QStringLiteral(DEVSIM_PATH), {QStringLiteral("--root"), root.path()});
        QVERIFY(devsim.waitForStarted());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += devsim.readAll()).contains("Ctrl-C") || devsim.state() != QProcess::Running,
                                 5000);
        QVERIFY2(output.contains("veltrin-devsim: FPGA on /dev/spidev2.0"), output.constData());

        StdoutCapture captured;
        QVERIFY(Fpga::startUp());
        const QByteArray log = captured.text();
        QVERIFY2(log.contains("FPGA Version 01.00 loaded"), log.constData());
        QCOMPARE(Fpga::getLoadedTS(), Fpga::getBitStreamTS());
        QVERIFY(Fpga::getBitStreamTS() != 0);

        ::kill(pid_t(devsim.processId()), SIGTERM);
        QVERIFY(devsim.waitForFinished(5000));
        QCOMPARE(devsim.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(root.file(QStringLiteral("/dev/spidev2.0"))));
    }
};

QTEST_GUILESS_MAIN(TestDevSimFpga)
#include "tst_devsimfpga.moc"
