/*
 * Checks FileMetadataExtractor from three sides: its text parsers get literal input, its file
 * reader gets images and clips made by ExportFixtures, and its video probe runs a tool that lies
 * below a test device root. One Environment, made before the first test, serves the whole run.
 * Some tests overwrite the tool below that root, so init() has to reinstall it before the next one
 * starts. The extractor is given device paths, while the fixtures write to the host paths that
 * hostPath() derives from them.
 */
#include "ExportFixtures.h"
#include "FileMetadataExtractor.h"
#include "Ilc_MetaData.h"
#include "ExportTools.h"
#include "StdoutCapture.h"
#include "StubTool.h"
#include "TestDeviceRoot.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

using Probe = FileMetadataExtractor::VideoProbeResult;
using Entries = QMap<QString, QString>;
// Lets the map be a test data column. The alias is needed here: the preprocessor would split the
// bare QMap<QString, QString> at its comma into two macro arguments.
Q_DECLARE_METATYPE(Entries)

namespace {
// A path as the device sees it. It has to be resolved below the test root before anything is
// written there.
const char kProbe[] = "/usr/local/veltrin/bin/avprobe";

// Opens the first stream's section as video and appends the given keys. The keys must end in a
// newline, because callers put "[format]" straight behind them and the header would otherwise
// become part of the last value.
QByteArray probeStream(const QByteArray &keys)
{
    return "[streams.stream.0]\ncodec_type=video\n" + keys;
}

// Puts a script in place of the tool that outlasts any limit the test sets: it sleeps for 30
// seconds, against a limit of 1.5.
void installHangingProbe(const TestDeviceRoot &root)
{
    const QString path = root.file(QString::fromLatin1(kProbe));
    // With exec the shell turns into sleep, so the process the extractor started is the sleeping
    // one, and killing it leaves no child running.
    QVERIFY(ExportFixtures::writeFile(path, "#!/bin/sh\nexec sleep 30\n"));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}
} // namespace

class TestMetadataExtractor : public QObject
{
    Q_OBJECT

    std::unique_ptr<ExportFixtures::Environment> m_env;

private Q_SLOTS:
    void initTestCase()
    {
        m_env = std::make_unique<ExportFixtures::Environment>();
        // When a check fails here, Qt Test runs none of the test functions, so no test meets a
        // half-built environment.
        QVERIFY(m_env->ready());
    }
    void cleanupTestCase() { m_env.reset(); }
    // Qt Test calls this before every data row, not just once per function, so a stub installed by
    // one row cannot reach the next.
    void init()
    {
        // Each test gets the real probe back.
        QVERIFY(sim::ExportTools::install(m_env->root().path()));
    }

    void recordTextSplitsIntoEntries_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Entries>("expected");
        // Entries end at a backtick. Here "=x" has no name, "NOTE" has no '=' and the lone blank
        // has neither, so two of the five pieces remain, with the blank before "Town Vets"
        // trimmed.
        QTest::newRow("keys without value or name are skipped")
            << QByteArray("PATIENT_NAME=Bella`=x`NOTE` `CLINIC_NAME= Town Vets`")
            << Entries{{"PATIENT_NAME", "Bella"}, {"CLINIC_NAME", "Town Vets"}};
        QTest::newRow("a later key replaces an earlier one")
            << QByteArray("A=1`B=2`A=3`") << Entries{{"A", "3"}, {"B", "2"}};
        // The explicit length of 9 keeps the bytes behind the NUL in the array. Without it the
        // array would end at the NUL by itself and the row would prove nothing.
        QTest::newRow("the text ends at its NUL")
            << QByteArray("A=1`\0B=2`", 9) << Entries{{"A", "1"}};
        // The first '=' separates name from value, so "A = x=y " gives the name "A" and the value
        // "x=y", both trimmed.
        QTest::newRow("a value may hold '='") << QByteArray("A = x=y `") << Entries{{"A", "x=y"}};
        QTest::newRow("UTF-8") << QByteArray("PATIENT_NAME=Zo\xc3\xab`") << Entries{{"PATIENT_NAME", "Zoë"}};
        // The byte EB opens a three-byte sequence in UTF-8, but a backtick follows, so the text is
        // invalid and is read as Latin-1, where EB is the same letter as in the row above.
        QTest::newRow("no valid UTF-8: Latin-1")
            << QByteArray("PATIENT_NAME=Zo\xeb`") << Entries{{"PATIENT_NAME", "Zoë"}};
        QTest::newRow("empty") << QByteArray() << Entries{};
    }
    void recordTextSplitsIntoEntries()
    {
        QFETCH(QByteArray, text);
        QFETCH(Entries, expected);
        QCOMPARE(FileMetadataExtractor::parseRecordText(text), expected);
    }

    // The extract file's count line guards the record: what the one reader
    // of "/tmp/meta.raw" refuses never reaches the entries.
    void extractFileIsReadByItsCount_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("read");
        // The count covers the text and its NUL: 16 characters and 1 make 17. With the 3 bytes of
        // "17\n" in front, the array is 20 long.
        QTest::newRow("valid") << QByteArray("17\nPATIENT_NAME=Bo`\0", 20) << true;
        QTest::newRow("count 0") << QByteArray("0\nPATIENT_NAME=Bo`") << false;
        QTest::newRow("no number") << QByteArray("abc\nPATIENT_NAME=Bo`") << false;
        // Only 16 bytes follow the count line, so a count of 50 asks for more than the file holds.
        // The next row does the same with a count far too large to allocate for blindly.
        QTest::newRow("short file") << QByteArray("50\nPATIENT_NAME=Bo`") << false;
        QTest::newRow("huge count") << QByteArray("2000000000\nPATIENT_NAME=Bo`") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void extractFileIsReadByItsCount()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, read);
        const QString path = m_env->hostPath(QStringLiteral("/tmp/test-meta.raw"));
        QVERIFY(ExportFixtures::writeFile(path, file));
        Ilc_MetaData record(Ilc_MetaData::DefaultCapacity);
        QCOMPARE(record.loadExtract(path) == CPF_OK, read);
        // The text is read after a refusal too: a refused file must not leave a patient name in
        // the record, even though all but the empty one contain it.
        const Entries entries = FileMetadataExtractor::parseRecordText(QByteArray(record.text()));
        QCOMPARE(entries.value(QStringLiteral("PATIENT_NAME")), read ? QStringLiteral("Bo") : QString());
    }

    void fileMetadataComesFromTheStoredRecord_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("read");
        QTest::newRow("JPEG") << "scan.jpg" << true;
        QTest::newRow("JPEG, .jpeg and upper case") << "scan.JPEG" << true;
        QTest::newRow("MP4") << "loop.mp4" << true;
        QTest::newRow("AVI") << "loop.avi" << true;
        QTest::newRow("JPEG without record") << "bare.jpg" << false;
        QTest::newRow("no such file") << "missing.jpg" << false;
        // The test writes a JPEG with a full record under this name, so the refusal can come only
        // from the file's suffix, not from its content.
        QTest::newRow("unsupported kind") << "scan.bmp" << false;
    }
    void fileMetadataComesFromTheStoredRecord()
    {
        QFETCH(QString, file);
        QFETCH(bool, read);
        const QString path = m_env->dataPath(QStringLiteral("meta/") + file);
        const QString host = m_env->hostPath(path);
        const QString lower = file.toLower();
        // The row's file name decides what is written: a clip, whose container is the last three
        // letters ("mp4" or "avi"), a JPEG with an empty record for "bare", nothing for "missing",
        // and otherwise a JPEG with the record.
        if (lower.endsWith(QLatin1String(".mp4")) || lower.endsWith(QLatin1String(".avi")))
            QVERIFY(ExportFixtures::makeClip(host, lower.right(3).toLatin1(), ExportFixtures::bellaRecord()));
        else if (file.startsWith(QLatin1String("bare")))
            QVERIFY(ExportFixtures::makeJpeg(host, QByteArray()));
        else if (!file.startsWith(QLatin1String("missing")))
            QVERIFY(ExportFixtures::makeJpeg(host, ExportFixtures::bellaRecord(), QSize(64, 48)));

        FileMetadataExtractor extractor;
        Entries map;
        QCOMPARE(extractor.getFileMetadata(path, &map), read);
        if (!read) {
            QVERIFY(map.isEmpty());
            return;
        }
        QCOMPARE(map.value(QStringLiteral("PATIENT_NAME")), QStringLiteral("Bella"));
        // The stamp stays in the unit's own form, month first and unpadded. Turning it into a date
        // and a time is left to parseDateOnly() and parseTimeOnly().
        QCOMPARE(map.value(QStringLiteral("CURRENT_TIME")), QStringLiteral("3/7/2024-9:05:30"));
        // The exact size catches lost and surplus entries alike. It has to change together with
        // the fields of bellaRecord().
        QCOMPARE(map.size(), 14);
    }

    void probeOutputGivesTheFirstVideoStream_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("frames");
        QTest::addColumn<double>("rate");
        // 10 seconds at 30000/1001 frames are 299.7, which rounds to 300.
        QTest::newRow("frames from rate and duration")
            << probeStream("width=640\nheight=480\navg_frame_rate=30000/1001\n") + "[format]\nduration=10.0\n" << 640
            << 480 << 300 << 30000.0 / 1001;
        // Rate and duration would give 250 frames, but the stream's own count of 12 takes
        // precedence.
        QTest::newRow("counted frames win")
            << probeStream("width=64\nheight=48\nnb_frames=12\navg_frame_rate=25/1\n") + "[format]\nduration=10\n"
            << 64 << 48 << 12 << 25.0;
        QTest::newRow("rate without slash") << probeStream("width=8\nheight=6\navg_frame_rate=12.5\n") << 8 << 6 << 0
                                            << 12.5;
        // A zero denominator must give a rate of 0 instead of a division, and without a rate the
        // duration of 3 seconds yields no frame count.
        QTest::newRow("rate 0/0") << probeStream("width=8\nheight=6\navg_frame_rate=0/0\n") + "[format]\nduration=3\n"
                                  << 8 << 6 << 0 << 0.0;
        // 25 frames a second over 0.001 seconds are 0.025, which would round to 0, so the estimate
        // is raised to 1.
        QTest::newRow("short clip: at least one frame")
            << probeStream("width=8\nheight=6\navg_frame_rate=25/1\n") + "[format]\nduration=0.001\n" << 8 << 6 << 1
            << 25.0;
        // Section names have to match exactly. Taking the tags section for its stream would give a
        // width of 2 and 3 frames, and taking the audio stream would give a width of 1.
        QTest::newRow("audio first, tags ignored")
            << QByteArray("[streams.stream.0]\ncodec_type=audio\nwidth=1\nheight=1\n[streams.stream.1]\n"
                          "codec_type=video\nwidth=320\nheight=240\nnb_frames=50\n[streams.stream.1.tags]\n"
                          "width=2\nnb_frames=3\n[format]\nduration=2.0\n[format.tags]\nduration=9\n")
            << 320 << 240 << 50 << 0.0;
        // An MP4's cover art shows as a video stream of the preview's size,
        // marked as an attached picture in its disposition.
        QTest::newRow("cover art is not the clip")
            << QByteArray("[streams.stream.0]\ncodec_type=video\nwidth=160\nheight=120\nnb_frames=1\n"
                          "avg_frame_rate=0/0\n[streams.stream.0.disposition]\nattached_pic=1\n"
                          "[streams.stream.1]\ncodec_type=video\nwidth=320\nheight=240\nnb_frames=50\n"
                          "avg_frame_rate=25/1\n[streams.stream.1.disposition]\nattached_pic=0\n")
            << 320 << 240 << 50 << 25.0;
        // The picture mark comes after the size, so a stream cannot be accepted for good when its
        // codec type is read. With no other stream left, every value stays at zero.
        QTest::newRow("only cover art") << QByteArray("[streams.stream.0]\ncodec_type=video\nwidth=160\nheight=120\n"
                                                      "[streams.stream.0.disposition]\nattached_pic=1\n")
                                        << 0 << 0 << 0 << 0.0;
        QTest::newRow("two video streams: the first")
            << QByteArray("[streams.stream.0]\ncodec_type=video\nwidth=320\nheight=240\n[streams.stream.1]\n"
                          "codec_type=video\nwidth=8\nheight=6\n")
            << 320 << 240 << 0 << 0.0;
        // A duration counts only in the format section. Used from the stream, it would give 75
        // frames instead of the expected 0.
        QTest::newRow("duration outside the format section")
            << probeStream("width=8\nheight=6\navg_frame_rate=25/1\nduration=3\n") << 8 << 6 << 0 << 25.0;
        QTest::newRow("nothing") << QByteArray("garbage\n[\n=\n") << 0 << 0 << 0 << 0.0;
    }
    void probeOutputGivesTheFirstVideoStream()
    {
        QFETCH(QByteArray, output);
        const Probe probe = FileMetadataExtractor::parseProbeOutput(output);
        QTEST(probe.width, "width");
        QTEST(probe.height, "height");
        QTEST(probe.frameCount, "frames");
        QFETCH(double, rate);
        // 30000/1001 has no exact binary form, hence a tolerance. An absolute one also works for
        // the rows that expect 0.
        QVERIFY(qAbs(probe.frameRate - rate) < 1e-9);
    }

    void probeMeasuresRealClips_data()
    {
        QTest::addColumn<QByteArray>("container");
        QTest::newRow("MP4") << QByteArray("mp4");
        QTest::newRow("AVI") << QByteArray("avi");
    }
    // Goes the whole way: the fixture writes a clip, the tool installed by init() reads it, and
    // the parser takes the figures from its output. Both containers must report the same 50 frames
    // at 25 a second, which is two seconds of video.
    void probeMeasuresRealClips()
    {
        QFETCH(QByteArray, container);
        const QString path = m_env->dataPath(QStringLiteral("probe/clip.") + QString::fromLatin1(container));
        QVERIFY(ExportFixtures::makeClip(m_env->hostPath(path), container, ExportFixtures::bellaRecord()));
        FileMetadataExtractor extractor;
        Probe probe;
        QVERIFY(extractor.probeVideoInfo(path, &probe));
        QCOMPARE(probe.width, 320);
        QCOMPARE(probe.height, 240);
        QCOMPARE(probe.frameCount, 50);
        QCOMPARE(probe.frameRate, 25.0);
        QCOMPARE(probe.codec, QStringLiteral("mpeg2video"));
    }

    // The codec is the clip's own, not that of the cover art an MP4 carries
    // its preview in.
    void probeNamesTheClipsCodec()
    {
        // The wanted codec name stands between two wrong ones: keeping the first would give
        // "mjpeg" from the cover art, and keeping the last would give "mpeg4" from the tags.
        const Probe probe = FileMetadataExtractor::parseProbeOutput(
            "[streams.stream.0]\ncodec_name=mjpeg\ncodec_type=video\nwidth=160\nheight=120\n"
            "[streams.stream.0.disposition]\nattached_pic=1\n[streams.stream.1]\ncodec_name=mpeg2video\n"
            "codec_type=video\nwidth=320\nheight=240\n[streams.stream.1.tags]\ncodec_name=mpeg4\n");
        QCOMPARE(probe.codec, QStringLiteral("mpeg2video"));
        QCOMPARE(probe.width, 320);
    }

    // Every failure leaves the result as it was, with its log line.
    void probeFailuresLeaveTheResult_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("logged");
        QTest::newRow("tool fails") << QByteArray() << 1 << "avprobe failed for ";
        // In this row and the next the tool ends with exit code 0, so the failure has to be found
        // in what it printed.
        QTest::newRow("no size") << probeStream("nb_frames=3\n") << 0 << "Missing width/height information for ";
        QTest::newRow("no video stream") << QByteArray("[streams.stream.0]\ncodec_type=audio\n") << 0
                                         << "Missing width/height information for ";
    }
    void probeFailuresLeaveTheResult()
    {
        QFETCH(QByteArray, output);
        QFETCH(int, exitCode);
        QFETCH(QString, logged);
        QVERIFY(sim::StubTool::install(m_env->root().path(), QString::fromLatin1(kProbe), output, exitCode));
        // The blank in the file name is deliberate: it shows below whether the path reaches the
        // tool as one argument.
        const QString path = m_env->dataPath(QStringLiteral("probe/stub clip.mp4"));
        FileMetadataExtractor extractor;
        // None of the start values is zero, so both an overwrite and a reset would show in the
        // checks below.
        Probe probe{1, 2, 3, 4.0};
        StdoutCapture capture;
        QVERIFY(!extractor.probeVideoInfo(path, &probe));
        const QStringList lines = sourceLogLines(capture.text(), QStringLiteral("FileMetadataExtractor"), false);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QStringLiteral("ERROR: ") + logged + path), qPrintable(lines.first()));
        QCOMPARE(probe.width, 1);
        QCOMPARE(probe.frameRate, 4.0);
        // The tool is given the path as it lies under the root, and the
        // arguments in their order.
        const auto calls = sim::StubTool::calls(m_env->root().path(), QString::fromLatin1(kProbe));
        QCOMPARE(calls.constLast(), (QStringList{"-v", "error", "-show_streams", "-show_format", m_env->hostPath(path)}));
    }

    void hangingProbeIsKilled()
    {
        // The variable sets the limit for this test alone. The expected log line repeats it, so
        // the two figures must be changed together.
        qputenv("VELTRIN_PROBE_TIMEOUT_MS", "1500");
        installHangingProbe(m_env->root());
        const QString path = m_env->dataPath(QStringLiteral("probe/hang.mp4"));
        FileMetadataExtractor extractor;
        Probe probe;
        QElapsedTimer timer;
        timer.start();
        StdoutCapture capture;
        // The result is only stored here. A failing check returns at once, and the variable has to
        // be unset before that can happen, or later tests would run with the short limit.
        const bool probed = extractor.probeVideoInfo(path, &probe);
        const QStringList lines = sourceLogLines(capture.text(), QStringLiteral("FileMetadataExtractor"), false);
        qunsetenv("VELTRIN_PROBE_TIMEOUT_MS");
        QVERIFY(!probed);
        // 10 seconds lie between the 1.5 second limit and the script's 30, which leaves room for a
        // slow machine and still exposes a run that waited for the tool to end.
        QVERIFY(timer.elapsed() < 10000);
        QCOMPARE(lines, QStringList{QStringLiteral("ERROR: avprobe timed out for ") + path + " after 1500 ms"});
        QCOMPARE(probe.width, 0);
    }

    void timeStampsParse_data()
    {
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        // The month comes first: 3/7/2024 is the 7th of March. The results have the DICOM forms
        // YYYYMMDD and HHMMSS, padded with zeros.
        QTest::newRow("unit's form") << "3/7/2024-9:05:30" << "20240307" << "090530";
        QTest::newRow("padded, blanks") << " 03/07/2024 - 09:05:30 " << "20240307" << "090530";
        QTest::newRow("time only") << "9:05:30" << "" << "090530";
        QTest::newRow("DICOM date only") << "20240307" << "20240307" << "";
        QTest::newRow("dash last") << "3/7/2024-" << "20240307" << "";
        // Both halves have the right form but impossible values, February 30 and hour 25, so form
        // alone is not enough.
        QTest::newRow("invalid day and hour") << "2/30/2024-25:00:00" << "" << "";
        QTest::newRow("empty") << "" << "" << "";
    }
    void timeStampsParse()
    {
        QFETCH(QString, stamp);
        QFETCH(QString, date);
        QFETCH(QString, time);
        // The old text shows that a failed parse empties its output and does not leave an earlier
        // value behind.
        QString outDate = QStringLiteral("old");
        QString outTime = QStringLiteral("old");
        QCOMPARE(FileMetadataExtractor::parseDateOnly(&stamp, &outDate), !date.isEmpty());
        QCOMPARE(FileMetadataExtractor::parseTimeOnly(&stamp, &outTime), !time.isEmpty());
        QCOMPARE(outDate, date);
        QCOMPARE(outTime, time);
    }
    void timeStampsWithoutTextFail()
    {
        QString out = QStringLiteral("old");
        QVERIFY(!FileMetadataExtractor::parseDateOnly(nullptr, &out));
        QVERIFY(out.isEmpty());
        out = QStringLiteral("old");
        QVERIFY(!FileMetadataExtractor::parseTimeOnly(nullptr, &out));
        QVERIFY(out.isEmpty());
        const QString stamp = QStringLiteral("9:05:30");
        // The stamp itself is valid, so the missing output alone must cause the failure.
        QVERIFY(!FileMetadataExtractor::parseTimeOnly(&stamp, nullptr));
    }

    void uidsAreNewUnderTheirRoot()
    {
        FileMetadataExtractor extractor;
        const QString a = extractor.dcmGenerateUniqueIdentifier(FileMetadataExtractor::SeriesRoot);
        const QString b = extractor.dcmGenerateUniqueIdentifier(FileMetadataExtractor::SeriesRoot);
        QVERIFY(a.startsWith(QStringLiteral("1.2.276.0.7230010.3.1.3.")));
        QVERIFY(a != b);
        // DICOM allows a UID at most 64 characters.
        QVERIFY(a.size() <= 64);
    }
};

QTEST_GUILESS_MAIN(TestMetadataExtractor)
#include "tst_metadataextractor.moc"
