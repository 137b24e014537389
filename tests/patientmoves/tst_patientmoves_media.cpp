// A JPEG image, an AVI clip and an MP4 clip as the control manager's save
// writer makes them, saved for one patient and given to another: the new
// patient is written into a copy of each file first, and each file goes as
// its copy, which takes the file's name at the new patient's before the file
// leaves. After the move every moved file carries the new patient's keys in
// its record, and its old folder name; every file that did not move keeps the
// record it had, and no copy is left.

#include "DeviceRoot.h"
#include "FileFaults.h"
#include "FolderListing.h"
#include "PatientMoveHelper.h"
#include "SaveWriter.h"
#include "SavedMedia.h"
#include "ShellTools.h"
#include "StagedFiles.h"
#include "StubTool.h"
#include "TestDeviceRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

namespace {
const QString kData = QStringLiteral("/home/root/veltrin_data");
const QString kUnassigned = kData + QStringLiteral("/Unassigned");
const QString kBella = kData + QStringLiteral("/Patients/Bella");
const QByteArray kRexRecord = "Metadat1SCAN_MODE=B`PATIENT_DIRECTORY=Rex`PATIENT_NAME=Rex`PATIENT_OWNER=Kim`";

QByteArray recordOf(const QString &devicePath)
{
    return sim::SavedMedia::readMetadataBlock(DeviceRoot::path(devicePath));
}

// Every file below a device folder, hidden ones too, relative to it, sorted.
QStringList everyFile(const QString &devicePath)
{
    return entriesBelow(DeviceRoot::path(devicePath), QDir::Files | QDir::Hidden | QDir::System);
}

// The temporary name whose rename the fault seam refuses (empty: none).
QByteArray s_refusedRename;
int refuseRename(FileFaults::Step step, int, const char *name)
{
    return step == FileFaults::Step::Rename && name && s_refusedRename == name ? EIO : 0;
}

PatientQuery::Result bella()
{
    PatientQuery::Result patient;
    patient.idKey = QStringLiteral("7");
    patient.name = QStringLiteral("Bella");
    patient.owner = QStringLiteral("Ann");
    return patient;
}
} // namespace

class TestPatientMovesMedia : public QObject
{
    Q_OBJECT

    TestDeviceRoot m_root;

    // Saves a picture or a clip for Rex at devicePath, as the unit does.
    static bool save(const QString &devicePath)
    {
        if (!QDir().mkpath(QFileInfo(DeviceRoot::path(devicePath)).path()))
            return false;
        sim::SaveWriter writer;
        sim::SaveWriter::Request request;
        request.kind =
            devicePath.endsWith(QLatin1String(".jpg")) ? sim::SaveWriter::Kind::Image : sim::SaveWriter::Kind::Clip;
        request.devicePath = devicePath;
        request.picture = sim::SavedMedia::syntheticScan(QSize(320, 240));
        request.metadataBlock = kRexRecord + '\0';
        if (writer.start(request) != CPF_OK)
            return false;
        writer.wait();
        return writer.lastResult() == CPF_OK;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(QDir(DeviceRoot::path(kData)).removeRecursively());
        // The calls are counted afresh for each test.
        QVERIFY(QDir(m_root.path() + QStringLiteral("/.stub-calls")).removeRecursively());
        QVERIFY(sim::ShellTools::installFileTools(m_root.path()));
        QVERIFY(sim::StubTool::failFrom(m_root.path(), QLatin1String(sim::ShellTools::kMv), 0));
    }

    void rewritesThePatientOfEveryMovedFile()
    {
        const QString start = kUnassigned + QStringLiteral("/2026Dec12_09.30");
        QStringList saved;
        for (const char *name : {"scan.jpg", "clip.avi", "clip.mp4"}) {
            saved << start + QLatin1Char('/') + QLatin1String(name);
            QVERIFY2(save(saved.last()), name);
        }

        const PatientMoveHelper helper;
        const QStringList targets = helper.buildMoveTargets(saved, kUnassigned);
        QCOMPARE(helper.buildMetadataTargets(saved, targets, kUnassigned, kBella), saved);
        {
            PatientMoveHelper::Relabelled copies;
            QVERIFY(helper.relabel(saved, bella(), copies));
            // Nothing has changed yet but the copies beside the files.
            for (const QString &path : saved)
                QVERIFY(recordOf(path).contains("PATIENT_NAME=Rex`"));
            QCOMPARE(everyFile(start).size(), 6);
            QVERIFY(helper.moveFiles(saved, targets, kUnassigned, kBella, nullptr, nullptr, &copies));
        }

        for (const QString &path : saved) {
            const QString moved = kBella + QStringLiteral("/2026Dec12_09.30/") + QFileInfo(path).fileName();
            const QByteArray block = recordOf(moved);
            QVERIFY2(block.contains("PATIENT_NAME=Bella`"), qPrintable(moved));
            QVERIFY(block.contains("PATIENT_OWNER=Ann`"));
            QVERIFY(!block.contains("PATIENT_NAME=Rex`"));
            QVERIFY(block.contains("PATIENT_DIRECTORY=Rex`"));
            QVERIFY(block.contains("SCAN_MODE=B`"));
        }
        QCOMPARE(everyFile(kData),
            (QStringList{"Patients/Bella/2026Dec12_09.30/clip.avi", "Patients/Bella/2026Dec12_09.30/clip.mp4",
                "Patients/Bella/2026Dec12_09.30/scan.jpg"}));
    }

    // Wherever a file goes, it arrives as its copy, with the copy's record:
    // one of several files of a folder, a whole folder (made at the patient's
    // and filled file by file), or merged file by file into a folder the
    // patient has (the copies are no files to move). A file whose copy cannot
    // take its name is named, and it and the files after it keep their
    // record where they are.
    void everyArrivedFileNamesItsNewPatient_data()
    {
        QTest::addColumn<QStringList>("checked"); // below the unassigned folder
        QTest::addColumn<bool>("bellaHasS1"); // Bella has a folder S1 with her own a.jpg
        QTest::addColumn<QString>("refused"); // the file whose copy cannot take its name
        QTest::addColumn<QStringList>("arrived"); // below Bella's folder, naming her
        QTest::addColumn<QString>("failedItem"); // below the unassigned folder
        QTest::newRow("files of one folder")
            << QStringList{"S1/a.jpg", "S1/b.avi"} << false << "" << QStringList{"S1/a.jpg", "S1/b.avi"} << "";
        QTest::newRow("a whole folder") << QStringList{"S1"} << false << "" << QStringList{"S1/a.jpg", "S1/b.avi"}
                                        << "";
        QTest::newRow("merged into a folder Bella has")
            << QStringList{"S1"} << true << "" << QStringList{"S1/b.avi"} << "";
        QTest::newRow("a file of the second folder fails to move")
            << QStringList{"S1", "S2"} << false << "c.mp4" << QStringList{"S1/a.jpg", "S1/b.avi"} << "S2/c.mp4";
    }
    void everyArrivedFileNamesItsNewPatient()
    {
        QFETCH(QStringList, checked);
        QFETCH(bool, bellaHasS1);
        QFETCH(QString, refused);
        QFETCH(QStringList, arrived);
        QFETCH(QString, failedItem);
        for (const char *name : {"S1/a.jpg", "S1/b.avi", "S2/c.mp4"})
            QVERIFY2(save(kUnassigned + QLatin1Char('/') + QLatin1String(name)), name);
        if (bellaHasS1) {
            QVERIFY(QDir().mkpath(DeviceRoot::path(kBella + QStringLiteral("/S1"))));
            QFile own(DeviceRoot::path(kBella + QStringLiteral("/S1/a.jpg")));
            QVERIFY(own.open(QIODevice::WriteOnly) && own.write("Bella's own") == 11);
        }
        s_refusedRename = refused.isEmpty() ? QByteArray() : QFile::encodeName(StagedFiles::temporaryName(refused));
        FileFaults::setHook(&refuseRename);
        const auto noFaults = qScopeGuard([] { FileFaults::setHook(nullptr); });
        QStringList selection;
        for (const QString &name : checked)
            selection << kUnassigned + QLatin1Char('/') + name;

        const PatientMoveHelper helper;
        const QStringList targets = helper.buildMoveTargets(selection, kUnassigned);
        const QStringList files = helper.buildMetadataTargets(selection, targets, kUnassigned, kBella);
        QString failed;
        bool moved = false;
        {
            PatientMoveHelper::Relabelled copies;
            QVERIFY(helper.relabel(files, bella(), copies));
            moved = helper.moveFiles(selection, targets, kUnassigned, kBella, nullptr, nullptr, &copies, &failed);
        }
        QCOMPARE(moved, failedItem.isEmpty());
        QCOMPARE(failed, failedItem.isEmpty() ? QString() : kUnassigned + QLatin1Char('/') + failedItem);

        QStringList atBella = everyFile(kBella);
        if (bellaHasS1)
            QVERIFY(atBella.removeOne(QStringLiteral("S1/a.jpg")));
        QCOMPARE(atBella, arrived);
        for (const QString &name : arrived) {
            const QByteArray block = recordOf(kBella + QLatin1Char('/') + name);
            QVERIFY2(block.contains("PATIENT_NAME=Bella`") && !block.contains("PATIENT_NAME=Rex`"), qPrintable(name));
        }
        const QStringList stayed = everyFile(kUnassigned);
        QCOMPARE(stayed.size() + arrived.size(), 3);
        for (const QString &name : stayed)
            QVERIFY2(recordOf(kUnassigned + QLatin1Char('/') + name).contains("PATIENT_NAME=Rex`"), qPrintable(name));
        if (bellaHasS1)
            QCOMPARE(QFileInfo(DeviceRoot::path(kBella + QStringLiteral("/S1/a.jpg"))).size(), 11);
    }

    // A file that cannot take the patient is named, and no copy is kept: no
    // file has changed.
    void aFileThatCannotTakeThePatientChangesNothing()
    {
        const QString start = kUnassigned + QStringLiteral("/S1");
        QVERIFY(save(start + QStringLiteral("/a.jpg")));
        QVERIFY(save(start + QStringLiteral("/c.avi")));
        QFile broken(DeviceRoot::path(start + QStringLiteral("/b.jpg")));
        QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("not a JPEG") == 10);
        broken.close();
        const QStringList files{
            start + QStringLiteral("/a.jpg"), start + QStringLiteral("/b.jpg"), start + QStringLiteral("/c.avi")};
        QHash<QString, QByteArray> before;
        for (const QString &path : files) {
            QFile file(DeviceRoot::path(path));
            QVERIFY(file.open(QIODevice::ReadOnly));
            before.insert(path, file.readAll());
        }

        PatientMoveHelper::Relabelled copies;
        QVERIFY(!PatientMoveHelper().relabel(files, bella(), copies));
        QCOMPARE(copies.failedFile(), start + QStringLiteral("/b.jpg"));
        QCOMPARE(everyFile(start), (QStringList{"a.jpg", "b.jpg", "c.avi"}));
        for (const QString &path : files) {
            QFile file(DeviceRoot::path(path));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(file.readAll() == before.value(path), qPrintable(path));
        }
    }
};

QTEST_GUILESS_MAIN(TestPatientMovesMedia)
#include "tst_patientmoves_media.moc"
