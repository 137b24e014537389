// The export run: copies onto the stand-in stick, DICOM conversions through
// the real tools, uploads to DCMTK's storescp; a stick pulled out and a write
// that fails mid-file; files browsed on another stick; stop requests.

#include "BootEnvironment.h"
#include "DicomWrapper.h"
#include "ExportFixtures.h"
#include "ExportTools.h"
#include "ExportUSB.h"
#include "FileFaults.h"
#include "PacsPeer.h"
#include "RecordLines.h"
#include "StickNameRecord.h"
#include "TransferFiles.h"

#include "FlushRecorder.h"
#include "FolderListing.h"
#include "StubTool.h"
#include "TestDeviceRoot.h"
#include "UsbStickSim.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <optional>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace ExportFixtures;

namespace {
const QString StickFolder = QStringLiteral("/media/sda1");

// The flushes of a run as the stand-in flushes note them: the file system's
// with how many of the run's final names exist at that time, a folder's by
// its name. A flush fails with EIO when its kind is named in s_failing
// ("names": the file system's flush once a final name exists).
QStringList s_flushes;
QStringList s_finalNames; // host paths
QString s_failing;

// The fault seam's view of the flushes: noted, and failed when asked.
int noteFlush(FileFaults::Step step, int fd, const char *)
{
    if (step == FileFaults::Step::FlushMedium) {
        int existing = 0;
        for (const QString &name : std::as_const(s_finalNames))
            existing += QFileInfo::exists(name) ? 1 : 0;
        s_flushes << QStringLiteral("file system, %1 final names").arg(existing);
        const bool failing =
            s_failing == QLatin1String("file system") || (s_failing == QLatin1String("names") && existing > 0);
        return failing ? EIO : 0;
    }
    if (step == FileFaults::Step::FlushFolder) {
        s_flushes << QStringLiteral("folder ")
                + QFileInfo(QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget()).fileName();
        return s_failing == QLatin1String("folder") ? EIO : 0;
    }
    return 0;
}

// Every signal of a run, in order, as text.
struct Recorder {
    QStringList events;
    QList<int> filePercents;
    explicit Recorder(TransferFiles *worker)
    {
        QObject::connect(
            worker, &TransferFiles::statusUpdate, worker,
            [this](int code) { events << QStringLiteral("status %1").arg(code); }, Qt::DirectConnection);
        QObject::connect(
            worker, &TransferFiles::updateProgress, worker,
            [this](int percent, const QString &text) {
                events << QStringLiteral("progress %1 %2").arg(percent).arg(text);
            },
            Qt::DirectConnection);
        QObject::connect(
            worker, &TransferFiles::cancelDialog, worker, [this] { events << QStringLiteral("cancel"); },
            Qt::DirectConnection);
        QObject::connect(
            worker, &TransferFiles::successDialog, worker,
            [this](const QString &text) { events << QStringLiteral("success ") + text; }, Qt::DirectConnection);
        QObject::connect(
            worker, &TransferFiles::finished, worker, [this] { events << QStringLiteral("finished"); },
            Qt::DirectConnection);
        QObject::connect(
            worker, &TransferFiles::updateFileProgress, worker, [this](int percent) { filePercents << percent; },
            Qt::DirectConnection);
    }
    QStringList tail(int n) const { return events.mid(events.size() - n); }
    bool hasSuccess() const
    {
        for (const QString &e : events)
            if (e.startsWith(QLatin1String("success")))
                return true;
        return false;
    }
};
} // namespace

class TestTransferFiles : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Environment> m_env;
    std::unique_ptr<sim::UsbStickSim> m_stick;

    QString stickHost(const QString &relative = QString()) const
    {
        return m_env->hostPath(StickFolder) + (relative.isEmpty() ? QString() : QLatin1Char('/') + relative);
    }

    // Writes bytes as a stored file; returns its device path.
    QString stored(const QString &relative, const QByteArray &bytes)
    {
        const QString device = m_env->dataPath(relative);
        writeFile(m_env->hostPath(device), bytes);
        return device;
    }

    // count stored files named by pattern with 0, 1, ... and noise of size
    // bytes seeded firstSeed, firstSeed + 1, ...; their device paths.
    QStringList storedSeries(const QString &pattern, int count, int size, quint32 firstSeed)
    {
        QStringList files;
        for (int i = 0; i < count; ++i)
            files << stored(pattern.arg(i), noise(size, firstSeed + i));
        return files;
    }

    TransferFiles *usbWorker(const QStringList &files, bool dicom = false)
    {
        auto *worker = new TransferFiles(files, ExportTransfer::UsbTransfer, dicom, PacsServer::ConnectionParams());
        worker->setUsbFolder(StickFolder);
        return worker;
    }

    // The files on the stick under final names (no temporary ones).
    QStringList stickFiles() const { return entriesBelow(stickHost(), QDir::Files | QDir::Hidden); }

    // A DICOM run's temporaries left in the internal storage: the
    // description, which names the last patient converted, the temporary
    // clip and the DICOM file built for a stick.
    QStringList runTemporaries() const
    {
        QStringList left;
        for (const QString &path :
            {DicomWrapper::descriptionPath(), DicomWrapper::temporaryMp4Path(), DicomWrapper::temporaryDicomPath()}) {
            const QFileInfo info(m_env->hostPath(path));
            if (info.exists() || info.isSymLink())
                left << path;
        }
        return left;
    }

    // The lines of the stick's names record, without its header.
    QStringList recordLines() const
    {
        QStringList lines = QString::fromUtf8(readFile(stickHost(QStringLiteral("quendal-names.txt"))))
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines.removeIf([](const QString &line) { return line.startsWith(QLatin1Char('#')); });
        return lines;
    }

    // A whole names record of lines (recordOfLines), of this unit.
    static QByteArray recordOf(const QStringList &lines)
    {
        StickNameRecord record = recordOfLines(lines);
        record.setUnit(QStringLiteral("SN0042"));
        return record.text();
    }

    // An export run of files (device paths) to its end; whether it told
    // success.
    bool exportRun(const QStringList &files, bool dicom = false)
    {
        std::unique_ptr<TransferFiles> worker(usbWorker(files, dicom));
        Recorder recorder(worker.get());
        worker->startTransferring();
        return recorder.hasSuccess();
    }

    // The unit's serial number as its boot environment holds it; none for
    // "-" (the variable not set).
    void setSerial(const QString &serial) const
    {
        const sim::BootEnvironment boot(m_env->root().path());
        if (serial == QLatin1String("-"))
            boot.clear(QStringLiteral("serialId"));
        else
            boot.set(QStringLiteral("serialId"), serial);
    }

    // A unit of that serial number holding only files (unit paths), of the
    // bytes seeded from seed on, exports them all; their bytes, or nothing
    // where the run told no success.
    QList<QByteArray> unitExports(const QString &serial, const QStringList &files, quint32 seed)
    {
        setSerial(serial);
        QDir(m_env->hostPath(QStringLiteral("/home/root/veltrin_data"))).removeRecursively();
        QStringList paths;
        QList<QByteArray> bytes;
        for (const QString &file : files) {
            bytes << noise(3000 + int(bytes.size()), seed++);
            paths << stored(file, bytes.last());
        }
        return exportRun(paths) ? bytes : QList<QByteArray>();
    }

    // stickFiles() without the hidden temporaries of copies.
    QStringList finalNames() const
    {
        QStringList names = stickFiles();
        names.removeIf([](const QString &name) {
            const QString file = QFileInfo(name).fileName();
            return file.startsWith(QLatin1Char('.')) && file.endsWith(QLatin1String(".tmp"));
        });
        return names;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_env = std::make_unique<Environment>();
        QVERIFY(m_env->ready());
        m_stick = std::make_unique<sim::UsbStickSim>(m_env->root().path());
        QVERIFY(m_stick->install());
    }

    void cleanup()
    {
        FileFaults::setHook(nullptr);
        s_failing.clear();
    }

    void init()
    {
        QVERIFY(sim::ExportTools::install(m_env->root().path()));
        m_stick->unplug(QStringLiteral("/dev/sda1"));
        // An empty stick, whatever a test left at its place.
        if (QFileInfo(stickHost()).isSymLink())
            QFile::remove(stickHost());
        QDir(stickHost()).removeRecursively();
        QVERIFY(m_stick->plug(QStringLiteral("/dev/sda1"), QStringLiteral("STICK"), QStringLiteral("1234-ABCD")));
        QDir(m_env->hostPath(QStringLiteral("/home/root/veltrin_data"))).removeRecursively();
        setSerial(QStringLiteral("SN0042"));
    }

    void overallProgress_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<int>("expected");
        QTest::newRow("first of 4") << 4 << 0 << 0.15 << 3;
        QTest::newRow("second of 4") << 4 << 1 << 0.15 << 28;
        QTest::newRow("fourth of 4") << 4 << 3 << 0.15 << 78;
        QTest::newRow("no files") << 0 << 0 << 0.15 << 15;
        QTest::newRow("fraction clamped") << 2 << 1 << 7.0 << 100;
        QTest::newRow("negative fraction") << 2 << 1 << -1.0 << 50;
    }
    void overallProgress()
    {
        QFETCH(int, total);
        QFETCH(int, index);
        QFETCH(double, fraction);
        QFETCH(int, expected);
        QCOMPARE(TransferFiles::overallProgress(total, index, fraction), expected);
    }

    void messageProgress()
    {
        QCOMPARE(TransferFiles::messageProgress(TransferFiles::isVideo(QStringLiteral("/a/scan_0001.jpg")),
                     QStringLiteral("scan_0001.jpg"), 0, 3, QStringLiteral("Converting video to DICOM"),
                     QStringLiteral("Converting image to DICOM")),
            QStringLiteral("Converting image to DICOM scan_0001.jpg (1 of 3)..."));
        QVERIFY(TransferFiles::isVideo(QStringLiteral("/a/b.MPEG")));
        QVERIFY(!TransferFiles::isVideo(QStringLiteral("/a/mp4.jpg")));
    }

    // Three files, one in a folder with a blank and one with blanks in its
    // name: byte-identical copies under the same tree, blanks made "_".
    void usbRun()
    {
        const QByteArray a = noise(200000, 1);
        const QByteArray b; // empty
        const QByteArray c = noise(65536 * 2 + 7, 3);
        const QStringList files{stored(QStringLiteral("Patients/Bella 2/2024-1/scan_0001.jpg"), a),
            stored(QStringLiteral("Patients/Bella 2/empty.jpg"), b),
            stored(QStringLiteral("Unassigned/my clip 1.mp4"), c)};
        std::unique_ptr<TransferFiles> worker(usbWorker(files));
        Recorder recorder(worker.get());
        worker->startTransferring();

        QCOMPARE(stickFiles(),
            (QStringList{QStringLiteral("Patients/Bella_2/2024-1/scan_0001.jpg"),
                QStringLiteral("Patients/Bella_2/empty.jpg"), QStringLiteral("Unassigned/my_clip_1.mp4"),
                QStringLiteral("quendal-names.txt")}));
        // Every name the run made, with the unit's where it differs.
        QCOMPARE(recordLines(),
            (QStringList{"Patients/", "Patients/Bella_2/\tBella 2", "Patients/Bella_2/2024-1/",
                "Patients/Bella_2/2024-1/scan_0001.jpg", "Patients/Bella_2/empty.jpg", "Unassigned/",
                "Unassigned/my_clip_1.mp4\tmy clip 1.mp4"}));
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Bella_2/2024-1/scan_0001.jpg"))), a);
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Bella_2/empty.jpg"))), b);
        QCOMPARE(readFile(stickHost(QStringLiteral("Unassigned/my_clip_1.mp4"))), c);
        QCOMPARE(
            recorder.events.first(), QStringLiteral("progress 5 transferring image to USB scan_0001.jpg (1 of 3)..."));
        QVERIFY(recorder.events.contains(
            QStringLiteral("progress 71 transferring video to USB my clip 1.mp4 (3 of 3)...")));
        QCOMPARE(recorder.tail(5),
            (QStringList{QStringLiteral("progress 100 Complete."),
                QStringLiteral("success Transferred 3 file(s) to USB."), QStringLiteral("status 0"),
                QStringLiteral("cancel"), QStringLiteral("finished")}));
        // Per file: 0 first, rising, 100 last.
        QCOMPARE(recorder.filePercents.count(0), 3);
        QCOMPARE(recorder.filePercents.last(), 100);
        for (qsizetype i = 1; i < recorder.filePercents.size(); ++i) {
            if (recorder.filePercents.at(i) == 0)
                QCOMPARE(recorder.filePercents.at(i - 1), 100);
            else
                QVERIFY(recorder.filePercents.at(i) >= recorder.filePercents.at(i - 1));
        }
        QVERIFY(!TransferFiles::isRunActive());
    }

    void emptyList()
    {
        std::unique_ptr<TransferFiles> worker(usbWorker({}));
        Recorder recorder(worker.get());
        worker->startTransferring();
        QCOMPARE(recorder.events,
            (QStringList{QStringLiteral("progress 100 Complete."),
                QStringLiteral("success Transferred 0 file(s) to USB."), QStringLiteral("status 0"),
                QStringLiteral("cancel"), QStringLiteral("finished")}));
    }

    // A stop during the second of three files lets it finish; the third is
    // not started and no success is told.
    void stopDuringSecondFile()
    {
        const QStringList files = storedSeries(QStringLiteral("Unassigned/f%1.jpg"), 3, 300000, 10);
        std::unique_ptr<TransferFiles> worker(usbWorker(files));
        Recorder recorder(worker.get());
        int fileIndex = -1;
        connect(
            worker.get(), &TransferFiles::updateFileProgress, worker.get(),
            [&](int percent) {
                if (percent == 0)
                    ++fileIndex;
                else if (fileIndex == 1)
                    worker->stopTransfer(); // as the GUI thread would, mid-copy
            },
            Qt::DirectConnection);
        worker->startTransferring();
        QCOMPARE(stickFiles(),
            (QStringList{QStringLiteral("Unassigned/f0.jpg"), QStringLiteral("Unassigned/f1.jpg"),
                QStringLiteral("quendal-names.txt")}));
        // The record lists the names the run made, not the one it never did.
        QCOMPARE(recordLines(), (QStringList{"Unassigned/", "Unassigned/f0.jpg", "Unassigned/f1.jpg"}));
        QCOMPARE(readFile(stickHost(QStringLiteral("Unassigned/f1.jpg"))), readFile(m_env->hostPath(files.at(1))));
        QVERIFY(!recorder.hasSuccess());
        QCOMPARE(recorder.tail(3),
            (QStringList{QStringLiteral("status 0"), QStringLiteral("cancel"), QStringLiteral("finished")}));
    }

    // A stop asked before the worker's thread ran still holds.
    void stopBeforeThreadRuns()
    {
        const QStringList files{stored(QStringLiteral("Unassigned/early.jpg"), noise(1000, 5))};
        TransferFiles *worker = usbWorker(files);
        auto *thread = new QThread;
        worker->moveToThread(thread);
        connect(thread, &QThread::started, worker, &TransferFiles::startTransferring);
        connect(worker, &TransferFiles::finished, thread, &QThread::quit);
        connect(worker, &TransferFiles::finished, worker, &QObject::deleteLater);
        QSignalSpy success(worker, &TransferFiles::successDialog);
        QSignalSpy status(worker, &TransferFiles::statusUpdate);
        worker->stopTransfer();
        thread->start();
        QTRY_VERIFY_WITH_TIMEOUT(thread->isFinished(), 10000);
        delete thread;
        QCOMPARE(success.size(), 0);
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.at(0).at(0).toInt(), 0);
        QVERIFY(stickFiles().isEmpty());
    }

    // The stick pulled out while the first of 20 clips is copied: the run
    // ends with 9, no success, and nothing under a final name differs.
    void stickPulledOut()
    {
        const QStringList files = storedSeries(QStringLiteral("Patients/Max/clip_%1.mp4"), 20, 200000, 100);
        std::unique_ptr<TransferFiles> worker(usbWorker(files));
        Recorder recorder(worker.get());
        bool pulled = false;
        connect(
            worker.get(), &TransferFiles::updateFileProgress, worker.get(),
            [&](int percent) {
                if (percent > 0 && percent < 100 && !pulled) {
                    pulled = true;
                    m_stick->unplug(QStringLiteral("/dev/sda1"));
                }
            },
            Qt::DirectConnection);
        worker->startTransferring();
        QVERIFY(pulled);
        QVERIFY(!recorder.hasSuccess());
        QCOMPARE(recorder.tail(2), (QStringList{QStringLiteral("status 9"), QStringLiteral("finished")}));
        for (const QString &file : stickFiles()) {
            const QString source = QStringLiteral("Patients/Max/") + QFileInfo(file).fileName();
            QCOMPARE(readFile(stickHost(file)), readFile(m_env->hostPath(m_env->dataPath(source))));
        }
    }

    // The stick gone between two files, or between the export manager's
    // check (when it hands the worker the stick's folder) and the first
    // file: the run fails with 9 and never makes the mount folder again, nor
    // writes into another medium mounted there.
    void stickGoneBetweenFiles_data()
    {
        QTest::addColumn<int>("afterFile"); // pulled once this file is done; -1: before the run
        QTest::addColumn<bool>("remounted"); // another, empty medium is mounted there at once
        QTest::newRow("before the first file") << -1 << false;
        QTest::newRow("between two files") << 0 << false;
        QTest::newRow("between two files, another medium there") << 0 << true;
    }
    void stickGoneBetweenFiles()
    {
        QFETCH(int, afterFile);
        QFETCH(bool, remounted);
        // The other medium: a folder on another file system (shared memory),
        // reached through the mount folder's name.
        std::unique_ptr<QTemporaryDir> other;
        if (remounted) {
            other = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/tst_transferfiles_XXXXXX"));
            QFileInfo folder(other->path());
            if (!other->isValid() || !folder.isDir())
                QSKIP("no folder on another file system (/dev/shm)");
        }
        const QStringList files = storedSeries(QStringLiteral("Patients/Max/scan_%1.jpg"), 3, 100000, 30);
        std::unique_ptr<TransferFiles> worker(usbWorker(files));
        Recorder recorder(worker.get());
        auto pull = [&] {
            m_stick->unplug(QStringLiteral("/dev/sda1"));
            if (other)
                QFile::link(other->path(), stickHost());
        };
        // Once that file's data is written.
        int fileIndex = -1;
        bool pulled = false;
        connect(
            worker.get(), &TransferFiles::updateFileProgress, worker.get(),
            [&](int percent) {
                if (percent == 0)
                    ++fileIndex;
                if (!pulled && percent == 100 && fileIndex == afterFile) {
                    pulled = true;
                    pull();
                }
            },
            Qt::DirectConnection);
        if (afterFile < 0) {
            pulled = true;
            pull();
        }
        worker->startTransferring();
        QVERIFY(pulled);
        QVERIFY(!recorder.hasSuccess());
        QCOMPARE(recorder.tail(2), (QStringList{QStringLiteral("status 9"), QStringLiteral("finished")}));
        QCOMPARE(QFileInfo::exists(stickHost()), remounted);
        QCOMPARE(stickFiles(), QStringList());
        if (other)
            QFile::remove(stickHost());
    }

    // A file browsed on another stick lands under the chosen stick by its
    // path on its own stick; a file neither in the internal storage nor on a
    // stick is refused. Nothing is written outside the chosen stick.
    void filesFromElsewhere_data()
    {
        QTest::addColumn<QString>("source"); // device path
        QTest::addColumn<QString>("landsAt"); // on the chosen stick; empty: refused
        QTest::newRow("second stick") << "/media/sdb1/Patients/Max/a.jpg"
                                      << "Patients/Max/a.jpg quendal-names.txt";
        QTest::newRow("second stick with blanks") << "/media/My Stick/Rex 1/b c.jpg"
                                                  << "Rex_1/b_c.jpg quendal-names.txt";
        QTest::newRow("neither storage nor stick") << "/home/root/other/c.jpg"
                                                   << "";
    }
    void filesFromElsewhere()
    {
        QFETCH(QString, source);
        QFETCH(QString, landsAt);
        const QByteArray bytes = noise(5000, 41);
        QVERIFY(writeFile(m_env->hostPath(source), bytes));
        const QString above = QFileInfo(m_env->root().path()).path() + source;
        QVERIFY(!QFileInfo::exists(above));
        std::unique_ptr<TransferFiles> worker(usbWorker({source}));
        Recorder recorder(worker.get());
        worker->startTransferring();
        const bool leaked = QFileInfo::exists(above);
        QFile::remove(above);
        QVERIFY(!leaked);
        QCOMPARE(readFile(m_env->hostPath(source)), bytes);
        if (landsAt.isEmpty()) {
            QCOMPARE(stickFiles(), QStringList());
            QCOMPARE(recorder.tail(2), (QStringList{QStringLiteral("status 9"), QStringLiteral("finished")}));
        } else {
            // With the names record.
            QCOMPARE(stickFiles(), landsAt.split(QLatin1Char(' ')));
            QCOMPARE(readFile(stickHost(landsAt.section(QLatin1Char(' '), 0, 0))), bytes);
            QVERIFY(recorder.hasSuccess());
        }
        QDir(m_env->hostPath(QFileInfo(source).path())).removeRecursively();
    }

    // A write that fails halfway (the file-size limit of the process): the
    // file ends at 100 for its progress, then 9; no final name is touched,
    // not even by the file copied before, and no temporary stays.
    void failedWrite()
    {
        const QByteArray older = noise(2000, 6);
        QVERIFY(writeFile(stickHost(QStringLiteral("Unassigned/small.jpg")), older));
        const QStringList files{stored(QStringLiteral("Unassigned/small.jpg"), noise(30000, 7)),
            stored(QStringLiteral("Unassigned/large.jpg"), noise(400000, 8)),
            stored(QStringLiteral("Unassigned/after.jpg"), noise(1000, 9))};
        std::unique_ptr<TransferFiles> worker(usbWorker(files));
        Recorder recorder(worker.get());

        struct rlimit previous;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        struct rlimit limit = previous;
        limit.rlim_cur = 200000;
        signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        worker->startTransferring();
        setrlimit(RLIMIT_FSIZE, &previous);

        QCOMPARE(stickFiles(), QStringList{QStringLiteral("Unassigned/small.jpg")});
        QCOMPARE(readFile(stickHost(QStringLiteral("Unassigned/small.jpg"))), older);
        QCOMPARE(recorder.filePercents.last(), 100);
        QVERIFY(!recorder.hasSuccess());
        QCOMPARE(recorder.tail(2), (QStringList{QStringLiteral("status 9"), QStringLiteral("finished")}));
    }

    // A run that fails once every file is copied, before the renames: no
    // final name is touched, no temporary stays on the stick, and the mount
    // folder of a pulled stick is not made again.
    void failureAfterTheCopiesTouchesNoFinalName_data()
    {
        QTest::addColumn<bool>("pulled"); // the stick goes after the last copy
        QTest::addColumn<bool>("remounted"); // another, empty medium is mounted there at once
        QTest::addColumn<QString>("failing"); // the flush that fails
        QTest::newRow("stick pulled after the last copy") << true << false << "";
        QTest::newRow("another medium there after the last copy") << true << true << "";
        QTest::newRow("the file system's flush fails") << false << false << "file system";
    }
    void failureAfterTheCopiesTouchesNoFinalName()
    {
        QFETCH(bool, pulled);
        QFETCH(bool, remounted);
        QFETCH(QString, failing);
        std::unique_ptr<QTemporaryDir> other;
        if (remounted) {
            other = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/tst_transferfiles_XXXXXX"));
            if (!other->isValid() || !QFileInfo(other->path()).isDir())
                QSKIP("no folder on another file system (/dev/shm)");
        }
        const QByteArray older = noise(4000, 60);
        QVERIFY(exportRun({stored(QStringLiteral("Patients/Max/scan_1.jpg"), older)}));
        const QByteArray record = readFile(stickHost(QStringLiteral("quendal-names.txt")));
        s_failing = failing;
        FileFaults::setHook(&noteFlush);
        const QStringList files = storedSeries(QStringLiteral("Patients/Max/scan_%1.jpg"), 3, 100000, 61);
        std::unique_ptr<TransferFiles> worker(usbWorker(files));
        Recorder recorder(worker.get());
        // Once the last file's data is written.
        int fileIndex = -1;
        bool gone = false;
        connect(
            worker.get(), &TransferFiles::updateFileProgress, worker.get(),
            [&](int percent) {
                if (percent == 0)
                    ++fileIndex;
                if (pulled && !gone && percent == 100 && fileIndex == files.size() - 1) {
                    gone = true;
                    // The stick's content kept aside, its mount folder gone.
                    QVERIFY(QFile::rename(stickHost(), stickHost() + QStringLiteral(".pulled")));
                    if (other)
                        QFile::link(other->path(), stickHost());
                }
            },
            Qt::DirectConnection);
        worker->startTransferring();
        QCOMPARE(gone, pulled);
        QVERIFY(!recorder.hasSuccess());
        QCOMPARE(recorder.tail(2), (QStringList{QStringLiteral("status 9"), QStringLiteral("finished")}));
        if (pulled) {
            QCOMPARE(QFileInfo::exists(stickHost()), remounted);
            QCOMPARE(stickFiles(), QStringList()); // nothing on another medium
            if (other)
                QFile::remove(stickHost());
            QVERIFY(QFile::rename(stickHost() + QStringLiteral(".pulled"), stickHost()));
        }
        // The older file as it was, no other final name; the temporaries
        // are removed from a stick still there (a pulled one keeps them).
        // A stick still there has its record as it was; a pulled one the
        // record the run put first, which explains every name on it.
        const QStringList names = pulled ? finalNames() : stickFiles();
        QCOMPARE(names, (QStringList{QStringLiteral("Patients/Max/scan_1.jpg"), QStringLiteral("quendal-names.txt")}));
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Max/scan_1.jpg"))), older);
        if (!pulled)
            QCOMPARE(readFile(stickHost(QStringLiteral("quendal-names.txt"))), record);
    }

    // The stick's file system flushed once after every copy and before any
    // final name, and once more after the last rename: FAT keeps a renamed
    // file's entry in memory until the file system is flushed. Success only
    // after that second flush; a failure of it fails the run, which flushes
    // once more before it ends.
    void flushesOfARun_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::newRow("all flushes succeed") << "";
        QTest::newRow("the names' flush fails") << "names";
    }
    void flushesOfARun()
    {
        QFETCH(QString, failing);
        const QStringList relative{QStringLiteral("Patients/Max/a.jpg"), QStringLiteral("Patients/Max/b.jpg"),
            QStringLiteral("Unassigned/c.jpg")};
        QStringList files;
        s_finalNames.clear();
        for (int i = 0; i < relative.size(); ++i) {
            files << stored(relative.at(i), noise(70000, 70 + i));
            s_finalNames << stickHost(relative.at(i));
        }
        s_flushes.clear();
        s_failing = failing;
        FileFaults::setHook(&noteFlush);
        std::unique_ptr<TransferFiles> worker(usbWorker(files));
        Recorder recorder(worker.get());
        connect(
            worker.get(), &TransferFiles::successDialog, worker.get(), [] { s_flushes << QStringLiteral("success"); },
            Qt::DirectConnection);
        // The system calls themselves, with the final names there at each.
        std::optional<FlushRecorder> calls(std::in_place);
        calls->setInspect([] {
            int existing = 0;
            for (const QString &name : std::as_const(s_finalNames))
                existing += QFileInfo::exists(name) ? 1 : 0;
            return QByteArray::number(existing);
        });
        worker->startTransferring();
        const QList<FlushRecorder::Flush> flushes = calls->flushes();
        calls.reset();
        s_finalNames.clear();
        const QString stick = QFileInfo(stickHost()).canonicalFilePath();
        QStringList mediumFlushes;
        for (const FlushRecorder::Flush &flush : flushes) {
            const bool onTheStick = flush.path == stick || flush.path.startsWith(stick + QLatin1Char('/'));
            if (flush.medium)
                mediumFlushes << QStringLiteral("%1, %2 final names")
                                     .arg(onTheStick ? QStringLiteral("the stick") : flush.path,
                                         QString::fromLatin1(flush.seen));
        }
        // The names record first, its data and its name each flushed before
        // any copy; where the seam fails the names' flush, the system is
        // never asked.
        const QStringList record{"the stick, 0 final names", "the stick, 0 final names"};
        QCOMPARE(mediumFlushes,
            record
                + (failing.isEmpty() ? (QStringList{"the stick, 0 final names", "the stick, 3 final names"})
                                     : QStringList{"the stick, 0 final names"}));

        QCOMPARE(s_flushes.mid(0, 2), (QStringList{"file system, 0 final names", "file system, 0 final names"}));
        QCOMPARE(s_flushes.value(2), QStringLiteral("file system, 0 final names"));
        QCOMPARE(s_flushes.value(3), QStringLiteral("file system, 3 final names"));
        if (failing.isEmpty()) {
            QCOMPARE(s_flushes.size(), 5);
            QCOMPARE(s_flushes.last(), QStringLiteral("success"));
            QCOMPARE(recorder.tail(3),
                (QStringList{QStringLiteral("status 0"), QStringLiteral("cancel"), QStringLiteral("finished")}));
        } else {
            // Tried once more as the run ends, so that a stick that failed
            // once holds the names given; here it fails again.
            QCOMPARE(s_flushes.mid(4), QStringList{QStringLiteral("file system, 3 final names")});
            QVERIFY(!recorder.hasSuccess());
            QCOMPARE(recorder.tail(2), (QStringList{QStringLiteral("status 9"), QStringLiteral("finished")}));
        }
        // Complete files under their names either way, no temporary.
        QCOMPARE(stickFiles(), relative + QStringList{QStringLiteral("quendal-names.txt")});
        for (int i = 0; i < relative.size(); ++i)
            QCOMPARE(readFile(stickHost(relative.at(i))), readFile(m_env->hostPath(files.at(i))));
    }

    // Two files of a run that would land on one name (blanks made "_") are
    // told apart, and the run tells the truth about both. An older file
    // under that name, on a stick without a whole names record, may be the
    // copy of either (its record lost): neither takes it, each takes a
    // numbered name, which the record then explains, and the older file
    // keeps its bytes. With the record whole, the next run finds both again.
    // The copier itself still refuses a second file for a name the run
    // already fills, also one that differs only in case, which FAT holds as
    // one entry.
    void twoFilesOfARunOnOneName()
    {
        const QByteArray older = noise(1000, 79);
        QVERIFY(writeFile(stickHost(QStringLiteral("Unassigned/a_b.jpg")), older));
        const QStringList files{stored(QStringLiteral("Unassigned/a b.jpg"), noise(7000, 80)),
            stored(QStringLiteral("Unassigned/a_b.jpg"), noise(9000, 81))};
        for (int run = 0; run < 2; ++run) {
            std::unique_ptr<TransferFiles> worker(usbWorker(files));
            Recorder recorder(worker.get());
            worker->startTransferring();
            QVERIFY(recorder.hasSuccess());
            QCOMPARE(stickFiles(),
                (QStringList{QStringLiteral("Unassigned/a_b.jpg"), QStringLiteral("Unassigned/a_b~2.jpg"),
                    QStringLiteral("Unassigned/a_b~3.jpg"), QStringLiteral("quendal-names.txt")}));
            QCOMPARE(readFile(stickHost(QStringLiteral("Unassigned/a_b.jpg"))), older);
            QCOMPARE(
                readFile(stickHost(QStringLiteral("Unassigned/a_b~2.jpg"))), readFile(m_env->hostPath(files.at(0))));
            QCOMPARE(
                readFile(stickHost(QStringLiteral("Unassigned/a_b~3.jpg"))), readFile(m_env->hostPath(files.at(1))));
            QCOMPARE(recordLines(),
                (QStringList{"Unassigned/", "Unassigned/a_b~2.jpg\ta b.jpg", "Unassigned/a_b~3.jpg\ta_b.jpg"}));
        }

        ExportUSB usb{MountedFolder(stickHost())};
        QVERIFY(usb.Export(files.at(0), StickFolder + QStringLiteral("/Unassigned/x.jpg")));
        QVERIFY(!usb.Export(files.at(1), StickFolder + QStringLiteral("/Unassigned/X.jpg")));
        QCOMPARE(usb.finish(), 0);
        QCOMPARE(readFile(stickHost(QStringLiteral("Unassigned/x.jpg"))), readFile(m_env->hostPath(files.at(0))));
        QVERIFY(!QFileInfo::exists(stickHost(QStringLiteral("Unassigned/X.jpg"))));
    }

    // A name the run chose as new that something else takes before the run
    // puts its file there (on FAT also another entry's short alias): never
    // written over, and the run fails rather than claim the file is there.
    // Taken before the copies' commit looks at it, at the very rename (the
    // look before it then sees nothing), or as a folder the run was about to
    // make, holding a PC's file of another name.
    void aNewNameTakenMeanwhileIsNeverWrittenOver_data()
    {
        QTest::addColumn<QString>("taken"); // on the stick, taken just before the run uses it
        QTest::addColumn<QString>("when");
        QTest::newRow("a file's name, before the commit") << "Patients/Max/S1/a.jpg"
                                                          << "check";
        QTest::newRow("a file's name, at its rename") << "Patients/Max/S1/a.jpg"
                                                      << "rename";
        QTest::newRow("a folder's name") << "Patients/Max"
                                         << "create";
    }
    void aNewNameTakenMeanwhileIsNeverWrittenOver()
    {
        QFETCH(QString, taken);
        QFETCH(QString, when);
        static QString s_taken;
        static QByteArray s_name;
        static FileFaults::Step s_step;
        s_taken = stickHost(taken);
        s_name = QFile::encodeName(QFileInfo(taken).fileName());
        s_step = when == QLatin1String("check") ? FileFaults::Step::Check
            : when == QLatin1String("rename")   ? FileFaults::Step::Rename
                                                : FileFaults::Step::Create;
        // Just before the folder is made, or the copy takes its name.
        FileFaults::setHook([](FileFaults::Step step, int, const char *name) {
            if (step != s_step || QFileInfo::exists(s_taken))
                return 0;
            if (step == FileFaults::Step::Create && name && s_name == name) {
                QDir().mkpath(s_taken + QStringLiteral("/S1"));
                writeFile(s_taken + QStringLiteral("/S1/pc.jpg"), "a PC's");
            } else if (step == FileFaults::Step::Check
                || (step == FileFaults::Step::Rename && name && QByteArray(name) == "." + s_name + ".tmp")) {
                writeFile(s_taken, "a PC's");
            }
            return 0;
        });
        const QString file = stored(QStringLiteral("Patients/Max/S1/a.jpg"), noise(6000, 95));
        std::unique_ptr<TransferFiles> worker(usbWorker({file}));
        Recorder recorder(worker.get());
        worker->startTransferring();
        FileFaults::setHook(nullptr);
        QVERIFY(!recorder.hasSuccess());
        QCOMPARE(recorder.tail(2), (QStringList{QStringLiteral("status 9"), QStringLiteral("finished")}));
        const QString pcs = taken.endsWith(QLatin1String(".jpg")) ? taken : taken + QStringLiteral("/S1/pc.jpg");
        QCOMPARE(finalNames(), (QStringList{pcs, QStringLiteral("quendal-names.txt")}));
        QCOMPARE(readFile(stickHost(pcs)), QByteArray("a PC's"));
        // The record explains the folders the run made, never the PC's.
        const QStringList lines = recordLines();
        QVERIFY2(!lines.contains(taken) && !lines.contains(taken + QLatin1Char('/')) && !lines.contains(pcs),
            qPrintable(lines.join(QLatin1Char(' '))));
    }

    // The stick's names record lost or damaged as a PC or a pull leaves it,
    // on a unit that holds the patients "Rex." and "Rex_": the stick's
    // "Rex_" holds Rex.'s image, and nothing whole says so. Rex_'s image
    // never goes into that folder, nor over Rex.'s image there (it takes a
    // name of its own, or the run is refused where it cannot record one),
    // whatever exports of other patients come between (each leaves a whole
    // record, in which the name stays in doubt); Rex. exported again never
    // goes into Rex_'s folder.
    void aLostOrDamagedRecordNeverMixesTwoPatients_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("between"); // exported after the damage, before Rex_
        QTest::addColumn<bool>("refused"); // the runs cannot record their names
        QTest::newRow("deleted") << "deleted" << QStringList() << false;
        QTest::newRow("emptied") << "emptied" << QStringList() << false;
        QTest::newRow("a folder in its place") << "folder" << QStringList() << true;
        QTest::newRow("larger than a record") << "large" << QStringList() << false;
        QTest::newRow("saved again as UTF-16") << "utf-16" << QStringList() << false;
        QTest::newRow("a line in another case") << "case" << QStringList() << false;
        QTest::newRow("deleted, another patient between")
            << "deleted" << QStringList{"Patients/Tom./S1/t.jpg"} << false;
        QTest::newRow("emptied, look-alike patients between")
            << "emptied" << QStringList{"Patients/MAX/S1/m.jpg", "Patients/Max/S1/m.jpg"} << false;
        QTest::newRow("saved again as UTF-16, another patient between")
            << "utf-16" << QStringList{"Unassigned/u.jpg"} << false;
    }
    void aLostOrDamagedRecordNeverMixesTwoPatients()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, between);
        QFETCH(bool, refused);
        const QByteArray rexDot = noise(4000, 110);
        const QByteArray rexUnder = noise(5000, 111);
        const QString a = stored(QStringLiteral("Patients/Rex./S1/a.jpg"), rexDot);
        const QString b = stored(QStringLiteral("Patients/Rex_/S1/a.jpg"), rexUnder);
        QVERIFY(exportRun({a}));
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Rex_/S1/a.jpg"))), rexDot);
        const QString record = stickHost(QStringLiteral("quendal-names.txt"));
        const QByteArray text = readFile(record);
        QVERIFY(text.contains("\nPatients/Rex_/\tRex.\n"));
        QVERIFY(QFile::remove(record));
        if (form == QLatin1String("emptied")) {
            QVERIFY(writeFile(record, QByteArray()));
        } else if (form == QLatin1String("folder")) {
            QVERIFY(writeFile(record + QStringLiteral("/notes.txt"), "a PC's"));
        } else if (form == QLatin1String("large")) {
            QVERIFY(writeFile(record, text + "# " + QByteArray(StickNameRecord::kLargest, 'x') + "\n"));
        } else if (form == QLatin1String("utf-16")) {
            const QString decoded = QString::fromUtf8(text);
            QVERIFY(writeFile(record,
                QByteArray("\xFF\xFE")
                    + QByteArray(reinterpret_cast<const char *>(decoded.utf16()), decoded.size() * 2)));
        } else if (form == QLatin1String("case")) {
            QVERIFY(writeFile(record, QByteArray(text).replace("\nPatients/Rex_/\t", "\nPatients/REX_/\t")));
        }
        QMap<QString, QByteArray> others;
        for (const QString &other : between) {
            others.insert(other, noise(3000 + int(others.size()), 113 + quint32(others.size())));
            QCOMPARE(exportRun({stored(other, others.value(other))}), !refused);
        }
        QCOMPARE(exportRun({b}), !refused);
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Rex_/S1/a.jpg"))), rexDot);
        if (!refused) {
            QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Rex_~2/S1/a.jpg"))), rexUnder);
        } else {
            // The folder at the record's name stays as the PC left it, and
            // the run says why it refused.
            QCOMPARE(finalNames(),
                (QStringList{QStringLiteral("Patients/Rex_/S1/a.jpg"), QStringLiteral("quendal-names.txt/notes.txt")}));
            QCOMPARE(readFile(record + QStringLiteral("/notes.txt")), QByteArray("a PC's"));
            std::unique_ptr<TransferFiles> worker(usbWorker({b}));
            Recorder recorder(worker.get());
            worker->startTransferring();
            QCOMPARE(recorder.tail(2), (QStringList{QStringLiteral("status 12"), QStringLiteral("finished")}));
        }
        // Rex. again, newer: wherever it goes, never into Rex_'s folder.
        const QByteArray newer = noise(4100, 112);
        QVERIFY(writeFile(m_env->hostPath(a), newer));
        QCOMPARE(exportRun({a}), !refused);
        if (!refused)
            QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Rex_~2/S1/a.jpg"))), rexUnder);
        for (const QString &name : finalNames()) {
            const QByteArray held = readFile(stickHost(name));
            QVERIFY2(name.startsWith(QLatin1String("quendal-names.txt")) || held == rexDot || held == newer
                    || (held == rexUnder && name == QLatin1String("Patients/Rex_~2/S1/a.jpg"))
                    || (!name.startsWith(QLatin1String("Patients/Rex")) && others.values().contains(held)),
                qPrintable(name));
        }
    }

    // Lines of a names record no export could have written (a PC's own, or
    // stale after a PC's changes), in a record that is whole all the same:
    // each gives the unit's entry a name the rule never gives it. None is
    // taken: the PC's files keep their bytes and the unit's file goes where
    // it would without the line.
    void aLineNoRunCouldHaveWrittenNeverPutsAFileOverAnother_data()
    {
        QTest::addColumn<QString>("pcFile"); // on the stick
        QTest::addColumn<QStringList>("lines"); // of the record: stick path ("/" for a folder), tab, unit name
        QTest::addColumn<QString>("exported"); // the unit's file
        QTest::newRow("a PC's report for the unit's image")
            << "Patients/Max/S1/report.jpg"
            << QStringList{"Patients/", "Patients/Max/", "Patients/Max/S1/", "Patients/Max/S1/report.jpg\ta.jpg"}
            << "Patients/Max/S1/a.jpg";
        QTest::newRow("a PC's photos for the unit's patients")
            << "Photos/Rex/S1/a.jpg" << QStringList{"Photos/\tPatients"} << "Patients/Rex/S1/a.jpg";
        QTest::newRow("Bella's folder for Rex")
            << "Patients/Bella/S1/a.jpg" << QStringList{"Patients/", "Patients/Bella/\tRex"} << "Patients/Rex/S1/a.jpg";
    }
    void aLineNoRunCouldHaveWrittenNeverPutsAFileOverAnother()
    {
        QFETCH(QString, pcFile);
        QFETCH(QStringList, lines);
        QFETCH(QString, exported);
        const QByteArray pcs = noise(3000, 120);
        QVERIFY(writeFile(stickHost(pcFile), pcs));
        QVERIFY(writeFile(stickHost(QStringLiteral("quendal-names.txt")), recordOf(lines)));
        const QByteArray bytes = noise(6000, 121);
        QVERIFY(exportRun({stored(exported, bytes)}));
        QCOMPARE(readFile(stickHost(pcFile)), pcs);
        QCOMPARE(readFile(stickHost(exported)), bytes);
    }

    // A file browsed on another stick stands for the entry of the unit that
    // that stick's names record gives it: Rex.'s image, under "Rex_" there,
    // never lands in the "Rex_" of patient Rex_ on the stick the run writes
    // to, nor over its image; it lands where Rex.'s own export goes.
    void aFileFromAStickStandsForWhatThatSticksRecordSays()
    {
        const QByteArray rexDot = noise(4000, 130);
        const QByteArray rexUnder = noise(5000, 131);
        const QString source = QStringLiteral("/media/sdb1/Patients/Rex_/S1/a.jpg");
        QVERIFY(writeFile(m_env->hostPath(source), rexDot));
        QVERIFY(writeFile(m_env->hostPath(QStringLiteral("/media/sdb1/quendal-names.txt")),
            recordOf({"Patients/", "Patients/Rex_/\tRex.", "Patients/Rex_/S1/", "Patients/Rex_/S1/a.jpg"})));
        QVERIFY(exportRun({stored(QStringLiteral("Patients/Rex_/S1/a.jpg"), rexUnder)}));
        QVERIFY(exportRun({source}));
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Rex_/S1/a.jpg"))), rexUnder);
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Rex_~2/S1/a.jpg"))), rexDot);
        QVERIFY(recordLines().contains(QStringLiteral("Patients/Rex_~2/\tRex.")));
        // Rex.'s own export finds that copy again.
        const QByteArray newer = noise(4100, 132);
        QVERIFY(exportRun({stored(QStringLiteral("Patients/Rex./S1/a.jpg"), newer)}));
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Rex_~2/S1/a.jpg"))), newer);
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Rex_/S1/a.jpg"))), rexUnder);
        QDir(m_env->hostPath(QStringLiteral("/media/sdb1"))).removeRecursively();
    }

    // Where the other stick cannot say whose a file is (no record, one
    // that is not whole, a line there that no run could have written: the
    // stick's "Bella" given to Rex.), nobody can: the file lands under a
    // name of its own that no entry of the unit ever takes, and nothing of
    // the unit's goes into that name afterwards. A record cut short keeps
    // the lines it had, and they would give the file Rex.'s own name.
    void aFileNoRecordExplainsIsNobodys_data()
    {
        QTest::addColumn<QString>("source"); // on the other stick
        QTest::addColumn<QStringList>("lines"); // its record; none without lines
        QTest::addColumn<bool>("whole"); // the record, or the record without its last line
        QTest::addColumn<QString>("unit"); // the unit's patient exported afterwards, whose name it has there
        QTest::newRow("no record") << "Patients/Rex_/S1/a.jpg" << QStringList() << true << "Patients/Rex_/S1/a.jpg";
        QTest::newRow("a line no run could have written")
            << "Patients/Bella/S1/a.jpg"
            << QStringList{"Patients/", "Patients/Bella/\tRex.", "Patients/Bella/S1/", "Patients/Bella/S1/a.jpg"}
            << true << "Patients/Bella/S1/a.jpg";
        QTest::newRow("a record cut short")
            << "Patients/Rex_/S1/a.jpg"
            << QStringList{"Patients/", "Patients/Rex_/\tRex.", "Patients/Rex_/S1/", "Patients/Rex_/S1/a.jpg"}
            << false << "Patients/Rex_/S1/a.jpg";
    }
    void aFileNoRecordExplainsIsNobodys()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, lines);
        QFETCH(bool, whole);
        QFETCH(QString, unit);
        const QByteArray theirs = noise(4000, 133);
        const QByteArray ours = noise(5000, 134);
        const QString other = QStringLiteral("/media/sdb1/") + source;
        QVERIFY(writeFile(m_env->hostPath(other), theirs));
        if (!lines.isEmpty()) {
            QByteArray record = recordOf(lines);
            if (!whole)
                record.truncate(record.lastIndexOf("# end"));
            QVERIFY(writeFile(m_env->hostPath(QStringLiteral("/media/sdb1/quendal-names.txt")), record));
        }
        // Rex.'s own folder on the stick, where a line taken on its word
        // would put the file.
        QVERIFY(exportRun({stored(QStringLiteral("Patients/Rex./S1/a.jpg"), noise(3000, 135))}));
        QVERIFY(exportRun({other}));
        QVERIFY(exportRun({stored(unit, ours)}));
        QDir(m_env->hostPath(QStringLiteral("/media/sdb1"))).removeRecursively();
        QStringList holding; // the folders each copy lies in
        for (const QString &name : finalNames()) {
            const QByteArray held = readFile(stickHost(name));
            if (held == theirs || held == ours)
                holding << (held == theirs ? QStringLiteral("theirs ") : QStringLiteral("ours "))
                        + QFileInfo(name).path();
        }
        QCOMPARE(holding.size(), 2);
        QVERIFY2(holding.at(0).section(QLatin1Char(' '), 1) != holding.at(1).section(QLatin1Char(' '), 1),
            qPrintable(holding.join(QLatin1String(", "))));
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Rex_/S1/a.jpg"))), noise(3000, 135));
    }

    // Two units on one stick, each with its own "Rex" and "REX" of the same
    // session and file names (two units switched on in the same minute
    // share their start folders' names): no export of one unit replaces an
    // image of the other's or puts one into a folder of the other's, each
    // run tells success, and every image is on the stick once.
    void twoUnitsOnOneStickNeverTakeEachOthersImages()
    {
        const QStringList files{QStringLiteral("Patients/Rex/S1/X.jpg"), QStringLiteral("Patients/REX/S1/X.jpg")};
        const QList<QByteArray> first = unitExports(QStringLiteral("S1"), files, 140);
        QCOMPARE(first.size(), 2);
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Rex/S1/X.jpg"))), first.at(0));
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/REX~2/S1/X.jpg"))), first.at(1));
        const QList<QByteArray> second = unitExports(QStringLiteral("S2"), files, 150);
        QCOMPARE(second.size(), 2);
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Rex/S1/X.jpg"))), first.at(0));
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/REX~2/S1/X.jpg"))), first.at(1));
        // The first unit again, with newer images of its two patients.
        const QList<QByteArray> again = unitExports(QStringLiteral("S1"), files, 160);
        QCOMPARE(again.size(), 2);
        // Whose each image is: the unit's patient.
        QHash<QByteArray, QString> owner;
        for (int i = 0; i < 2; ++i) {
            owner.insert(first.at(i), QStringLiteral("S1 ") + files.at(i));
            owner.insert(again.at(i), QStringLiteral("S1 ") + files.at(i));
            owner.insert(second.at(i), QStringLiteral("S2 ") + files.at(i));
        }
        QHash<QString, QString> folderOf; // a patient's folder on the stick, to its owner
        QSet<QByteArray> seen;
        for (const QString &name : finalNames()) {
            if (name == QLatin1String("quendal-names.txt"))
                continue;
            const QByteArray held = readFile(stickHost(name));
            QVERIFY2(owner.contains(held), qPrintable(name + QStringLiteral(" holds no image exported")));
            QVERIFY2(!seen.contains(held), qPrintable(name + QStringLiteral(" holds an image twice")));
            seen.insert(held);
            const QString folder = name.section(QLatin1Char('/'), 0, 1).toUpper();
            QVERIFY2(folderOf.value(folder, owner.value(held)) == owner.value(held),
                qPrintable(QStringLiteral("%1 holds images of %2 and %3")
                               .arg(folder, folderOf.value(folder), owner.value(held))));
            folderOf.insert(folder, owner.value(held));
        }
        QCOMPARE(seen.size(), owner.size());
    }

    // The names record speaks for the unit that wrote it alone: another
    // unit, a unit that does not know its serial number (not even the same
    // one again), a record of the earlier form, which names no unit, and a
    // record whose unit was changed by hand are in doubt, and the second
    // export of "Rex" takes a folder of its own.
    void aRecordSpeaksOnlyForTheUnitThatWroteIt_data()
    {
        QTest::addColumn<QString>("writer"); // the serial number of the first export's unit ("-": none set)
        QTest::addColumn<QString>("form"); // of the record before the second export
        QTest::addColumn<QString>("reader");
        QTest::addColumn<bool>("taken"); // the second export takes the first one's folder
        QTest::newRow("the same unit") << "S1"
                                       << "as written"
                                       << "S1" << true;
        QTest::newRow("another unit") << "S1"
                                      << "as written"
                                      << "S2" << false;
        QTest::newRow("a unit of an empty serial number, itself") << ""
                                                                  << "as written"
                                                                  << "" << false;
        QTest::newRow("a unit with no serial number, itself") << "-"
                                                              << "as written"
                                                              << "-" << false;
        QTest::newRow("a unit without a serial number after another") << "S1"
                                                                      << "as written"
                                                                      << "" << false;
        QTest::newRow("another after a unit without a serial number") << ""
                                                                      << "as written"
                                                                      << "S1" << false;
        QTest::newRow("the earlier form, naming no unit") << "S1"
                                                          << "earlier"
                                                          << "S1" << false;
        QTest::newRow("another unit's record changed by hand to name this one") << "S2"
                                                                                << "changed"
                                                                                << "S1" << false;
    }
    void aRecordSpeaksOnlyForTheUnitThatWroteIt()
    {
        QFETCH(QString, writer);
        QFETCH(QString, form);
        QFETCH(QString, reader);
        QFETCH(bool, taken);
        const QStringList rex{QStringLiteral("Patients/Rex/S1/a.jpg")};
        const QList<QByteArray> first = unitExports(writer, rex, 170);
        QCOMPARE(first.size(), 1);
        const QString recordPath = stickHost(StickNameRecord::fileName());
        const QByteArray text = readFile(recordPath);
        if (form == QLatin1String("earlier")) {
            // The same lines, the last line summing them alone.
            const StickNameRecord read = StickNameRecord::parse(text);
            StickNameRecord earlier;
            for (const QString &path : read.stickPaths())
                earlier.set(path, read.line(path)->unitName, read.line(path)->isFolder);
            QVERIFY(writeFile(recordPath, earlier.text()));
        } else if (form == QLatin1String("changed")) {
            QVERIFY(writeFile(recordPath,
                QByteArray(text).replace(
                    "\n# unit: " + writer.toUtf8() + '\n', "\n# unit: " + reader.toUtf8() + '\n')));
        }
        const QList<QByteArray> second = unitExports(reader, rex, 180);
        QCOMPARE(second.size(), 1);
        if (taken) {
            QCOMPARE(readFile(stickHost(rex.first())), second.first());
            QCOMPARE(finalNames(), (QStringList{rex.first(), StickNameRecord::fileName()}));
        } else {
            QCOMPARE(readFile(stickHost(rex.first())), first.first());
            QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Rex~2/S1/a.jpg"))), second.first());
        }
    }

    // A file browsed on a stick another unit wrote stands for none of this
    // unit's entries: that unit's "Rex." never lands in this unit's Rex.'s
    // folder nor over its image, and this unit's Rex. still finds its own.
    void aFileFromAnotherUnitsStickIsNobodys()
    {
        const QString source = QStringLiteral("/media/sdb1");
        const QString rexDot = QStringLiteral("Patients/Rex./S1/a.jpg");
        // The other unit's stick, as its export left it, seen at another
        // mount folder; this unit's stick a fresh one.
        const QList<QByteArray> theirStick = unitExports(QStringLiteral("S2"), {rexDot}, 190);
        QCOMPARE(theirStick.size(), 1);
        const QByteArray theirs = theirStick.first();
        QVERIFY(QDir().rename(stickHost(), m_env->hostPath(source)));
        init();
        const QList<QByteArray> ours = unitExports(QStringLiteral("S1"), {rexDot}, 191);
        QCOMPARE(ours.size(), 1);
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Rex_/S1/a.jpg"))), ours.first());
        QVERIFY(exportRun({source + QStringLiteral("/Patients/Rex_/S1/a.jpg")}));
        QDir(m_env->hostPath(source)).removeRecursively();
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Rex_/S1/a.jpg"))), ours.first());
        const QByteArray newer = noise(4100, 192);
        QVERIFY(exportRun({stored(rexDot, newer)}));
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Rex_/S1/a.jpg"))), newer);
        QStringList theirsAt;
        for (const QString &name : finalNames()) {
            if (readFile(stickHost(name)) == theirs)
                theirsAt << name;
        }
        QCOMPARE(theirsAt.size(), 1);
        QVERIFY2(!theirsAt.first().startsWith(QLatin1String("Patients/Rex_/")), qPrintable(theirsAt.first()));
    }

    // A file browsed on another stick, in a top folder a PC's folder of the
    // same name stands for on the stick the run writes to (a camera's
    // "DCIM" on both): only the product's own top folders ("Patients",
    // "Unassigned") are entered whatever either stick's record says; any
    // other takes a name of its own, and the PC's folder keeps what it
    // held. Where the other stick cannot say whose that top folder is, the
    // new one is nobody's: the record lists it for no entry of the unit.
    void onlyTheProductsTopFoldersAreEntered_data()
    {
        QTest::addColumn<QString>("source"); // on the other stick
        QTest::addColumn<QString>("record"); // its record: "none", "cut" (cut short) or "whole"
        QTest::addColumn<QString>("pcFile"); // on the stick written to, in a top folder of the source's name
        QTest::addColumn<QString>("landsAt");
        QTest::addColumn<bool>("listed"); // the record of the stick written to lists the top folder landed in
        const QString camera = QStringLiteral("DCIM/100CANON/IMG_0001.JPG");
        QTest::newRow("a camera's folder, no record")
            << camera << "none" << camera << "DCIM~2/100CANON/IMG_0001.JPG" << false;
        QTest::newRow("a camera's folder, a record cut short")
            << camera << "cut" << camera << "DCIM~2/100CANON/IMG_0001.JPG" << false;
        QTest::newRow("a camera's folder the other stick's whole record lists")
            << camera << "whole" << camera << "DCIM~2/100CANON/IMG_0001.JPG" << true;
        QTest::newRow("patients, no record") << "Patients/Max/a.jpg"
                                             << "none"
                                             << "Patients/Bella/b.jpg"
                                             << "Patients/Max/a.jpg" << true;
        QTest::newRow("unassigned files, a record cut short") << "Unassigned/c.jpg"
                                                              << "cut"
                                                              << "Unassigned/x.jpg"
                                                              << "Unassigned/c.jpg" << true;
    }
    void onlyTheProductsTopFoldersAreEntered()
    {
        QFETCH(QString, source);
        QFETCH(QString, record);
        QFETCH(QString, pcFile);
        QFETCH(QString, landsAt);
        QFETCH(bool, listed);
        const QString other = QStringLiteral("/media/sdb1/") + source;
        const QByteArray theirs = noise(4200, 150);
        QVERIFY(writeFile(m_env->hostPath(other), theirs));
        if (record != QLatin1String("none")) {
            QStringList lines;
            QString path;
            for (const QString &part : source.split(QLatin1Char('/'))) {
                path = StickPlan::joined(path, part);
                lines << (path == source ? path : path + QLatin1Char('/'));
            }
            QByteArray text = recordOf(lines);
            if (record == QLatin1String("cut"))
                text.truncate(text.lastIndexOf("# end"));
            QVERIFY(writeFile(m_env->hostPath(QStringLiteral("/media/sdb1/quendal-names.txt")), text));
        }
        const QByteArray pcs = noise(3300, 151);
        QVERIFY(writeFile(stickHost(pcFile), pcs));
        const QString pcFolder = pcFile.section(QLatin1Char('/'), 0, 0);
        const QStringList before = folderSnapshot(stickHost(pcFolder));
        QVERIFY(exportRun({other}));
        QDir(m_env->hostPath(QStringLiteral("/media/sdb1"))).removeRecursively();
        QCOMPARE(readFile(stickHost(landsAt)), theirs);
        QCOMPARE(readFile(stickHost(pcFile)), pcs);
        if (!landsAt.startsWith(pcFolder + QLatin1Char('/')))
            QCOMPARE(folderSnapshot(stickHost(pcFolder)), before);
        const StickNameRecord written = StickNameRecord::parse(readFile(stickHost(StickNameRecord::fileName())));
        QCOMPARE(written.line(landsAt.section(QLatin1Char('/'), 0, 0)) != nullptr, listed);
    }

    // The names the unit keeps for its own files at the top of a stick
    // (besides the backup's folder and the names record: the names the
    // backup's run gives the new and the previous copy, the log export's
    // folders, the power log) are no entry's that an export makes, in
    // whatever case: a backup or a log export would remove or replace it.
    void anExportNeverTakesANameTheUnitKeepsForItsOwnFiles_data()
    {
        QTest::addColumn<QString>("source"); // on another stick without a record
        QTest::addColumn<QString>("landsAt");
        QTest::newRow("the previous backup set aside") << "quendal.backup.previous/a.jpg"
                                                       << "quendal.backup.previous~2/a.jpg";
        QTest::newRow("the new backup until it is whole, in capitals") << "QUENDAL.BACKUP.INCOMPLETE/a.jpg"
                                                                       << "QUENDAL.BACKUP.INCOMPLETE~2/a.jpg";
        QTest::newRow("a log export's folder") << "system_logs_2026_01_31/a.jpg"
                                               << "system_logs_2026_01_31~2/a.jpg";
        QTest::newRow("an earlier log export set aside") << ".System_Logs_2026_01_31.old/a.jpg"
                                                         << ".System_Logs_2026_01_31.old~2/a.jpg";
        QTest::newRow("the power log") << "Power.log"
                                       << "Power~2.log";
    }
    void anExportNeverTakesANameTheUnitKeepsForItsOwnFiles()
    {
        QFETCH(QString, source);
        QFETCH(QString, landsAt);
        const QString other = QStringLiteral("/media/sdb1/") + source;
        const QByteArray bytes = noise(2500, 152);
        QVERIFY(writeFile(m_env->hostPath(other), bytes));
        const bool ran = exportRun({other});
        QDir(m_env->hostPath(QStringLiteral("/media/sdb1"))).removeRecursively();
        QVERIFY(ran);
        QCOMPARE(readFile(stickHost(landsAt)), bytes);
    }

    // The backup's folder on a stick is the backup's alone: a file browsed
    // in another stick's backup stands for what that backup's record says,
    // and lands beside the exports, never in the backup of the stick the
    // run writes to, which keeps every file as it was.
    void aFileOfABackupNeverGoesIntoABackup()
    {
        const QByteArray rexDot = noise(4000, 136);
        const QString source = QStringLiteral("/media/sdb1/quendal.backup/mmc/Patients/Rex_/a.jpg");
        QVERIFY(writeFile(m_env->hostPath(source), rexDot));
        QVERIFY(writeFile(m_env->hostPath(QStringLiteral("/media/sdb1/quendal.backup/quendal-names.txt")),
            recordOf({"mmc/", "mmc/Patients/", "mmc/Patients/Rex_/\tRex.", "mmc/Patients/Rex_/a.jpg"})));
        // The stick's own backup, with a patient of that name.
        const QByteArray backedUp = noise(4500, 137);
        QVERIFY(writeFile(stickHost(QStringLiteral("quendal.backup/mmc/Patients/Rex_/a.jpg")), backedUp));
        QVERIFY(writeFile(stickHost(QStringLiteral("quendal.backup/quendal-names.txt")),
            recordOf({"mmc/", "mmc/Patients/", "mmc/Patients/Rex_/", "mmc/Patients/Rex_/a.jpg"})));
        const QStringList backup = folderSnapshot(stickHost(QStringLiteral("quendal.backup")));
        QVERIFY(exportRun({source}));
        QDir(m_env->hostPath(QStringLiteral("/media/sdb1"))).removeRecursively();
        QCOMPARE(folderSnapshot(stickHost(QStringLiteral("quendal.backup"))), backup);
        QCOMPARE(readFile(stickHost(QStringLiteral("mmc/Patients/Rex_/a.jpg"))), rexDot);
        QVERIFY(recordLines().contains(QStringLiteral("mmc/Patients/Rex_/\tRex.")));
    }

    // Files browsed on the very stick the run writes to: nothing is copied
    // onto itself, the run is refused with its own status, the stick stays
    // as it was.
    void nothingIsCopiedOntoTheStickItComesFrom_data()
    {
        QTest::addColumn<QString>("mountFolder"); // the file browsed below it
        QTest::newRow("its mount folder") << StickFolder;
        QTest::newRow("another mount name of the same stick") << "/media/STICK";
    }
    void nothingIsCopiedOntoTheStickItComesFrom()
    {
        QFETCH(QString, mountFolder);
        QVERIFY(writeFile(stickHost(QStringLiteral("Patients/Rex_/S1/a.jpg")), noise(4000, 140)));
        if (mountFolder != StickFolder)
            QVERIFY(QFile::link(stickHost(), m_env->hostPath(mountFolder)));
        const QStringList before = folderSnapshot(stickHost());
        std::unique_ptr<TransferFiles> worker(usbWorker({mountFolder + QStringLiteral("/Patients/Rex_/S1/a.jpg")}));
        Recorder recorder(worker.get());
        worker->startTransferring();
        QVERIFY(!recorder.hasSuccess());
        QCOMPARE(recorder.tail(2), (QStringList{QStringLiteral("status 11"), QStringLiteral("finished")}));
        QCOMPARE(folderSnapshot(stickHost()), before);
        if (mountFolder != StickFolder)
            QFile::remove(m_env->hostPath(mountFolder));
    }

    // A run that fails between the renames of its copies (the second copy's
    // rename refused), both names needing a line: the stick holds no name
    // that its record does not explain, and the record lists no name the
    // stick does not hold (one a PC could take meanwhile).
    void aFailedRunsRecordExplainsEveryNameAndNoOther()
    {
        FileFaults::setHook([](FileFaults::Step step, int, const char *name) {
            return step == FileFaults::Step::Rename && name && QByteArray(name) == ".c_d.jpg.tmp" ? EIO : 0;
        });
        const QStringList files{stored(QStringLiteral("Unassigned/a b.jpg"), noise(7000, 150)),
            stored(QStringLiteral("Unassigned/c d.jpg"), noise(8000, 151))};
        std::unique_ptr<TransferFiles> worker(usbWorker(files));
        Recorder recorder(worker.get());
        worker->startTransferring();
        FileFaults::setHook(nullptr);
        QVERIFY(!recorder.hasSuccess());
        QCOMPARE(
            finalNames(), (QStringList{QStringLiteral("Unassigned/a_b.jpg"), QStringLiteral("quendal-names.txt")}));
        QCOMPARE(recordLines(), (QStringList{"Unassigned/", "Unassigned/a_b.jpg\ta b.jpg"}));
        QCOMPARE(readFile(stickHost(QStringLiteral("Unassigned/a_b.jpg"))), readFile(m_env->hostPath(files.at(0))));
    }

    // The names record is in place on the stick, and the stick flushed,
    // before the run makes any name the record explains (a folder, a copy's
    // final name): however the kernel orders its writes, the medium never
    // holds such a name without its line.
    void theRecordIsOnTheStickBeforeAnyNameItExplains()
    {
        static QStringList s_steps;
        s_steps.clear();
        FileFaults::setHook([](FileFaults::Step step, int, const char *name) {
            const QString what = QString::fromUtf8(name ? name : "");
            if (step == FileFaults::Step::Rename)
                s_steps << QStringLiteral("rename ") + what;
            else if (step == FileFaults::Step::FlushMedium)
                s_steps << QStringLiteral("flush");
            else if (step == FileFaults::Step::Create
                && (!what.startsWith(QLatin1Char('.')) || what.startsWith(QLatin1String(".quendal-names"))))
                s_steps << QStringLiteral("make ") + what;
            return 0;
        });
        const QStringList files{stored(QStringLiteral("Patients/Rex./S1/a.jpg"), noise(7000, 160)),
            stored(QStringLiteral("Unassigned/c d.jpg"), noise(8000, 161))};
        std::unique_ptr<TransferFiles> worker(usbWorker(files));
        Recorder recorder(worker.get());
        worker->startTransferring();
        FileFaults::setHook(nullptr);
        QVERIFY(recorder.hasSuccess());
        const qsizetype record = s_steps.indexOf(QStringLiteral("rename .quendal-names.txt.tmp"));
        QVERIFY2(record >= 0, qPrintable(s_steps.join(QStringLiteral(", "))));
        // Its data on the medium before its name.
        const qsizetype written = s_steps.indexOf(QStringLiteral("make .quendal-names.txt.tmp"));
        QVERIFY2(written >= 0 && s_steps.indexOf(QStringLiteral("flush"), written) < record,
            qPrintable(s_steps.join(QStringLiteral(", "))));
        const qsizetype flushed = s_steps.indexOf(QStringLiteral("flush"), record);
        const qsizetype folder = s_steps.indexOf(QStringLiteral("make Rex_"));
        const qsizetype renamed = s_steps.indexOf(QStringLiteral("rename .c_d.jpg.tmp"));
        QVERIFY2(
            flushed > record && folder > flushed && renamed > flushed, qPrintable(s_steps.join(QStringLiteral(", "))));
        QCOMPARE(recordLines(),
            (QStringList{"Patients/", "Patients/Rex_/\tRex.", "Patients/Rex_/S1/", "Patients/Rex_/S1/a.jpg",
                "Unassigned/", "Unassigned/c_d.jpg\tc d.jpg"}));
    }

    // What fails after the names record took its place (the removal of the
    // record it replaced, the flush after it): the run fails, and before it
    // says so it puts the record right again, with no line for a name it
    // never made (one a PC could take meanwhile), and leaves no temporary.
    void aRecordThatTookItsPlaceBeforeAFailureIsPutRight_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::newRow("the removal of the old record") << "remove";
        QTest::newRow("the flush after the exchange") << "flush";
    }
    void aRecordThatTookItsPlaceBeforeAFailureIsPutRight()
    {
        QFETCH(QString, failing);
        QVERIFY(exportRun({stored(QStringLiteral("Patients/Rex./S1/a.jpg"), noise(4000, 180))}));
        const QByteArray before = readFile(stickHost(QStringLiteral("quendal-names.txt")));
        static bool s_exchanged;
        static bool s_failed;
        static bool s_removal;
        s_exchanged = false;
        s_failed = false;
        s_removal = failing == QLatin1String("remove");
        FileFaults::setHook([](FileFaults::Step step, int, const char *name) {
            const QByteArray what(name ? name : "");
            if (step == FileFaults::Step::Rename && what == ".quendal-names.txt.tmp")
                s_exchanged = true;
            if (!s_exchanged || s_failed)
                return 0;
            const bool hit = s_removal ? step == FileFaults::Step::Remove && what == ".quendal-names.txt.tmp"
                                       : step == FileFaults::Step::FlushMedium;
            s_failed = hit;
            return hit ? EIO : 0;
        });
        const QStringList files{stored(QStringLiteral("Patients/Rex_/S1/a.jpg"), noise(4100, 181)),
            stored(QStringLiteral("Patients/REX/S1/a.jpg"), noise(4200, 182))};
        const bool success = exportRun(files);
        FileFaults::setHook(nullptr);
        QVERIFY(s_failed);
        QVERIFY(!success);
        QCOMPARE(readFile(stickHost(QStringLiteral("quendal-names.txt"))), before);
        QCOMPARE(
            finalNames(), (QStringList{QStringLiteral("Patients/Rex_/S1/a.jpg"), QStringLiteral("quendal-names.txt")}));
        QCOMPARE(stickFiles(), finalNames());
    }

    // Something of a PC's that takes the record's name while the run puts
    // the record there (the stick had none) is never written over: the run
    // fails, the PC's file keeps its bytes.
    void theRecordNeverTakesTheNameFromAFileThatCameMeanwhile()
    {
        static QString s_record;
        s_record = stickHost(QStringLiteral("quendal-names.txt"));
        FileFaults::setHook([](FileFaults::Step step, int, const char *name) {
            if (step == FileFaults::Step::Rename && name && QByteArray(name) == ".quendal-names.txt.tmp"
                && !QFileInfo::exists(s_record))
                writeFile(s_record, "a PC's notes");
            return 0;
        });
        const bool success = exportRun({stored(QStringLiteral("Patients/Rex./S1/a.jpg"), noise(4000, 183))});
        FileFaults::setHook(nullptr);
        QVERIFY(!success);
        QCOMPARE(readFile(s_record), QByteArray("a PC's notes"));
        QCOMPARE(finalNames(), QStringList{QStringLiteral("quendal-names.txt")});
    }

    // A stick seated anew between the run's start and its record (pulled
    // and put back, or another one at its place): the run writes nothing,
    // the record least of all, onto either, and fails.
    void aStickSeatedAnewGetsNoRecord()
    {
        const QString file = stored(QStringLiteral("Patients/Rex./S1/a.jpg"), noise(4000, 184));
        std::unique_ptr<TransferFiles> worker(usbWorker({file}));
        Recorder recorder(worker.get());
        // The folder the run holds goes aside; a new one takes its place.
        QVERIFY(QFile::rename(stickHost(), stickHost() + QStringLiteral(".before")));
        QVERIFY(QDir().mkpath(stickHost()));
        worker->startTransferring();
        QVERIFY(!recorder.hasSuccess());
        QCOMPARE(recorder.tail(2), (QStringList{QStringLiteral("status 9"), QStringLiteral("finished")}));
        QCOMPARE(entriesBelow(stickHost() + QStringLiteral(".before"), QDir::AllEntries | QDir::Hidden), QStringList());
        QCOMPARE(stickFiles(), QStringList());
        QVERIFY(QDir(stickHost()).removeRecursively());
        QVERIFY(QFile::rename(stickHost() + QStringLiteral(".before"), stickHost()));
    }

    // A record that is not whole is a hint, no more: a line of the rule's
    // shape that a PC added by hand (aimed at its own folder), or two of the
    // unit's lines swapped by hand, never puts a file over another.
    void aRecordThatIsNotWholeIsNoMoreThanAHint_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("a line added for a PC's folder") << "added";
        QTest::newRow("two lines swapped") << "swapped";
    }
    void aRecordThatIsNotWholeIsNoMoreThanAHint()
    {
        QFETCH(QString, edit);
        const QByteArray rexDot = noise(4000, 185);
        const QByteArray rexUnder = noise(5000, 186);
        const QString a = stored(QStringLiteral("Patients/Rex./S1/a.jpg"), rexDot);
        const QString b = stored(QStringLiteral("Patients/Rex_/S1/a.jpg"), rexUnder);
        QVERIFY(exportRun({a}));
        QVERIFY(exportRun({b}));
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Rex_~2/S1/a.jpg"))), rexUnder);
        const QString record = stickHost(QStringLiteral("quendal-names.txt"));
        QByteArray text = readFile(record);
        const QByteArray pcs = noise(3000, 187);
        if (edit == QLatin1String("added")) {
            QVERIFY(writeFile(stickHost(QStringLiteral("Patients/Rex_~9/S1/a.jpg")), pcs));
            text.replace("# end:", "Patients/Rex_~9/\tRex.\nPatients/Rex_~9/S1/\nPatients/Rex_~9/S1/a.jpg\n# end:");
        } else {
            QVERIFY(text.contains("Patients/Rex_/\tRex.\n") && text.contains("Patients/Rex_~2/\tRex_\n"));
            text.replace("Patients/Rex_/\tRex.\n", "Patients/Rex_/\tRex_\n");
            text.replace("Patients/Rex_~2/\tRex_\n", "Patients/Rex_~2/\tRex.\n");
        }
        QVERIFY(writeFile(record, text));
        QVERIFY(!StickNameRecord::parse(text).isWhole());
        QVERIFY(writeFile(m_env->hostPath(a), noise(4100, 188)));
        QVERIFY(exportRun({a}));
        QVERIFY(writeFile(m_env->hostPath(b), noise(5100, 189)));
        QVERIFY(exportRun({b}));
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Rex_/S1/a.jpg"))), rexDot);
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Rex_~2/S1/a.jpg"))), rexUnder);
        if (edit == QLatin1String("added"))
            QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Rex_~9/S1/a.jpg"))), pcs);
    }

    // A PC deletes the folder of Rex. ("Rex_"), and the patient Rex_ then
    // takes that plain name: the record the run leaves says that "Rex_" is
    // Rex_'s now, although its paths are the ones it listed before. Rex.'s
    // next export goes to a folder of its own, Rex_'s image keeps its bytes.
    void aNameAPcFreedStandsForWhoeverTookItNext()
    {
        const QString rexDot = stored(QStringLiteral("Patients/Rex./S1/a.jpg"), noise(4000, 190));
        const QByteArray rexUnderBytes = noise(5000, 191);
        const QString rexUnder = stored(QStringLiteral("Patients/Rex_/S1/a.jpg"), rexUnderBytes);
        QVERIFY(exportRun({rexDot}));
        QVERIFY(recordLines().contains(QStringLiteral("Patients/Rex_/\tRex.")));
        QVERIFY(QDir(stickHost(QStringLiteral("Patients/Rex_"))).removeRecursively());
        QVERIFY(exportRun({rexUnder}));
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Rex_/S1/a.jpg"))), rexUnderBytes);

        const QByteArray rexDotAgain = noise(4100, 192);
        QVERIFY(writeFile(m_env->hostPath(rexDot), rexDotAgain));
        QVERIFY(exportRun({rexDot}));
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Rex_/S1/a.jpg"))), rexUnderBytes);
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Rex_~2/S1/a.jpg"))), rexDotAgain);
        QCOMPARE(recordLines(),
            (QStringList{"Patients/", "Patients/Rex_/", "Patients/Rex_/S1/", "Patients/Rex_/S1/a.jpg",
                "Patients/Rex_~2/\tRex.", "Patients/Rex_~2/S1/", "Patients/Rex_~2/S1/a.jpg"}));
    }

    // A run whose record would say no more than the one on the stick leaves
    // that record alone (a stick is not worn, nor its record put at risk, by
    // runs that change no name); the copies are replaced all the same.
    void aRecordThatSaysItAllIsNotWrittenAgain()
    {
        const QStringList files{stored(QStringLiteral("Patients/Rex./S1/a.jpg"), noise(4000, 193)),
            stored(QStringLiteral("Unassigned/c d.jpg"), noise(5000, 194))};
        QVERIFY(exportRun(files));
        const QString record = stickHost(QStringLiteral("quendal-names.txt"));
        const QByteArray text = readFile(record);
        // Its time set back: a record written again, in place or by a new
        // file, would carry the time of the run.
        const struct utimbuf old {
            978307200, 978307200 // 2001-01-01
        };
        QCOMPARE(::utime(QFile::encodeName(record).constData(), &old), 0);
        struct stat before {
        };
        QCOMPARE(::stat(QFile::encodeName(record).constData(), &before), 0);

        const QByteArray again = noise(4100, 195);
        QVERIFY(writeFile(m_env->hostPath(files.at(0)), again));
        QVERIFY(exportRun(files));
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Rex_/S1/a.jpg"))), again);
        struct stat after {
        };
        QCOMPARE(::stat(QFile::encodeName(record).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mtime, before.st_mtime);
        QCOMPARE(readFile(record), text);
    }

    // A record that is not whole, although its lines are just the ones the
    // run would list (its last line spoiled, the names it lists gone from
    // the stick): the run writes it again, whole, and the next run finds the
    // names it made as its own.
    void aRecordNotWholeIsMadeWholeEvenWithTheSameLines()
    {
        const QStringList lines{"Unassigned/", "Unassigned/a.jpg"};
        QByteArray text = recordOf(lines);
        // The last hex digit of the check changed.
        const qsizetype digit = text.size() - 2;
        text[digit] = text.at(digit) == '0' ? '1' : '0';
        QVERIFY(!StickNameRecord::parse(text).isWhole());
        QCOMPARE(StickNameRecord::parse(text), StickNameRecord::parse(recordOf(lines)));
        QVERIFY(writeFile(stickHost(QStringLiteral("quendal-names.txt")), text));

        const QString file = stored(QStringLiteral("Unassigned/a.jpg"), noise(4000, 196));
        QVERIFY(exportRun({file}));
        QVERIFY(StickNameRecord::parse(readFile(stickHost(QStringLiteral("quendal-names.txt")))).isWhole());
        QCOMPARE(recordLines(), lines);

        const QByteArray again = noise(4100, 197);
        QVERIFY(writeFile(m_env->hostPath(file), again));
        QVERIFY(exportRun({file}));
        QCOMPARE(finalNames(), (QStringList{"Unassigned/a.jpg", "quendal-names.txt"}));
        QCOMPARE(readFile(stickHost(QStringLiteral("Unassigned/a.jpg"))), again);
    }

    // A PC puts a file where the record lists Rex.'s folder: the next run
    // that looks at that folder drops the line (and the lines below it),
    // and a folder the PC makes at that name later is the PC's, never
    // written into by Rex.'s export.
    void aLineWhoseEntryChangedItsKindIsDropped()
    {
        const QString rexDot = stored(QStringLiteral("Patients/Rex./S1/a.jpg"), noise(4000, 198));
        QVERIFY(exportRun({rexDot}));
        QVERIFY(QDir(stickHost(QStringLiteral("Patients/Rex_"))).removeRecursively());
        const QByteArray pcsFile = noise(300, 199);
        QVERIFY(writeFile(stickHost(QStringLiteral("Patients/Rex_")), pcsFile));

        QVERIFY(exportRun({stored(QStringLiteral("Patients/Bella/S1/b.jpg"), noise(4200, 200))}));
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Rex_"))), pcsFile);
        QCOMPARE(recordLines(),
            (QStringList{"Patients/", "Patients/Bella/", "Patients/Bella/S1/", "Patients/Bella/S1/b.jpg"}));

        QVERIFY(QFile::remove(stickHost(QStringLiteral("Patients/Rex_"))));
        const QByteArray pcsImage = noise(3000, 201);
        QVERIFY(writeFile(stickHost(QStringLiteral("Patients/Rex_/S1/a.jpg")), pcsImage));
        QVERIFY(exportRun({rexDot}));
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Rex_/S1/a.jpg"))), pcsImage);
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Rex_~2/S1/a.jpg"))), readFile(m_env->hostPath(rexDot)));
    }

    // A run that fails once its copies are on the stick removes their
    // temporaries, and that removal is on the medium before the run ends: a
    // stick pulled right after keeps none of them.
    void aFailedRunsTemporariesAreGoneFromTheMedium_data()
    {
        QTest::addColumn<bool>("atTheFirstWrite"); // else at the third copy's rename
        QTest::newRow("a copy's rename refused") << false;
        // The files exported once already: the record stays as it is, so
        // no flush of its own follows the removal.
        QTest::newRow("the first copy's write refused, over earlier copies") << true;
    }
    void aFailedRunsTemporariesAreGoneFromTheMedium()
    {
        QFETCH(bool, atTheFirstWrite);
        static QString s_stick;
        s_stick = stickHost();
        const QStringList files = storedSeries(QStringLiteral("Patients/Max/scan_%1.jpg"), 3, 50000, 170);
        if (atTheFirstWrite) {
            QVERIFY(exportRun(files));
            FileFaults::setHook(
                [](FileFaults::Step step, int, const char *) { return step == FileFaults::Step::Write ? EIO : 0; });
        } else {
            FileFaults::setHook([](FileFaults::Step step, int, const char *name) {
                return step == FileFaults::Step::Rename && name && QByteArray(name) == ".scan_2.jpg.tmp" ? EIO : 0;
            });
        }
        std::unique_ptr<TransferFiles> worker(usbWorker(files));
        Recorder recorder(worker.get());
        std::optional<FlushRecorder> calls(std::in_place);
        calls->setInspect([] {
            int temporaries = 0;
            for (const QString &name : entriesBelow(s_stick, QDir::Files | QDir::Hidden))
                temporaries += name.endsWith(QLatin1String(".tmp")) ? 1 : 0;
            return QByteArray::number(temporaries) + " temporaries";
        });
        worker->startTransferring();
        const QList<FlushRecorder::Flush> flushes = calls->flushes();
        calls.reset();
        FileFaults::setHook(nullptr);
        QVERIFY(!recorder.hasSuccess());
        QVERIFY(!flushes.isEmpty());
        QVERIFY(flushes.last().medium);
        QCOMPARE(flushes.last().seen, QByteArray("0 temporaries"));
        QCOMPARE(finalNames(),
            atTheFirstWrite
                ? (QStringList{QStringLiteral("Patients/Max/scan_0.jpg"), QStringLiteral("Patients/Max/scan_1.jpg"),
                    QStringLiteral("Patients/Max/scan_2.jpg"), QStringLiteral("quendal-names.txt")})
                : (QStringList{QStringLiteral("Patients/Max/scan_0.jpg"), QStringLiteral("Patients/Max/scan_1.jpg"),
                    QStringLiteral("quendal-names.txt")}));
    }

    // A copy over an older file of the same name replaces it whole.
    void exportReplacesOlderCopy()
    {
        const QString source = stored(QStringLiteral("Unassigned/again.jpg"), noise(5000, 21));
        const QString target = StickFolder + QStringLiteral("/again.jpg");
        writeFile(m_env->hostPath(target), noise(90000, 22));
        ExportUSB usb{MountedFolder(stickHost())};
        QVERIFY(usb.Export(source, target));
        QCOMPARE(usb.finish(), 0);
        QCOMPARE(readFile(m_env->hostPath(target)), readFile(m_env->hostPath(source)));
        QVERIFY(!usb.Export(QStringLiteral("/home/root/veltrin_data/none.jpg"), target));
        QVERIFY(!usb.Export(source, StickFolder + QStringLiteral("/no/such/folder/x.jpg")));
        QCOMPARE(stickFiles(), QStringList{QStringLiteral("again.jpg")});
    }

    // A DICOM run writes ".dcm" files on the stick; a file whose record
    // cannot be read is a failed conversion, not an object without patient.
    void dicomRun()
    {
        const QString image = m_env->dataPath(QStringLiteral("Patients/Bella 2/scan_0001.jpg"));
        const QString clip = m_env->dataPath(QStringLiteral("Patients/Bella 2/clip_0001.mp4"));
        QVERIFY(makeJpeg(m_env->hostPath(image), bellaRecord()));
        QVERIFY(makeClip(m_env->hostPath(clip), "mp4", bellaRecord()));
        std::unique_ptr<TransferFiles> worker(usbWorker({image, clip}, true));
        Recorder recorder(worker.get());
        worker->startTransferring();
        QCOMPARE(stickFiles(),
            (QStringList{QStringLiteral("Patients/Bella_2/clip_0001.dcm"),
                QStringLiteral("Patients/Bella_2/scan_0001.dcm"), QStringLiteral("quendal-names.txt")}));
        QCOMPARE(recordLines(),
            (QStringList{"Patients/", "Patients/Bella_2/\tBella 2", "Patients/Bella_2/clip_0001.dcm\tclip_0001.mp4",
                "Patients/Bella_2/scan_0001.dcm\tscan_0001.jpg"}));
        QVERIFY(recorder.events.contains(
            QStringLiteral("progress 57 Converting video to DICOM clip_0001.mp4 (2 of 2)...")));
        QCOMPARE(recorder.tail(4).first(), QStringLiteral("success Transferred 2 file(s) to USB."));
        QCOMPARE(runTemporaries(), QStringList());

        const QString bare = m_env->dataPath(QStringLiteral("Unassigned/bare.jpg"));
        QVERIFY(makeJpeg(m_env->hostPath(bare), QByteArray()));
        std::unique_ptr<TransferFiles> second(usbWorker({bare}, true));
        Recorder secondRecorder(second.get());
        second->startTransferring();
        QCOMPARE(secondRecorder.tail(2), (QStringList{QStringLiteral("status 8"), QStringLiteral("finished")}));
        QVERIFY(!stickFiles().contains(QStringLiteral("Unassigned/bare.dcm")));
        QCOMPARE(runTemporaries(), QStringList());
    }

    // A workflow session's folder exported as DICOM: its images and clips
    // become DICOM files, each after a results CSV too, and the CSV, which
    // has no DICOM form, lands beside them as it is, told in the result.
    void dicomRunOfASessionCopiesItsResultsAsTheyAre_data()
    {
        QTest::addColumn<QStringList>("files"); // below the internal storage, in run order
        QTest::addColumn<QStringList>("onStick");
        QTest::addColumn<QString>("note");
        const QString sheep = QStringLiteral("Patients/SCHAFHERDE TALWEIDE/2026Mar05_14.30/");
        const QString north = QStringLiteral("Patients/NORD/2026Mar06_08.00/");
        QTest::newRow("a flock's counts between its images")
            << QStringList{sheep + "ewe_0001.jpg", sheep + "Sheep.csv", sheep + "ewe_0002.mp4"}
            << QStringList{"Patients/SCHAFHERDE_TALWEIDE/2026Mar05_14.30/Sheep.csv",
                   "Patients/SCHAFHERDE_TALWEIDE/2026Mar05_14.30/ewe_0001.dcm",
                   "Patients/SCHAFHERDE_TALWEIDE/2026Mar05_14.30/ewe_0002.dcm"}
            << "1 file(s) with no DICOM form copied as they are: Sheep.csv";
        QTest::newRow("a herd's results first")
            << QStringList{"Patients/HERDE SUED/2026Mar05_14.30/HERDE SUED.csv",
                   "Patients/HERDE SUED/2026Mar05_14.30/276098106234562_cow.jpg"}
            << QStringList{"Patients/HERDE_SUED/2026Mar05_14.30/276098106234562_cow.dcm",
                   "Patients/HERDE_SUED/2026Mar05_14.30/HERDE_SUED.csv"}
            << "1 file(s) with no DICOM form copied as they are: HERDE SUED.csv";
        QTest::newRow("two flocks, one name told once")
            << QStringList{sheep + "Sheep.csv", north + "Sheep.csv", north + "ewe_0003.jpg"}
            << QStringList{"Patients/NORD/2026Mar06_08.00/Sheep.csv", "Patients/NORD/2026Mar06_08.00/ewe_0003.dcm",
                   "Patients/SCHAFHERDE_TALWEIDE/2026Mar05_14.30/Sheep.csv"}
            << "2 file(s) with no DICOM form copied as they are: Sheep.csv";
    }
    void dicomRunOfASessionCopiesItsResultsAsTheyAre()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, onStick);
        QFETCH(QString, note);
        QStringList paths;
        QMap<QString, QByteArray> results;
        for (const QString &relative : files) {
            paths << m_env->dataPath(relative);
            if (relative.endsWith(QLatin1String(".jpg")))
                QVERIFY(makeJpeg(m_env->hostPath(paths.last()), bellaRecord()));
            else if (relative.endsWith(QLatin1String(".mp4")))
                QVERIFY(makeClip(m_env->hostPath(paths.last()), "mp4", bellaRecord()));
            else
                results.insert(relative,
                    readFile(m_env->hostPath(stored(relative,
                        "ZOL Sheep Workflow Results\nVet,2026Mar05_14.30," + relative.toUtf8() + "\n\nEmpty,One\n3,4\n"))));
        }
        std::unique_ptr<TransferFiles> worker(usbWorker(paths, true));
        Recorder recorder(worker.get());
        worker->startTransferring();
        QVERIFY2(recorder.hasSuccess(), qPrintable(recorder.events.join(QLatin1Char('\n'))));
        QCOMPARE(recorder.tail(4).first(),
            QStringLiteral("success Transferred %1 file(s) to USB.\n").arg(files.size()) + note);
        QCOMPARE(stickFiles(), onStick + QStringList{QStringLiteral("quendal-names.txt")});
        for (auto result = results.cbegin(); result != results.cend(); ++result) {
            QString copy = result.key();
            copy.replace(QLatin1Char(' '), QLatin1Char('_'));
            QCOMPARE(readFile(stickHost(copy)), result.value());
        }
        for (const QString &name : onStick)
            if (name.endsWith(QLatin1String(".dcm")))
                QCOMPARE(readFile(stickHost(name)).mid(128, 4), QByteArray("DICM"));
        QCOMPARE(runTemporaries(), QStringList());
    }

    // An image exported as DICOM, later a clip saved under the same name
    // (the save dialog lets the vet name both so): the clip's DICOM file
    // takes a name of its own, the image's stays, and each export of either
    // afterwards goes to its own name again, in whichever order.
    void dicomFilesOfOneNameStayApartAcrossRuns()
    {
        const QString image = m_env->dataPath(QStringLiteral("Patients/Bella/heart.jpg"));
        const QString clip = m_env->dataPath(QStringLiteral("Patients/Bella/heart.mp4"));
        QVERIFY(makeJpeg(m_env->hostPath(image), bellaRecord()));
        QVERIFY(makeClip(m_env->hostPath(clip), "mp4", bellaRecord()));
        const QByteArray mpeg2 = "1.2.840.10008.1.2.4.100";
        const QString first = stickHost(QStringLiteral("Patients/Bella/heart.dcm"));
        const QString second = stickHost(QStringLiteral("Patients/Bella/heart~2.dcm"));
        for (const QStringList &run : {QStringList{image}, QStringList{clip}, QStringList{clip, image}}) {
            std::unique_ptr<TransferFiles> worker(usbWorker(run, true));
            Recorder recorder(worker.get());
            worker->startTransferring();
            QVERIFY2(recorder.hasSuccess(), qPrintable(recorder.events.join(QLatin1Char('\n'))));
        }
        QCOMPARE(stickFiles(),
            (QStringList{QStringLiteral("Patients/Bella/heart.dcm"), QStringLiteral("Patients/Bella/heart~2.dcm"),
                QStringLiteral("quendal-names.txt")}));
        QVERIFY(!readFile(first).contains(mpeg2));
        QVERIFY(readFile(second).contains(mpeg2));
    }

    // Patients whose names become one on the stick, exported in runs of
    // their own, in either order and again: each keeps a folder of its
    // own, and each export finds its own again.
    void patientsOfOneStickNameStayApartAcrossRuns_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("stickName"); // the first one's on the stick
        QTest::newRow("Rex. then Rex_") << "Rex."
                                        << "Rex_"
                                        << "Rex_";
        QTest::newRow("Rex_ then Rex.") << "Rex_"
                                        << "Rex."
                                        << "Rex_";
        QTest::newRow("Rex? then Rex*") << "Rex?"
                                        << "Rex*"
                                        << "Rex_";
        QTest::newRow("Rex Smith then Rex_Smith") << "Rex Smith"
                                                  << "Rex_Smith"
                                                  << "Rex_Smith";
    }
    void patientsOfOneStickNameStayApartAcrossRuns()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, stickName);
        const QString a = QStringLiteral("Patients/%1/S1/a.jpg").arg(first);
        const QString b = QStringLiteral("Patients/%1/S1/a.jpg").arg(second);
        QByteArray firstBytes = noise(4000, 90);
        QByteArray secondBytes = noise(5000, 91);
        const auto run = [&](const QStringList &relative) {
            QStringList files;
            for (const QString &path : relative)
                files << stored(path, path == a ? firstBytes : secondBytes);
            std::unique_ptr<TransferFiles> worker(usbWorker(files));
            Recorder recorder(worker.get());
            worker->startTransferring();
            return recorder.hasSuccess();
        };
        QVERIFY(run({a}));
        QVERIFY(run({b}));
        firstBytes = noise(4100, 92);
        secondBytes = noise(5100, 93);
        QVERIFY(run({b, a}));
        const QStringList files = stickFiles();
        QCOMPARE(files.size(), 3);
        QCOMPARE(files.last(), QStringLiteral("quendal-names.txt"));
        // The first patient's folder is the plain one, the second numbered.
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/%1/S1/a.jpg").arg(stickName))), firstBytes);
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/%1~2/S1/a.jpg").arg(stickName))), secondBytes);
    }

    // An image and a clip saved under one name ("X.jpg", "X.mp4") would both
    // be "X.dcm": the clip takes a numbered name, every other name stays.
    void dicomRunOfAnImageAndAClipOfOneName()
    {
        const QString image = m_env->dataPath(QStringLiteral("Patients/Bella/X.jpg"));
        const QString clip = m_env->dataPath(QStringLiteral("Patients/Bella/X.mp4"));
        const QString other = m_env->dataPath(QStringLiteral("Patients/Bella/Y.jpg"));
        QVERIFY(makeJpeg(m_env->hostPath(image), bellaRecord()));
        QVERIFY(makeClip(m_env->hostPath(clip), "mp4", bellaRecord()));
        QVERIFY(makeJpeg(m_env->hostPath(other), bellaRecord()));
        std::unique_ptr<TransferFiles> worker(usbWorker({image, clip, other}, true));
        Recorder recorder(worker.get());
        worker->startTransferring();
        QCOMPARE(recorder.tail(4).first(), QStringLiteral("success Transferred 3 file(s) to USB."));
        QCOMPARE(stickFiles(),
            (QStringList{QStringLiteral("Patients/Bella/X.dcm"), QStringLiteral("Patients/Bella/X~2.dcm"),
                QStringLiteral("Patients/Bella/Y.dcm"), QStringLiteral("quendal-names.txt")}));
        // The clip's object (MPEG-2 Main Profile at Main Level) is the one
        // under the numbered name.
        const QByteArray mpeg2 = "1.2.840.10008.1.2.4.100";
        QVERIFY(readFile(stickHost(QStringLiteral("Patients/Bella/X~2.dcm"))).contains(mpeg2));
        QVERIFY(!readFile(stickHost(QStringLiteral("Patients/Bella/X.dcm"))).contains(mpeg2));
    }

    // A clip whose video is not MPEG-2 would go out labelled as MPEG-2: the
    // run fails as a failed conversion does, and nothing of it reaches the
    // stick.
    void dicomRunRefusesClipOfAnotherCodec()
    {
        const QString clip = m_env->dataPath(QStringLiteral("Unassigned/clip_0002.mp4"));
        QVERIFY(makeClip(m_env->hostPath(clip), "mp4", bellaRecord(), "mpeg4"));
        std::unique_ptr<TransferFiles> worker(usbWorker({clip}, true));
        Recorder recorder(worker.get());
        worker->startTransferring();
        QCOMPARE(recorder.tail(2), (QStringList{QStringLiteral("status 8"), QStringLiteral("finished")}));
        QVERIFY(!recorder.hasSuccess());
        // No file of it: the record lists the folder the run made for it.
        QCOMPARE(finalNames(), QStringList{QStringLiteral("quendal-names.txt")});
        QCOMPARE(recordLines(), QStringList{QStringLiteral("Unassigned/")});
    }

    // A DICOM file over an older one of the same name on the stick: the
    // older file keeps its name, whole, until the new one is complete (what
    // a pull or a cut power would leave at any moment), and stays when the
    // conversion fails.
    void dicomReplacesAnOlderFileOnlyWhenWhole_data()
    {
        QTest::addColumn<bool>("builds");
        QTest::newRow("builder fails half-way") << false;
        QTest::newRow("builder succeeds") << true;
    }
    void dicomReplacesAnOlderFileOnlyWhenWhole()
    {
        QFETCH(bool, builds);
        const QString image = m_env->dataPath(QStringLiteral("Unassigned/scan_0001.jpg"));
        QVERIFY(makeJpeg(m_env->hostPath(image), bellaRecord()));
        const QString final = stickHost(QStringLiteral("Unassigned/scan_0001.dcm"));
        const QByteArray older = noise(3000, 51);
        QVERIFY(writeFile(final, older));
        // An earlier export's DICOM file of this image, as its names record
        // says.
        const QStringList record{"Unassigned/", "Unassigned/scan_0001.dcm\tscan_0001.jpg"};
        QVERIFY(writeFile(stickHost(QStringLiteral("quendal-names.txt")), recordOf(record)));
        // The builder notes what the final name holds when it has written
        // its output.
        const QString seen = m_env->hostPath(QStringLiteral("/tmp/seen.dcm"));
        QFile::remove(seen);
        const QString real = QStandardPaths::findExecutable(QStringLiteral("xml2dcm"));
        QVERIFY(!real.isEmpty());
        const QByteArray build =
            builds ? "'" + QFile::encodeName(real) + "' \"$@\"; rc=$?\n" : QByteArray("echo half > \"$2\"; rc=3\n");
        QVERIFY(sim::StubTool::writeScript(m_env->hostPath(QString::fromLatin1(sim::ExportTools::kBuild)),
            "#!/bin/sh\n" + build + "cp '" + QFile::encodeName(final) + "' '" + QFile::encodeName(seen)
                + "'\nexit $rc\n"));

        std::unique_ptr<TransferFiles> worker(usbWorker({image}, true));
        Recorder recorder(worker.get());
        worker->startTransferring();
        QCOMPARE(readFile(seen), older);
        QCOMPARE(stickFiles(),
            (QStringList{QStringLiteral("Unassigned/scan_0001.dcm"), QStringLiteral("quendal-names.txt")}));
        QCOMPARE(recordLines(), record);
        if (builds) {
            QVERIFY(recorder.hasSuccess());
            QCOMPARE(readFile(final).mid(128, 4), QByteArray("DICM"));
        } else {
            QCOMPARE(recorder.tail(2), (QStringList{QStringLiteral("status 8"), QStringLiteral("finished")}));
            QCOMPARE(readFile(final), older);
        }
        QCOMPARE(runTemporaries(), QStringList());
    }

    void pacsRun()
    {
        PacsPeer peer;
        QVERIFY(peer.start());
        PacsServer::ConnectionParams params;
        params.port = peer.port();
        QStringList files;
        for (int i = 0; i < 3; ++i) {
            files << m_env->dataPath(QStringLiteral("Patients/Bella 2/scan_%1.jpg").arg(i));
            QVERIFY(makeJpeg(m_env->hostPath(files.last()), bellaRecord()));
        }
        TransferFiles worker(files, ExportTransfer::PacsUpload, true, params);
        Recorder recorder(&worker);
        worker.startTransferring();
        QVERIFY(recorder.events.contains(QStringLiteral("progress 38 Uploading image scan_1.jpg (2 of 3)...")));
        QCOMPARE(recorder.tail(4).first(), QStringLiteral("success Uploaded 3 file(s) to PACS."));
        QCOMPARE(peer.received().size(), 3);
        const QDir temp(m_env->hostPath(TransferFiles::dicomTempDir()));
        QVERIFY(temp.exists());
        QVERIFY(temp.entryList(QDir::Files | QDir::Hidden).isEmpty());
        QCOMPARE(runTemporaries(), QStringList());
    }

    // A session's results cannot be stored on a PACS: left out, told in the
    // result and not counted, and the images after them are stored.
    void pacsRunLeavesOutASessionsResults()
    {
        PacsPeer peer;
        QVERIFY(peer.start());
        PacsServer::ConnectionParams params;
        params.port = peer.port();
        const QString folder = QStringLiteral("Patients/SCHAFHERDE TALWEIDE/2026Mar05_14.30/");
        const QString first = m_env->dataPath(folder + QStringLiteral("ewe_0001.jpg"));
        const QString second = m_env->dataPath(folder + QStringLiteral("ewe_0002.jpg"));
        QVERIFY(makeJpeg(m_env->hostPath(first), bellaRecord()));
        QVERIFY(makeJpeg(m_env->hostPath(second), bellaRecord()));
        const QString results = stored(folder + QStringLiteral("Sheep.csv"), "ZOL Sheep Workflow Results\n");
        TransferFiles worker({first, results, second}, ExportTransfer::PacsUpload, true, params);
        Recorder recorder(&worker);
        worker.startTransferring();
        QCOMPARE(recorder.tail(4).first(),
            QStringLiteral("success Uploaded 2 file(s) to PACS.\n1 file(s) with no DICOM form left out (a PACS "
                           "stores DICOM only): Sheep.csv"));
        QCOMPARE(peer.received().size(), 2);
        QVERIFY(QDir(m_env->hostPath(TransferFiles::dicomTempDir())).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QCOMPARE(runTemporaries(), QStringList());
    }

    // A carcass session's folder holds every animal of the session, one of
    // them scanned in the session again after End Exam, and a pet's folder
    // two namesakes of other owners: exported as DICOM in one run, onto the
    // stick or onto a PACS, each animal's files form a study of its own, the
    // first animal's two images one study. An archive holding a study to its
    // first patient would refuse every animal after the first; one filing by
    // the study UID would put one animal's images into another's study.
    void aStudyHoldsOnePatientsFiles_data()
    {
        QTest::addColumn<bool>("pacs");
        QTest::newRow("stick") << false;
        QTest::newRow("PACS") << true;
    }
    void aStudyHoldsOnePatientsFiles()
    {
        QFETCH(bool, pacs);
        const auto record = [](const QByteArray &name, const QByteArray &id, const QByteArray &owner,
                                const QByteArray &key) {
            QByteArray text;
            for (const QByteArray &entry : bellaRecord().split('`')) {
                if (!entry.isEmpty() && !entry.startsWith("PATIENT_NAME=") && !entry.startsWith("PATIENT_ID="))
                    text += entry + '`';
            }
            return text + "PATIENT_NAME=" + name + "`PATIENT_ID=" + id + "`PATIENT_OWNER=" + owner + "`PATIENT_KEY=" + key
                + '`';
        };
        const QString herd = QStringLiteral("Patients/HERDNORD/2026Mar05_14.30/");
        const QString pets = QStringLiteral("Patients/bello/2026Mar05_14.30/");
        // File, and the patient it is of.
        const QList<std::pair<QString, QByteArray>> files{
            {herd + "276098106234561.R1.jpg", record("HERDNORD", "276098106234561", "", "")},
            {herd + "DE0815.R1.jpg", record("HERDNORD", "DE0815", "", "")},
            {herd + "276098106234561.U1.jpg", record("HERDNORD", "276098106234561", "", "")},
            {herd + "DE0999.R1.jpg", record("HERDNORD", "DE0999", "", "")},
            {pets + "bellobild01.jpg", record("bello", "1001", "schmidt", "1")},
            {pets + "bellobild02.jpg", record("bello", "1002", "meyer", "2")},
        };
        QStringList paths;
        for (const auto &[relative, text] : files) {
            paths << m_env->dataPath(relative);
            QVERIFY(makeJpeg(m_env->hostPath(paths.last()), text));
        }
        std::optional<PacsPeer> peer;
        QStringList objects; // host paths of the DICOM files made
        if (pacs) {
            peer.emplace();
            QVERIFY(peer->start());
            PacsServer::ConnectionParams params;
            params.port = peer->port();
            TransferFiles worker(paths, ExportTransfer::PacsUpload, true, params);
            Recorder recorder(&worker);
            worker.startTransferring();
            QVERIFY2(recorder.hasSuccess(), qPrintable(recorder.events.join(QLatin1Char('\n'))));
            for (const QString &name : peer->received())
                objects << peer->folder() + QLatin1Char('/') + name;
        } else {
            std::unique_ptr<TransferFiles> worker(usbWorker(paths, true));
            Recorder recorder(worker.get());
            worker->startTransferring();
            QVERIFY2(recorder.hasSuccess(), qPrintable(recorder.events.join(QLatin1Char('\n'))));
            for (const QString &name : stickFiles()) {
                if (name.endsWith(QLatin1String(".dcm")))
                    objects << stickHost(name);
            }
        }
        QCOMPARE(objects.size(), files.size());
        // Patient (name, ID) of every study, as an archive reads them.
        QMap<QString, QSet<QString>> patientsOfStudy;
        QMap<QString, QSet<QString>> studiesOfPatient;
        for (const QString &object : objects) {
            const QString study = PacsPeer::dumpValue(object, QStringLiteral("0020,000d"));
            const QString patient = PacsPeer::dumpValue(object, QStringLiteral("0010,0010")) + QLatin1Char('|')
                + PacsPeer::dumpValue(object, QStringLiteral("0010,0020"));
            QVERIFY2(!study.isEmpty(), qPrintable(object));
            patientsOfStudy[study].insert(patient);
            studiesOfPatient[patient].insert(study);
        }
        for (auto study = patientsOfStudy.cbegin(); study != patientsOfStudy.cend(); ++study) {
            QVERIFY2(study.value().size() == 1,
                qPrintable(QStringLiteral("study %1 holds %2").arg(study.key(), study.value().values().join(", "))));
        }
        // Five patients (the namesakes told apart by their IDs), one study each.
        QCOMPARE(studiesOfPatient.size(), 5);
        for (auto patient = studiesOfPatient.cbegin(); patient != studiesOfPatient.cend(); ++patient)
            QCOMPARE(patient.value().size(), 1);
    }

    // A peer taking no MPEG: the image is stored, the clip fails the run;
    // neither temporary DICOM file stays.
    void pacsRefusesClip()
    {
        PacsPeer peer(QStringList{});
        QVERIFY(peer.start());
        PacsServer::ConnectionParams params;
        params.port = peer.port();
        const QString image = m_env->dataPath(QStringLiteral("Unassigned/scan_0001.jpg"));
        const QString clip = m_env->dataPath(QStringLiteral("Unassigned/clip_0001.mp4"));
        QVERIFY(makeJpeg(m_env->hostPath(image), bellaRecord()));
        QVERIFY(makeClip(m_env->hostPath(clip), "mp4", bellaRecord()));
        TransferFiles worker({image, clip}, ExportTransfer::PacsUpload, true, params);
        Recorder recorder(&worker);
        worker.startTransferring();
        QCOMPARE(peer.received().size(), 1);
        QVERIFY(!recorder.hasSuccess());
        QCOMPARE(recorder.tail(2), (QStringList{QStringLiteral("status 3"), QStringLiteral("finished")}));
        QVERIFY(QDir(m_env->hostPath(TransferFiles::dicomTempDir())).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QCOMPARE(runTemporaries(), QStringList());
    }

    void oneRunAtATime()
    {
        QVERIFY(TransferFiles::reserveRun());
        QVERIFY(TransferFiles::isRunActive());
        QVERIFY(!TransferFiles::reserveRun());
        std::unique_ptr<TransferFiles> worker(usbWorker({}));
        worker->startTransferring(); // its end gives the run back
        QVERIFY(!TransferFiles::isRunActive());
        QVERIFY(TransferFiles::reserveRun());
        worker.reset(usbWorker({}));
        worker->startTransferring();
    }
};

QTEST_GUILESS_MAIN(TestTransferFiles)
#include "tst_transferfiles.moc"
