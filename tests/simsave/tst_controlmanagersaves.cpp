/*
 * Sends save requests for stills and clips through the Ctl_MgrIf client to a simulated control
 * manager, and checks the files that come out. A request returns a status, the writing goes on
 * behind it, and the client asks for a completion percentage until it reads 100; the tests then
 * take the file apart with QImage, TagLib, ffprobe or the small parsers below. The simulator and
 * the client last for the whole run, while the device root, the save fault, the screen and two
 * settings are set anew before each test. A save must be over before its root is removed.
 */
#include "ControlManagerSim.h"
#include "ShortReplyWait.h"
#include "Ctl_MgrIf.h"
#include "Ilc_MetaData.h"
#include "TestDeviceRoot.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QtEndian>

#include <taglib/mp4file.h>
#include <taglib/mp4item.h>
#include <taglib/mp4tag.h>

namespace {
// Path as the device knows it: requests carry it unchanged, and TestDeviceRoot::file() turns it
// into the place under the test's root.
const QString kFolder = QStringLiteral("/home/root/veltrin_data/Unassigned/2026Dec12_23.58");

Ctl_MgrIf *client()
{
    return Ctl_MgrIf::Instance();
}

// Polls the completion as the save dialog does, until 100 or the deadline;
// every answer is kept.
QList<int> pollCompletion(int timeoutMs = 20000)
{
    QList<int> answers;
    (void)QTest::qWaitFor(
        [&] {
            // Starting from -1 keeps a call that sets nothing from looking like 100; the call's
            // status is not looked at here.
            int percent = -1;
            client()->saveComplete(percent);
            answers << percent;
            return percent == 100;
        },
        timeoutMs);
    return answers;
}

// The segments of a JPEG stream up to its scan, each as marker and data.
QList<QPair<int, QByteArray>> jpegSegments(const QByteArray &jpeg)
{
    QList<QPair<int, QByteArray>> segments;
    qsizetype at = 2; // after SOI
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF) {
        const int marker = uchar(jpeg[at + 1]);
        // The big-endian length counts its own two bytes but not the two of the marker. A length
        // of 16 means 14 bytes of data from at + 4, and the next segment 18 bytes further on.
        const int length = qFromBigEndian<quint16>(jpeg.constData() + at + 2);
        segments.append({marker, jpeg.mid(at + 4, length - 2)});
        // The scan's compressed data follows its header without a length, so the walk cannot step
        // past it.
        if (marker == 0xDA)
            break;
        at += 2 + length;
    }
    return segments;
}

QByteArray recordValue(const QByteArray &block, const char *key)
{
    Ilc_MetaData record(Ilc_MetaData::DefaultCapacity);
    if (record.loadBlock(reinterpret_cast<const unsigned char *>(block.constData()), size_t(block.size())) != CPF_OK)
        return "(no record)";
    char value[256] = {};
    if (record.getStringForKey(key, value, sizeof value) != CPF_OK)
        return "(missing)";
    return value;
}

// ffprobe's view of a file's streams; empty when it cannot read it.
QByteArray probeStreams(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"), path});
    // A program that will not start, one that runs past 30 seconds and a non-zero exit all give
    // the empty answer, on which the callers' contains() checks fail.
    if (!ffprobe.waitForFinished(30000) || ffprobe.exitCode() != 0)
        return QByteArray();
    return ffprobe.readAllStandardOutput();
}

// Hidden files are listed too, so a temporary file with a leading dot would spoil the comparisons
// with the expected names.
QStringList folderEntries(const TestDeviceRoot &root)
{
    return QDir(root.file(kFolder)).entryList(QDir::Files | QDir::Hidden);
}
} // namespace

class TestControlManagerSaves : public QObject
{
    Q_OBJECT

    sim::ControlManagerSim *m_cm = nullptr;
    std::unique_ptr<TestDeviceRoot> m_root;

    // Saves through the client as the save dialog does and waits for 100.
    int saveAndWait(const QString &name, bool clip = false)
    {
        const QByteArray path = (kFolder + QLatin1Char('/') + name).toUtf8();
        // This is the answer to the request alone: a clip whose writing fails later still returns
        // 0, and lastSaveResult() has to be asked.
        const int status = clip ? client()->saveVideo(path.constData()) : client()->saveScreenShot(path.constData());
        pollCompletion();
        return status;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_cm = new sim::ControlManagerSim(0);
        QCOMPARE(m_cm->start(), CPF_OK);
        m_cm->setPushAfterSet(false);
        // Passes the host and port that the later calls without arguments rely on; comparing the
        // ports shows that the client is tied to this simulator.
        QCOMPARE(Ctl_MgrIf::Instance(CPF_LOOPBACK_HOST, m_cm->port())->port(), m_cm->port());
    }
    void cleanupTestCase() { delete m_cm; }
    void init()
    {
        m_root = std::make_unique<TestDeviceRoot>();
        QVERIFY(QDir().mkpath(m_root->file(kFolder)));
        // A fault set without a count stays in force, as in everySaveRefused(), and would reach
        // the next test.
        m_cm->setSaveFault(sim::ControlManagerSim::SaveFault::None);
        m_cm->setScreen(QSize(320, 240));
        m_cm->setValue(Cfg_Settings::PATIENT_NAME, "Bella");
        m_cm->setValue(Cfg_Settings::MODEL_ID, "ZOL3");
    }
    void cleanup()
    {
        // The writer may still be at work when a test returns early, so the wait has to come
        // before the folder goes.
        m_cm->waitForSave();
        m_root.reset();
    }

    void systemStartTimeIsTheStartInEnglish()
    {
        const QByteArray start = m_cm->value(Cfg_Settings::SYSTEM_START_TIME);
        // The shape is that of the last part of kFolder, such as 2026Dec12_23.58, with English
        // month names whatever the machine's locale.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\\d{2}_"
                                                   "\\d{2}\\.\\d{2}$"))
                     .match(QString::fromLatin1(start))
                     .hasMatch(),
            start.constData());
        const QDateTime when = QLocale::c().toDateTime(QString::fromLatin1(start), QStringLiteral("yyyyMMMdd_hh.mm"));
        // Seconds are missing from the text, so the time read back can be almost a minute early
        // even when right; ten minutes leave room for that and for the run.
        QVERIFY(qAbs(when.secsTo(QDateTime::currentDateTime())) < 600);
    }

    void jpegCarriesTheRecordInItsOneComment()
    {
        // An older file of that name is replaced.
        QVERIFY(m_root->writeFile(kFolder + QStringLiteral("/a.jpg"), "old"));
        QCOMPARE(client()->takeScreenShot(), 0);
        QCOMPARE(saveAndWait(QStringLiteral("a.jpg")), 0);
        QCOMPARE(m_cm->lastSavePath(), (kFolder + QStringLiteral("/a.jpg")).toUtf8());
        const QByteArray jpeg = m_root->readFile(kFolder + QStringLiteral("/a.jpg"));
        QCOMPARE(QImage::fromData(jpeg, "JPEG").size(), QSize(320, 240));

        const auto segments = jpegSegments(jpeg);
        QVERIFY(!segments.isEmpty());
        QCOMPARE(segments.first().first, 0xE0); // JFIF first
        QVERIFY(segments.first().second.startsWith(QByteArray("JFIF", 5)));
        QList<QByteArray> comments;
        bool baseline = false;
        for (const auto &[marker, data] : segments) {
            if (marker == 0xFE)
                comments << data;
            baseline |= marker == 0xC0;
        }
        QVERIFY(baseline);
        QCOMPARE(comments.size(), 1);
        const QByteArray block = comments.first();
        QVERIFY(block.startsWith("Metadat1"));
        QVERIFY(block.endsWith('\0'));
        // Eight bytes of tag, the text and one NUL: a text of 40 characters makes a block of 49
        // bytes. A NUL inside the text would shorten the left side and fail here.
        QCOMPARE(qsizetype(qstrlen(block.constData() + 8)), block.size() - 9); // text, then its NUL
        QCOMPARE(recordValue(block, "PATIENT_NAME"), QByteArray("Bella"));
        QCOMPARE(recordValue(block, "MODEL_ID"), QByteArray("ZOL3"));
        QCOMPARE(folderEntries(*m_root), QStringList{QStringLiteral("a.jpg")}); // no temporary left
        QVERIFY(QFileInfo(m_root->file(kFolder + QStringLiteral("/a.jpg"))).permissions() & QFile::ReadOther);
    }

    void imagesWithoutRecord_data()
    {
        QTest::addColumn<QString>("name");
        // A size of -1 means the length is not checked; the yuv row expects 320 * 240 * 2 = 153600
        // bytes.
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("picture");
        QTest::newRow("bmp") << QStringLiteral("b.bmp") << qsizetype(-1) << true;
        QTest::newRow("yuv, two bytes a pixel") << QStringLiteral("c.yuv") << qsizetype(320 * 240 * 2) << false;
    }
    void imagesWithoutRecord()
    {
        QFETCH(QString, name);
        QFETCH(qsizetype, size);
        QFETCH(bool, picture);
        QCOMPARE(client()->takeScreenShot(), 0);
        QCOMPARE(saveAndWait(name), 0);
        const QByteArray bytes = m_root->readFile(kFolder + QLatin1Char('/') + name);
        if (picture)
            QCOMPARE(QImage::fromData(bytes, "BMP").size(), QSize(320, 240));
        if (size >= 0)
            QCOMPARE(bytes.size(), size);
        QVERIFY(!bytes.contains("Metadat1"));
    }

    void theImageIsTheScreenAsCaptured()
    {
        QColor shown = Qt::red;
        // The lambda holds shown by reference, so it paints whatever colour the variable has when
        // the simulator calls it.
        m_cm->setScreen(QSize(64, 48), [&shown] {
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(shown);
            return image;
        });
        QCOMPARE(client()->takeScreenShot(), 0);
        shown = Qt::blue; // the screen changes while the dialog shows
        QCOMPARE(saveAndWait(QStringLiteral("d.bmp")), 0);
        const QImage saved = QImage::fromData(m_root->readFile(kFolder + QStringLiteral("/d.bmp")), "BMP");
        QCOMPARE(saved.size(), QSize(64, 48));
        // Red shows that the image was taken at takeScreenShot() and not at the save. An exact
        // colour can be compared because BMP keeps these pixels without loss.
        QCOMPARE(saved.pixelColor(10, 10), QColor(Qt::red));
    }

    void mp4CarriesPreviewAndRecordAsCoverArt()
    {
        QCOMPARE(saveAndWait(QStringLiteral("e.mp4"), true), 0);
        const QString file = m_root->file(kFolder + QStringLiteral("/e.mp4"));
        const QByteArray streams = probeStreams(file);
        QVERIFY(streams.contains("codec_type=video"));

        TagLib::MP4::File mp4(QFile::encodeName(file).constData());
        QVERIFY(mp4.isValid());
        QVERIFY(mp4.tag()->contains("covr"));
        const TagLib::MP4::CoverArtList items = mp4.tag()->item("covr").toCoverArtList();
        QCOMPARE(items.size(), 2u);
        const TagLib::ByteVector preview = items[0].data();
        QCOMPARE(QImage::fromData(QByteArray(preview.data(), preview.size()), "JPEG").size(), QSize(320, 240));
        const QByteArray block(items[1].data().data(), items[1].data().size());
        QVERIFY(block.startsWith("Metadat1"));
        QCOMPARE(recordValue(block, "PATIENT_NAME"), QByteArray("Bella"));
        QCOMPARE(folderEntries(*m_root), QStringList{QStringLiteral("e.mp4")});
    }

    void aviCarriesPreviewThenRecordBehindItsRiffChunk()
    {
        QCOMPARE(saveAndWait(QStringLiteral("f.avi"), true), 0);
        const QString file = m_root->file(kFolder + QStringLiteral("/f.avi"));
        QVERIFY(probeStreams(file).contains("codec_type=video"));

        const QByteArray avi = m_root->readFile(kFolder + QStringLiteral("/f.avi"));
        QVERIFY(avi.startsWith("RIFF"));
        // The RIFF size leaves out the chunk's own 8-byte header, so a size of 1000 puts the first
        // byte behind the chunk at 1008.
        qsizetype at = 8 + qsizetype(qFromLittleEndian<quint32>(avi.constData() + 4));
        QVERIFY(at < avi.size());
        QCOMPARE(avi.mid(at, 4), QByteArray("JUNK"));
        const qsizetype previewSize = qFromLittleEndian<quint32>(avi.constData() + at + 4);
        const QByteArray preview = avi.mid(at + 8, previewSize);
        QVERIFY(preview.startsWith("Vscreen1"));
        QCOMPARE(QImage::fromData(preview.mid(8), "JPEG").size(), QSize(320, 240));
        // For example, a preview chunk at 1008 with a size of 1001 is followed by the next header
        // at 2017; RIFF's usual rounding to even would miss it by one byte.
        at += 8 + previewSize; // no padding after odd sizes

        QCOMPARE(avi.mid(at, 4), QByteArray("JUNK"));
        const qsizetype size = qFromLittleEndian<quint32>(avi.constData() + at + 4);
        // Taken to the end of the file rather than by size, so that trailing bytes show up in the
        // comparison.
        const QByteArray data = avi.mid(at + 8);
        QCOMPARE(data.size(), size); // the last chunk of the file
        QVERIFY(data.startsWith("Metadat1"));
        const qsizetype textSize = qsizetype(qstrlen(data.constData() + 8)) + 1; // L, with the NUL
        // Tag and text are rounded up to a multiple of 4: with L = 50, the 58 bytes become 61 & ~3
        // = 60, which leaves 2 zero bytes at the end.
        QCOMPARE(size, (textSize + 11) & ~qsizetype(3));
        QCOMPARE(data.mid(8 + textSize), QByteArray(size - 8 - textSize, '\0'));
        QCOMPARE(recordValue(data, "MODEL_ID"), QByteArray("ZOL3"));
    }

    void completionReaches100OnlyWithTheFileInPlace()
    {
        const QString name = QStringLiteral("g.mp4");
        const QString file = m_root->file(kFolder + QLatin1Char('/') + name);
        QCOMPARE(client()->saveVideo((kFolder + QLatin1Char('/') + name).toUtf8().constData()), 0);
        // Polled as the save dialog does; a poll lost to a busy machine
        // says nothing either way.
        bool below = false;
        // Noted in flags and checked afterwards, because a failing QVERIFY returns without a value
        // and cannot stand in a lambda that returns bool.
        bool outOfRange = false;
        QVERIFY(QTest::qWaitFor(
            [&] {
                int percent = -1;
                if (client()->saveComplete(percent) != 0)
                    return false;
                if (percent == 100)
                    return true;
                outOfRange = outOfRange || percent < 0 || percent > 100;
                below = true;
                return false;
            },
            20000));
        QVERIFY(!outOfRange);
        QVERIFY(below);
        // The file is whole at 100: ffprobe reads it, nothing is left beside it.
        QVERIFY(QFile::exists(file));
        QVERIFY(probeStreams(file).contains("codec_type=video"));
        QCOMPARE(folderEntries(*m_root), QStringList{name});
    }

    void oneSaveAtATime()
    {
        QCOMPARE(client()->saveVideo((kFolder + QStringLiteral("/o.avi")).toUtf8().constData()), 0);
        // Nothing has asked for completion in between, so the first save has not yet been reported
        // complete when the second is turned away.
        QVERIFY(client()->saveScreenShot((kFolder + QStringLiteral("/o.jpg")).toUtf8().constData()) != 0);
        pollCompletion();
        QCOMPARE(folderEntries(*m_root), QStringList{QStringLiteral("o.avi")});
    }

    void refusedRequests_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("clip");
        QTest::newRow("image of an unknown kind") << kFolder + QStringLiteral("/h.png") << false;
        QTest::newRow("clip as an image") << kFolder + QStringLiteral("/h.jpg") << true;
        QTest::newRow("image as a clip") << kFolder + QStringLiteral("/h.mp4") << false;
        QTest::newRow("folder missing") << QStringLiteral("/home/root/veltrin_data/Nowhere/h.jpg") << false;
    }
    void refusedRequests()
    {
        QFETCH(QString, path);
        QFETCH(bool, clip);
        const QByteArray bytes = path.toUtf8();
        const int status = clip ? client()->saveVideo(bytes.constData()) : client()->saveScreenShot(bytes.constData());
        QVERIFY(status != 0);
        QCOMPARE(m_cm->lastSavePath(), bytes);
        int percent = -1;
        // With nothing pending the answer is 100, the same as after a good save, so a caller must
        // go by the request's own status.
        QCOMPARE(client()->saveComplete(percent), 0);
        QCOMPARE(percent, 100); // nothing pending
        QVERIFY(!QFile::exists(m_root->file(path)));
        QVERIFY(folderEntries(*m_root).isEmpty());
    }

    void clipRefusedWithoutFfmpeg()
    {
        const QByteArray path = qgetenv("PATH");
        // The simulator runs in this process and so sees the changed PATH, which now names a
        // directory without ffmpeg.
        qputenv("PATH", QFile::encodeName(m_root->path()));
        const int status = client()->saveVideo((kFolder + QStringLiteral("/i.mp4")).toUtf8().constData());
        // Put back before the first check, since a failing QVERIFY returns at once and would leave
        // the later tests with the wrong PATH.
        qputenv("PATH", path);
        QVERIFY(status != 0);
        QVERIFY(folderEntries(*m_root).isEmpty());
    }

    void failedClipWriteLeavesNothing()
    {
        // An ffmpeg that fails: the request was taken, the write fails.
        QVERIFY(m_root->writeFile(QStringLiteral("/bin/ffmpeg"), "#!/bin/sh\nexit 1\n"));
        QVERIFY(QFile::setPermissions(
            m_root->file(QStringLiteral("/bin/ffmpeg")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        // Only the failing script can be found now. saveAndWait() polls for completion before it
        // returns, so PATH is restored after the clip has been tried.
        qputenv("PATH", QFile::encodeName(m_root->file(QStringLiteral("/bin"))));
        const int status = saveAndWait(QStringLiteral("n.avi"), true);
        qputenv("PATH", path);
        QCOMPARE(status, 0);
        QVERIFY(m_cm->lastSaveResult() != CPF_OK);
        QVERIFY(folderEntries(*m_root).isEmpty()); // neither the clip nor its temporary file
    }

    void refusedOnceThenSaved()
    {
        // The count of 1 spends the fault on the first request, so the same name goes through the
        // second time.
        m_cm->setSaveFault(sim::ControlManagerSim::SaveFault::Refuse, 1);
        QVERIFY(saveAndWait(QStringLiteral("j.jpg")) != 0);
        QVERIFY(folderEntries(*m_root).isEmpty());
        QCOMPARE(saveAndWait(QStringLiteral("j.jpg")), 0);
        QCOMPARE(m_cm->lastSaveResult(), CPF_OK);
        QCOMPARE(folderEntries(*m_root), QStringList{QStringLiteral("j.jpg")});
    }

    void everySaveRefused()
    {
        m_cm->setSaveFault(sim::ControlManagerSim::SaveFault::Refuse);
        QVERIFY(saveAndWait(QStringLiteral("k.jpg")) != 0);
        QVERIFY(saveAndWait(QStringLiteral("k.mp4"), true) != 0);
        QVERIFY(folderEntries(*m_root).isEmpty());
        // The list may also hold requests of earlier tests, as the simulator is shared, so only
        // the last two are compared.
        QCOMPARE(m_cm->savePaths().mid(m_cm->savePaths().size() - 2),
            (QList<QByteArray>{
                (kFolder + QStringLiteral("/k.jpg")).toUtf8(), (kFolder + QStringLiteral("/k.mp4")).toUtf8()}));
    }

    // As a unit's, the completion climbs over several questions, however
    // fast the file is written.
    void completionClimbsOverSeveralPolls()
    {
        QCOMPARE(client()->saveScreenShot((kFolder + QStringLiteral("/c.jpg")).toUtf8().constData()), 0);
        m_cm->waitForSave();
        const QList<int> answers = pollCompletion();
        // A step of 25, say, would give 4 answers: 25, 50, 75 and 100. The step has to divide 100,
        // or the count and values expected here would not fit.
        QCOMPARE(answers.size(), 100 / sim::SaveWriter::kClimbStep);
        for (int i = 0; i < answers.size(); ++i)
            QCOMPARE(answers.at(i), (i + 1) * sim::SaveWriter::kClimbStep);
        QCOMPARE(folderEntries(*m_root), QStringList{QStringLiteral("c.jpg")});
    }

    void stalledSaveNeverCompletes()
    {
        m_cm->setSaveFault(sim::ControlManagerSim::SaveFault::Stall, 1);
        QCOMPARE(client()->saveScreenShot((kFolder + QStringLiteral("/l.jpg")).toUtf8().constData()), 0);
        // The answer climbs to where the save stands and stays there: a
        // stalled save is one that never moves on, however often it is asked.
        QList<int> answers;
        // A fixed number of questions, because pollCompletion() would run to its deadline on a
        // save that never reaches 100.
        for (int i = 0; i < 20; ++i) {
            int percent = -1;
            QCOMPARE(client()->saveComplete(percent), 0);
            answers << percent;
        }
        QCOMPARE(answers.mid(0, 2), (QList<int>{sim::SaveWriter::kClimbStep, sim::ControlManagerSim::kStalledPercent}));
        QCOMPARE(answers.mid(2), QList<int>(18, sim::ControlManagerSim::kStalledPercent));
        QVERIFY(folderEntries(*m_root).isEmpty());
        // The next save replaces it and completes.
        QCOMPARE(saveAndWait(QStringLiteral("l.jpg")), 0);
        QCOMPARE(folderEntries(*m_root), QStringList{QStringLiteral("l.jpg")});
    }

    void unansweredSaveIsLost()
    {
        m_cm->setSaveFault(sim::ControlManagerSim::SaveFault::Unanswered, 1);
        // It must be a named local: a temporary would be gone before the request below.
        const ShortReplyWait shortWait;
        const QByteArray path = (kFolder + QStringLiteral("/m.avi")).toUtf8();
        QCOMPARE(client()->saveVideo(path.constData()), int(CPF_TIMEOUT));
        QCOMPARE(m_cm->lastSavePath(), path);
        int percent = -1;
        QCOMPARE(client()->saveComplete(percent), 0);
        // A lost save also reads as 100, so the client learns of the loss from the timeout that
        // saveVideo() returned.
        QCOMPARE(percent, 100);
        QVERIFY(folderEntries(*m_root).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestControlManagerSaves)
#include "tst_controlmanagersaves.moc"
