// The browser's Export key of the built QtFrontEnd, driven from outside:
// with a stand-in stick in and PACS upload off, the review key opens the
// browser on a stored image and Export copies it onto the stick by itself.
// Keys come through the hardware monitor's port 5678.
#include "EndToEndTest.h"
#include "SavedMedia.h"
#include "UsbStickSim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>

namespace {
using namespace e2e;
using S = Cfg_Settings;

constexpr int kReview = '+';
constexpr int kExport = Qt::Key_F4; // the browser's fourth soft key
const QString kData = QStringLiteral("/home/root/veltrin_data");
} // namespace

class TestExportEndToEnd : public EndToEndTest
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VELTRIN_SHM_PREFIX", "tst_export_e2e_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
        m_run = std::make_unique<FrontEndOnUnit>();
        QVERIFY(m_run->startUnit());
        QVERIFY(sim::UsbStickSim(m_run->unit.path(QString())).install());
        QVERIFY2(m_run->start(), m_run->why());
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.overlayAlpha(5, kHeight - 5) == 255, 20000);
        QVERIFY(m_run->unit.waitQuiet());
    }

    void cleanupTestCase()
    {
        if (m_run)
            QCOMPARE(m_run->end(), 0);
    }

    void theBrowsersExportCopiesTheHighlightedFileOntoTheStick()
    {
        cm().setValue(S::PATIENT_NAME, "Bella", true);
        cm().setValue(S::PATIENT_DIRECTORY, "Bella", true);
        cm().setValue(S::PACS_UPLOAD, "Off", true);
        QVERIFY(m_run->unit.waitQuiet());
        const QString relative = QStringLiteral("/Patients/Bella/") + QString::fromUtf8(cm().value(S::SYSTEM_START_TIME))
            + QStringLiteral("/scan_0001.jpg");
        const QString stored = m_run->unit.path(kData + relative);
        QVERIFY(QDir().mkpath(QFileInfo(stored).absolutePath()));
        const QByteArray jpeg = sim::SavedMedia::encodeJpeg(sim::SavedMedia::syntheticScan(QSize(800, 600)), QByteArray());
        QFile file(stored);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size());
        file.close();

        const qsizetype mark = m_run->frontEnd.outputMark();
        QVERIFY(sim::UsbStickSim(m_run->unit.path(QString()))
                    .plug(QStringLiteral("/dev/sda1"), QStringLiteral("STICK"), QStringLiteral("1234-ABCD")));
        QVERIFY2(m_run->waitForMountedDrive(QStringLiteral("/media/sda1"), mark), m_run->frontEnd.output().right(3000));
        // The plug may set off several scans; the browser opens after the
        // last, so that none comes while it is open.
        QVERIFY2(m_run->waitForDriveScansOver(), m_run->frontEnd.output().right(3000));

        QVERIFY(press(kReview));
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.overlayCoveredShare() > 0.9, 10000);
        QVERIFY(m_run->unit.waitQuiet());
        QVERIFY(press(kExport));
        const QString copy = m_run->unit.path(QStringLiteral("/media/sda1") + relative);
        QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(copy), m_run->frontEnd.output().right(3000).constData(), 15000);
        QFile copied(copy);
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), jpeg);
    }
};

QTEST_GUILESS_MAIN(TestExportEndToEnd)
#include "tst_export_e2e.moc"
