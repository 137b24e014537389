/*
 * Starts the simulator as a separate process on a test device root and runs the front end's
 * start-up against it, checking the logged version, the loaded timestamp and the exit code.
 */
#include "DevSimProcess.h"
#include "Fpga.h"
#include "StdoutCapture.h"
#include "TestDeviceRoot.h"

#include <QFileInfo>
#include <QTest>

// veltrin-devsim plays a unit whose FPGA a front end can program and read.
class TestDevSimFpga : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void frontEndStartUpProgramsTheSimulatedFpga()
    {
        TestDeviceRoot root;
        DevSimProcess devsim(QStringLiteral(DEVSIM_PATH));
        QVERIFY2(devsim.start(root.path()), devsim.output());
        QVERIFY2(devsim.output().contains("veltrin-devsim: FPGA on /dev/spidev2.0"), devsim.output());

        StdoutCapture captured;
        QVERIFY(Fpga::startUp());
        const QByteArray log = captured.text();
        QVERIFY2(log.contains("FPGA Version 01.00 loaded"), log.constData());
        QCOMPARE(Fpga::getLoadedTS(), Fpga::getBitStreamTS());
        // A bitstream without a readable timestamp gives 0, so the match above counts only
        // together with this check.
        QVERIFY(Fpga::getBitStreamTS() != 0);

        QCOMPARE(devsim.stop(), 0);
        QVERIFY(!QFileInfo::exists(root.file(QStringLiteral("/dev/spidev2.0"))));
    }
};

QTEST_GUILESS_MAIN(TestDevSimFpga)
#include "tst_devsimfpga.moc"
