/*
 * Checks what FileMetadataExtractor reads from JPEG, MP4 and AVI files: the values of its 52
 * fields, how study UIDs are shared between files, its log lines, and that a refused file leaves
 * every field empty. A test builds its file at the host path and passes the device path to
 * extract(). One Environment serves the whole class, and init() reinstalls the export tools before
 * each test and data row, which undoes the probe stubs that two tests put in place. Log checks
 * read captured standard output, so the capture has to begin before the extraction.
 */
#include "ExportFixtures.h"
#include "ExportTools.h"
#include "FileMetadataExtractor.h"
#include "StdoutCapture.h"
#include "StubTool.h"
#include "TestDeviceRoot.h"
#include "Veltrin.h"

#include <QTest>

#include <algorithm>

namespace {
// Device path of the probe that tests replace with a stub printing fixed stream details.
const char kProbe[] = "/usr/local/veltrin/bin/avprobe";

// The record of the fixtures with each of keys replaced by the value at its
// place in values (an empty value: the key left out).
QByteArray recordWith(const QByteArrayList &keys, const QByteArrayList &values)
{
    QByteArray record;
    for (const QByteArray &entry : ExportFixtures::bellaRecord().split('`')) {
        // The '=' is part of the comparison, so a key that merely begins with another key's name
        // is not dropped by mistake.
        const bool replaced = std::any_of(
            keys.begin(), keys.end(), [&entry](const QByteArray &key) { return entry.startsWith(key + '='); });
        // The record ends in a backtick, so split() yields an empty last piece; keeping it would
        // add a stray separator.
        if (entry.isEmpty() || replaced)
            continue;
        record += entry + '`';
    }
    // Replaced entries move to the end of the record, and a key that Bella's record lacks, such as
    // PATIENT_OWNER, is simply added. For PATIENT_ID and "DE0815" the result ends in
    // PATIENT_ID=DE0815 and a backtick.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (!values.value(i).isEmpty())
            record += keys.at(i) + '=' + values.at(i) + '`';
    }
    return record;
}

QByteArray recordWith(const QByteArray &key, const QByteArray &value)
{
    return recordWith(QByteArrayList{key}, QByteArrayList{value});
}

QStringList allValues(const DicomMetadata &set)
{
    QStringList values;
// The field list macro applies this once to each field, so the values come out in the list's
// order. The expected rows in valuesOfEachKind_data() rely on that order; a new field changes the
// count of 52 and both rows.
#define VELTRIN_TEST_VALUE(name) values << set.get##name();
    VELTRIN_DICOM_METADATA_FIELDS(VELTRIN_TEST_VALUE)
#undef VELTRIN_TEST_VALUE
    return values;
}
} // namespace

class TestDicomMetadata : public QObject
{
    Q_OBJECT

    std::unique_ptr<ExportFixtures::Environment> m_env;

    // Writes a 320 x 240 JPEG with the record and returns its device path, ready for extract(), or
    // an empty string when the file could not be made.
    QString jpeg(const QString &name, const QByteArray &record)
    {
        const QString path = m_env->dataPath(name);
        if (!ExportFixtures::makeJpeg(m_env->hostPath(path), record, QSize(320, 240)))
            return {};
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_env = std::make_unique<ExportFixtures::Environment>();
        // A failure here makes Qt Test skip the test functions, so they can take a ready
        // environment for granted.
        QVERIFY(m_env->ready());
    }
    void cleanupTestCase() { m_env.reset(); }
    // Qt Test calls this before each data row too, so a stub installed for one row does not reach
    // the next.
    void init() { QVERIFY(sim::ExportTools::install(m_env->root().path())); }

    void newSetIsEmpty()
    {
        const FileMetadataExtractor set;
        const QStringList values = allValues(set);
        // The count is checked as well because a loop over an empty list would pass without
        // testing anything.
        QCOMPARE(values.size(), 52);
        for (const QString &value : values)
            QVERIFY(value.isEmpty());
    }

    // Every value of the set, image and clip, from the Bella fixtures.
    void valuesOfEachKind_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("expected"); // the 52 fields, "<uid:root>" for a fresh UID
        // UIDs are new on each extraction, so only their root can be expected. Study, series and
        // instance each have a root of their own, which shows a value that landed in the wrong
        // kind of field.
        const QString study = QStringLiteral("<uid:1.2.276.0.7230010.3.1.2>");
        const QString series = QStringLiteral("<uid:1.2.276.0.7230010.3.1.3>");
        const QString instance = QStringLiteral("<uid:1.2.276.0.7230010.3.1.4>");
        // The last fields but one, the same for both kinds: entries of the record, with the name
        // in DICOM's caret form, then the date and time taken from CURRENT_TIME. 3/7/2024-9:05:30
        // is month first and becomes 20240307 and 090530.
        const QStringList shared{QStringLiteral("^Bella^^^"), "B-17", "03/14/2019", "F", "2.1.0", "Town Vets", "ZOL3",
            "SN0042", "C5-2", "800", "600", "3/7/2024-9:05:30", "7", "250000", "20240307", "090530"};
        // Rows come before columns, so the default 1024 x 768 JPEG gives "768", "1024". These are
        // the measured size, not the record's ULTRASOUND_WIDTH and ULTRASOUND_HEIGHT of 800 and
        // 600, which appear among the shared values.
        QTest::newRow("image") << "kinds/scan.jpg"
                               << (QStringList{study, series, "1.2.840.10008.5.1.4.1.1.7", instance,
                                       "1.2.840.10008.1.2.4.50", "YBR_FULL_422", "ISO_IR 100", "", "", "", "US", "WSD",
                                       "Quendal", "", "", instance, study, series, "1", "", "", "3", "0",
                                       "0.250000\\0.250000", "", "", "768", "1024", "8", "8", "7", "0", "01",
                                       "ISO_10918_1", "20240307090530"}
                                      + shared + QStringList{"JPEG Baseline"});
        // The generated clip runs two seconds at 25 frames a second: 50 frames with a frame time
        // of 1000 / 25 = 40.00 ms. (0018,1063) is the tag of Frame Time, which the frame increment
        // pointer refers to.
        QTest::newRow("clip") << "kinds/loop.mp4"
                              << (QStringList{study, series, "1.2.840.10008.5.1.4.1.1.77.1.4.1", instance,
                                      "1.2.840.10008.1.2.4.100", "YBR_PARTIAL_420", "ISO_IR 100", "DERIVED\\PRIMARY",
                                      "", "", "HC", "", "Quendal", "25", "40.00", instance, study, series, "1", "", "",
                                      "3", "0", "0.250000\\0.250000", "50", "(0018,1063)", "240", "320", "8", "8", "7",
                                      "0", "01", "ISO_13818_2", "20240307090530"}
                                     + shared + QStringList{"MPEG2 Main Profile at Main Level"});
    }
    void valuesOfEachKind()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, expected);
        const QString path = m_env->dataPath(file);
        if (file.endsWith(QLatin1String(".jpg")))
            QVERIFY(ExportFixtures::makeJpeg(m_env->hostPath(path), ExportFixtures::bellaRecord()));
        else
            QVERIFY(ExportFixtures::makeClip(m_env->hostPath(path), "mp4", ExportFixtures::bellaRecord()));
        FileMetadataExtractor extractor;
        QVERIFY(extractor.extract(path));
        const QStringList values = allValues(extractor.getMetadata());
        // Has to hold before the loop, which indexes expected by the positions of values.
        QCOMPARE(values.size(), expected.size());
        for (int i = 0; i < values.size(); ++i) {
            const QString &want = expected.at(i);
            if (want.startsWith(QLatin1String("<uid:"))) {
                // Cuts "<uid:" and ">" away and adds a dot, so "<uid:1.2.276.0.7230010.3.1.2>"
                // asks for a value starting with "1.2.276.0.7230010.3.1.2.". Without the dot a
                // longer last component, such as 21, would pass too.
                const QString root = want.mid(5, want.size() - 6) + QLatin1Char('.');
                QVERIFY2(values.at(i).startsWith(root), qPrintable(QString::number(i + 1) + ": " + values.at(i)));
            } else {
                QVERIFY2(values.at(i) == want,
                    qPrintable(QStringLiteral("field %1: %2 != %3").arg(i + 1).arg(values.at(i), want)));
            }
        }
        // Fresh ones are fresh: the instance and device UIDs, the two series UIDs.
        QVERIFY(extractor.getSOPInstanceUID() != extractor.getDeviceUID());
        QVERIFY(extractor.getSeriesUID() != extractor.getSeriesUidBuffer());
    }

    // The scale is divided by a million and written with six decimals, once for each direction:
    // 1234567.8 gives 1.2345678, rounded to 1.234568. Only a missing scale is warned about; zero,
    // a negative number and text leave the spacing empty without that warning.
    void pixelSpacingFromScale_data()
    {
        QTest::addColumn<QByteArray>("scale");
        QTest::addColumn<QString>("spacing");
        QTest::addColumn<bool>("warned");
        QTest::newRow("250000 nm") << QByteArray("250000") << "0.250000\\0.250000" << false;
        QTest::newRow("fraction") << QByteArray("1234567.8") << "1.234568\\1.234568" << false;
        QTest::newRow("missing") << QByteArray() << "" << true;
        QTest::newRow("zero") << QByteArray("0") << "" << false;
        QTest::newRow("negative") << QByteArray("-5") << "" << false;
        QTest::newRow("no number") << QByteArray("wide") << "" << false;
    }
    void pixelSpacingFromScale()
    {
        QFETCH(QByteArray, scale);
        QFETCH(QString, spacing);
        QFETCH(bool, warned);
        // An empty scale makes recordWith() leave the key out, which is what the "missing" row
        // needs.
        const QString path = jpeg(QStringLiteral("spacing/scan.jpg"), recordWith("ULTRASOUND_SCALE", scale));
        QVERIFY(!path.isEmpty());
        FileMetadataExtractor extractor;
        StdoutCapture capture;
        QVERIFY(extractor.extract(path));
        const QStringList lines = sourceLogLines(capture.text(), QStringLiteral("FileMetadataExtractor"), false);
        QCOMPARE(extractor.getPixelSpacingValue(), spacing);
        QCOMPARE(lines.contains(QStringLiteral("WARN: Can't extract spacing!")), warned);
    }

    // A record without a time is still accepted; just the values derived from it stay empty.
    void withoutCurrentTimeTheDatesStayEmpty()
    {
        const QString path = jpeg(QStringLiteral("time/scan.jpg"), recordWith("CURRENT_TIME", QByteArray()));
        FileMetadataExtractor extractor;
        QVERIFY(extractor.extract(path));
        QVERIFY(extractor.getStudyDate().isEmpty());
        QVERIFY(extractor.getStudyTime().isEmpty());
        QVERIFY(extractor.getAcquisitionDateTimeValue().isEmpty());
    }

    // One extractor stands for one export run. Files of the same patient in one folder share both
    // study UIDs, while each file gets its own series and instance UID; another folder starts
    // another study.
    void studyUidPerFolderAndRun()
    {
        const QString a = jpeg(QStringLiteral("study/one/a.jpg"), ExportFixtures::bellaRecord());
        const QString b = jpeg(QStringLiteral("study/one/b.jpg"), ExportFixtures::bellaRecord());
        const QString c = jpeg(QStringLiteral("study/two/c.jpg"), ExportFixtures::bellaRecord());
        FileMetadataExtractor run;
        QVERIFY(run.extract(a));
        // Kept as copies, because the next extract() replaces the extractor's values.
        const QString studyA = run.getStudyUidBuffer();
        const QString seriesA = run.getSeriesUidBuffer();
        const QString instanceA = run.getSOPInstanceUID();
        const QString rowOneA = run.getStudyUID();
        QVERIFY(run.extract(b));
        QCOMPARE(run.getStudyUidBuffer(), studyA);
        QCOMPARE(run.getStudyUID(), rowOneA);
        QVERIFY(run.getSeriesUidBuffer() != seriesA);
        QVERIFY(run.getSOPInstanceUID() != instanceA);
        QVERIFY(run.extract(c));
        QVERIFY(run.getStudyUidBuffer() != studyA);
        // A failed file in between does not forget the folder.
        QVERIFY(!run.extract(m_env->dataPath(QStringLiteral("study/one/missing.jpg"))));
        // Going back to the first folder after another folder and a failure shows that studies are
        // remembered by folder, not just for the file before.
        QVERIFY(run.extract(a));
        QCOMPARE(run.getStudyUidBuffer(), studyA);

        // A new extractor knows nothing of the first run's studies, so the same file gets a
        // different study UID.
        FileMetadataExtractor secondRun;
        QVERIFY(secondRun.extract(a));
        QVERIFY(secondRun.getStudyUidBuffer() != studyA);
    }

    // A folder holds every animal of a session and every namesake of a
    // name: within one run its files share a study only where their records
    // name the same patient (key, ID, name and owner alike); the first
    // patient's files keep their study after another patient's came between.
    void aStudyIsOnePatientsWithinAFolder_data()
    {
        using L = QByteArrayList;
        // The three lists belong together by position: entry i of first and second is the value
        // for entry i of keys. All other entries are Bella's in both files, so a row differs in
        // just what it names.
        QTest::addColumn<L>("keys"); // the entries the second file's record differs in
        QTest::addColumn<L>("first");
        QTest::addColumn<L>("second"); // an empty value: left out
        QTest::addColumn<bool>("oneStudy");
        // The control row: both files carry the same record, so the study has to be shared.
        QTest::newRow("the same patient") << L{"PATIENT_ID"} << L{"B-17"} << L{"B-17"} << true;
        QTest::newRow("animals of one session") << L{"PATIENT_ID"} << L{"276098106234561"} << L{"DE0815"} << false;
        QTest::newRow("an animal and one without a tag") << L{"PATIENT_ID"} << L{"DE0999"} << L{QByteArray()} << false;
        QTest::newRow("namesakes of two owners") << L{"PATIENT_OWNER"} << L{"schmidt"} << L{"meyer"} << false;
        QTest::newRow("namesakes of two records") << L{"PATIENT_KEY"} << L{"1001"} << L{"1002"} << false;
        // Key and ID read alike run together: "1" "23" and "12" "3".
        QTest::newRow("namesakes of one owner, key and ID run together")
            << L{"PATIENT_KEY", "PATIENT_ID", "PATIENT_OWNER"} << L{"1", "23", "weber"} << L{"12", "3", "weber"}
            << false;
        // Two names the stick's folder rule makes one ("Rex Smith", "Rex_Smith").
        QTest::newRow("two names, one folder") << L{"PATIENT_NAME"} << L{"Rex Smith"} << L{"Rex_Smith"} << false;
    }
    // Files a and c carry the first record and b the second, and they are read in the order a, b,
    // c. The comparison after c shows that b did not displace the first patient's study. The rows
    // reuse the same paths, but each has a new extractor and so starts with no studies.
    void aStudyIsOnePatientsWithinAFolder()
    {
        QFETCH(QByteArrayList, keys);
        QFETCH(QByteArrayList, first);
        QFETCH(QByteArrayList, second);
        QFETCH(bool, oneStudy);
        const QString a = jpeg(QStringLiteral("shared/HERDNORD/a.jpg"), recordWith(keys, first));
        const QString b = jpeg(QStringLiteral("shared/HERDNORD/b.jpg"), recordWith(keys, second));
        const QString c = jpeg(QStringLiteral("shared/HERDNORD/c.jpg"), recordWith(keys, first));
        FileMetadataExtractor run;
        QVERIFY(run.extract(a));
        // Two fields hold a study UID, and they are compared separately since both have to follow
        // the patient.
        const QStringList studyA{run.getStudyUID(), run.getStudyUidBuffer()};
        QVERIFY(run.extract(b));
        const QStringList studyB{run.getStudyUID(), run.getStudyUidBuffer()};
        QVERIFY(run.extract(c));
        QCOMPARE((QStringList{run.getStudyUID(), run.getStudyUidBuffer()}), studyA);
        if (oneStudy) {
            QCOMPARE(studyB, studyA);
        } else {
            QVERIFY(studyB.at(0) != studyA.at(0));
            QVERIFY(studyB.at(1) != studyA.at(1));
        }
        // Reading b in another run gives it another UID, so the UID is not computed from folder
        // and patient alone.
        FileMetadataExtractor secondRun;
        QVERIFY(secondRun.extract(b));
        QVERIFY(secondRun.getStudyUidBuffer() != studyB.at(1));
    }

    // What cannot be measured takes the screen's size, with the warnings.
    void unmeasurablePicturesTakeTheScreenSize_data()
    {
        QTest::addColumn<QString>("file");
        // The start of the expected error; the device path follows it in the log.
        QTest::addColumn<QString>("failure");
        QTest::newRow("JPEG without frame header") << "broken/cut.jpg"
                                                   << "Failed to read image metadata for ";
        QTest::newRow("MP4 without index") << "broken/noindex.mp4"
                                           << "Failed to probe MP4 metadata for ";
    }
    void unmeasurablePicturesTakeTheScreenSize()
    {
        QFETCH(QString, file);
        QFETCH(QString, failure);
        const QString path = m_env->dataPath(file);
        const QString host = m_env->hostPath(path);
        if (file.endsWith(QLatin1String(".jpg"))) {
            QVERIFY(ExportFixtures::makeJpeg(host, ExportFixtures::bellaRecord()));
            // The file is made whole and then damaged, so its record is still readable. That is
            // why extract() below has to succeed although the picture cannot be measured.
            QVERIFY(ExportFixtures::truncateJpegHeader(host));
        } else {
            QVERIFY(ExportFixtures::makeClip(host, "mp4", ExportFixtures::bellaRecord()));
            QVERIFY(ExportFixtures::dropMp4Index(host));
        }
        FileMetadataExtractor extractor;
        StdoutCapture capture;
        QVERIFY(extractor.extract(path));
        const QStringList lines = sourceLogLines(capture.text(), QStringLiteral("FileMetadataExtractor"), false);
        // The log names the device path passed to extract(), not the host path the file was
        // written to. On failure the message prints all captured lines.
        QVERIFY2(lines.contains(QStringLiteral("ERROR: ") + failure + path), qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(lines.contains(QStringLiteral("WARN: Can't extract image width")));
        QVERIFY(lines.contains(QStringLiteral("WARN: Can't extract image height")));
        QCOMPARE(extractor.getColumnsValue(), QString::number(Veltrin::getScreenWidth()));
        QCOMPARE(extractor.getRowsValue(), QString::number(Veltrin::getScreenHeight()));
        // The same variable sets the unit's model in Environment. The fixed widths, 1024 for this
        // model and 800 otherwise, catch a wrong getScreenWidth(), which the comparison with
        // itself above would let through.
        const bool wide = qEnvironmentVariable("VELTRIN_TEST_MODEL_ID") == QLatin1String("DEVEVADE2");
        QCOMPARE(extractor.getColumnsValue(), wide ? QStringLiteral("1024") : QStringLiteral("800"));
        QCOMPARE(extractor.getPatientName(), QStringLiteral("^Bella^^^"));
        // Empty for the JPEG because it is no clip, and for the MP4 because the probe found no
        // video to count.
        QVERIFY(extractor.getNumberOfFrames().isEmpty());
    }

    void clipWithoutFrameRateHasNoCineValues()
    {
        // The stub replaces only the probe's answer; the record is still read from the real AVI
        // made below. A rate of 0/0 cannot be divided out, though the stub does report 50 frames.
        QVERIFY(sim::StubTool::install(m_env->root().path(), QString::fromLatin1(kProbe),
            "[streams.stream.0]\ncodec_name=mpeg2video\ncodec_type=video\nwidth=320\nheight=240\nnb_frames=50\n"
            "avg_frame_rate=0/0\n"));
        const QString path = m_env->dataPath(QStringLiteral("norate/loop.avi"));
        QVERIFY(ExportFixtures::makeClip(m_env->hostPath(path), "avi", ExportFixtures::bellaRecord()));
        FileMetadataExtractor extractor;
        QVERIFY(extractor.extract(path));
        // 320 comes from the probe's output; had that been rejected as a whole, the screen's width
        // would stand here.
        QCOMPARE(extractor.getColumnsValue(), QStringLiteral("320"));
        QVERIFY(extractor.getCineRateValue().isEmpty());
        QVERIFY(extractor.getFrameTimeValue().isEmpty());
        // The frame count is dropped together with the rate, even though the probe named it.
        QVERIFY(extractor.getNumberOfFrames().isEmpty());
        QVERIFY(extractor.getFrameIncrementPointer().isEmpty());
    }

    // A clip goes out as MPEG-2 (its transfer syntax says so): a clip whose
    // video is anything else is refused, with a log line that names what it
    // holds, and leaves nothing of the file before.
    void clipOfAnotherCodecIsRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("encoder"); // empty: the probe's output given
        QTest::addColumn<QByteArray>("probed");
        QTest::addColumn<QString>("codec");
        // The first two rows are really encoded with another codec, and the real probe has to
        // notice. The last is an MPEG-2 clip whose stubbed probe output has no codec_name line,
        // which is reported as "unknown".
        QTest::newRow("MP4 holding MPEG-4 Part 2")
            << "codec/loop.mp4" << QByteArray("mpeg4") << QByteArray() << "mpeg4";
        QTest::newRow("AVI holding Motion JPEG") << "codec/loop.avi" << QByteArray("mjpeg") << QByteArray() << "mjpeg";
        QTest::newRow("probe names no codec")
            << "codec/unnamed.mp4" << QByteArray()
            << QByteArray("[streams.stream.0]\ncodec_type=video\nwidth=320\nheight=240\navg_frame_rate=25/1\n")
            << "unknown";
    }
    void clipOfAnotherCodecIsRefused()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, encoder);
        QFETCH(QByteArray, probed);
        QFETCH(QString, codec);
        // A good clip is read first so that the extractor holds values; otherwise the check for
        // empty fields at the end would prove nothing.
        const QString good = m_env->dataPath(QStringLiteral("codec/good.mp4"));
        QVERIFY(ExportFixtures::makeClip(m_env->hostPath(good), "mp4", ExportFixtures::bellaRecord()));
        const QString path = m_env->dataPath(file);
        // The container is taken from the file name's last three characters, so "codec/loop.avi"
        // is written as "avi".
        QVERIFY(ExportFixtures::makeClip(m_env->hostPath(path), file.right(3).toLatin1(), ExportFixtures::bellaRecord(),
            encoder.isEmpty() ? QByteArray("mpeg2video") : encoder));
        FileMetadataExtractor extractor;
        QVERIFY(extractor.extract(good));
        // Installed only after the good clip has been read, since with this stub in place that one
        // would be refused as well.
        if (!probed.isEmpty())
            QVERIFY(sim::StubTool::install(m_env->root().path(), QString::fromLatin1(kProbe), probed));
        StdoutCapture capture;
        QVERIFY(!extractor.extract(path));
        const QStringList lines = sourceLogLines(capture.text(), QStringLiteral("FileMetadataExtractor"), false);
        QVERIFY2(
            lines.contains(QStringLiteral("ERROR: Not converted: the video of %1 is %2, not MPEG-2").arg(path, codec)),
            qPrintable(lines.join(QLatin1Char('\n'))));
        // Covers the UIDs too, so a refused clip cannot be exported under the identity of the one
        // before.
        for (const QString &value : allValues(extractor))
            QVERIFY(value.isEmpty());
    }

    // A file without a record ends the extraction and leaves nothing of the
    // file before.
    void fileWithoutRecordFailsEmpty_data()
    {
        QTest::addColumn<QString>("file");
        // Whether the general failure line is expected: a JPEG without a record logs it, while an
        // unsupported file type fails without it.
        QTest::addColumn<bool>("logged");
        QTest::newRow("JPEG without record") << "norecord/bare.jpg" << true;
        QTest::newRow("unsupported") << "norecord/scan.png" << false;
    }
    void fileWithoutRecordFailsEmpty()
    {
        QFETCH(QString, file);
        QFETCH(bool, logged);
        const QString good = jpeg(QStringLiteral("norecord/good.jpg"), ExportFixtures::bellaRecord());
        const QString path = m_env->dataPath(file);
        // Both rows get the same kind of file, a JPEG without a record; the second merely carries
        // a .png name, so the name alone accounts for the difference in logging.
        QVERIFY(ExportFixtures::makeJpeg(m_env->hostPath(path), QByteArray()));
        FileMetadataExtractor extractor;
        // Fills the extractor first, so that the empty fields checked below show a reset and not
        // just a fresh object.
        QVERIFY(extractor.extract(good));
        StdoutCapture capture;
        QVERIFY(!extractor.extract(path));
        const QStringList lines = sourceLogLines(capture.text(), QStringLiteral("FileMetadataExtractor"), false);
        QCOMPARE(lines.contains(QStringLiteral("ERROR: Failed to extract metadata")), logged);
        for (const QString &value : allValues(extractor))
            QVERIFY(value.isEmpty());
    }

    void unicodeNameSurvives()
    {
        // The two bytes C3 AB are "ë" in UTF-8. Read as Latin-1 they would become two characters,
        // and the comparison below would fail. The name belongs in the second, given-name part of
        // DICOM's caret form, with the family name before it left empty.
        const QString path = jpeg(QStringLiteral("name/scan.jpg"), recordWith("PATIENT_NAME", "Zo\xc3\xab"));
        FileMetadataExtractor extractor;
        QVERIFY(extractor.extract(path));
        QCOMPARE(extractor.getPatientName(), QStringLiteral("^Zoë^^^"));
    }
};

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestDicomMetadata)
#include "tst_dicommetadata.moc"
