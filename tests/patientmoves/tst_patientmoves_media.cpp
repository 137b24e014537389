// A JPEG image, an AVI clip and an MP4 clip as the control manager's save
// writer makes them, saved for one patient and given to another: after the
// move each carries the new patient's keys in its record, and its old folder
// name.

#include "DeviceRoot.h"
#include "PatientMoveHelper.h"
#include "SaveWriter.h"
#include "SavedMedia.h"
#include "ShellTools.h"
#include "TestDeviceRoot.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace {
const QString kStart = QStringLiteral("/home/root/veltrin_data/Unassigned/2026Dec12_09.30");
const QString kBella = QStringLiteral("/home/root/veltrin_data/Patients/Bella");
} // namespace

class TestPatientMovesMedia : public QObject
{
    Q_OBJECT

    TestDeviceRoot m_root;

private Q_SLOTS:
    void rewritesThePatientOfEveryMovedFile()
    {
        QVERIFY(sim::ShellTools::installFileTools(m_root.path()));
        QVERIFY(QDir().mkpath(DeviceRoot::path(kStart)));
        const QByteArray record = "Metadat1SCAN_MODE=B`PATIENT_DIRECTORY=Rex`PATIENT_NAME=Rex`PATIENT_OWNER=Kim`";
        const QImage picture = sim::SavedMedia::syntheticScan(QSize(320, 240));
        QStringList saved;
        for (const QString &name :
            {QStringLiteral("scan.jpg"), QStringLiteral("clip.avi"), QStringLiteral("clip.mp4")}) {
            sim::SaveWriter writer;
            sim::SaveWriter::Request request;
            request.kind =
                name.endsWith(QLatin1String(".jpg")) ? sim::SaveWriter::Kind::Image : sim::SaveWriter::Kind::Clip;
            request.devicePath = kStart + QLatin1Char('/') + name;
            request.picture = picture;
            request.metadataBlock = record + '\0';
            QCOMPARE(writer.start(request), CPF_OK);
            writer.wait();
            QCOMPARE(writer.lastResult(), CPF_OK);
            saved << request.devicePath;
        }

        PatientQuery::Result bella;
        bella.idKey = QStringLiteral("7");
        bella.name = QStringLiteral("Bella");
        bella.owner = QStringLiteral("Ann");
        const PatientMoveHelper helper;
        const QStringList targets = helper.buildMoveTargets(saved, QFileInfo(kStart).path());
        QCOMPARE(helper.buildMetadataTargets(saved, targets, QFileInfo(kStart).path(), kBella), saved);
        QVERIFY(helper.updateMetadata(saved, bella));
        QVERIFY(helper.moveFiles(saved, targets, QFileInfo(kStart).path(), kBella, nullptr, nullptr));

        for (const QString &path : saved) {
            const QString moved = kBella + QStringLiteral("/2026Dec12_09.30/") + QFileInfo(path).fileName();
            const QByteArray block = sim::SavedMedia::readMetadataBlock(DeviceRoot::path(moved));
            QVERIFY2(block.contains("PATIENT_NAME=Bella`"), qPrintable(moved));
            QVERIFY(block.contains("PATIENT_OWNER=Ann`"));
            QVERIFY(!block.contains("PATIENT_NAME=Rex`"));
            QVERIFY(block.contains("PATIENT_DIRECTORY=Rex`"));
            QVERIFY(block.contains("SCAN_MODE=B`"));
        }
    }
};

QTEST_GUILESS_MAIN(TestPatientMovesMedia)
#include "tst_patientmoves_media.moc"
