// The patient-data rewrite on real stored files: only the eleven patient
// keys change, every other key and every other part of the file stays, each
// file goes its extension's road, and a file that cannot be rewritten is
// left byte for byte as it was.

#include "MediaMetadata.h"
#include "MetadataFixtures.h"

#include "FileFaults.h"
#include "FileReplace.h"
#include "Ilc_MetaData.h"
#include "PreviewReaders.h"
#include "SavedMedia.h"
#include "StdoutCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace MetadataFixtures;

namespace {

const QByteArray kOldText = "SCAN_MODE=B`DEPTH=12.0`PATIENT_NAME=Old`PATIENT_DIRECTORY=Old_7`PATIENT_KEY=3`GAIN=50`";
// What must survive of kOldText: every key but the patient's, in order.
const QList<QByteArray> kKeptEntries = {"SCAN_MODE=B", "DEPTH=12.0", "PATIENT_DIRECTORY=Old_7", "GAIN=50"};

// Damages a clip's bytes; stco is where its chunk offset table's atom begins.
using Damage = std::function<void(QByteArray &clip, qsizetype stco)>;

} // namespace

Q_DECLARE_METATYPE(Damage)

class MediaMetadataTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_mp4; // a plain clip, copied by each test that needs one
    PatientQuery::Result m_patient = patient(QStringLiteral("Zoë"));

    QString path(const QString &name) const { return m_dir.filePath(name); }
    void checkRewrittenRecord(const QByteArray &text, const QList<QByteArray> &kept)
    {
        const QList<QByteArray> list = entries(text);
        const QList<QByteArray> keys = patientEntries(m_patient);
        QCOMPARE(list.mid(list.size() - 11), keys);
        QCOMPARE(list.mid(0, list.size() - 11), kept);
    }
    QString mp4Copy(const QString &name)
    {
        const QString target = path(name);
        QFile::remove(target);
        if (m_mp4.isEmpty() || !QFile::copy(m_mp4, target))
            return QString();
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        return target;
    }
    // A file named name of kind ("jpeg", "avi" or "mp4") whose stored record
    // is text: in a comment segment, a JUNK chunk, or beside the clip's cover
    // art. file is its path, empty when ffmpeg cannot make a clip here; false
    // when it could not be written.
    bool withRecord(const QString &name, const QString &kind, const QByteArray &text, QString &file)
    {
        file = path(name);
        if (kind == QLatin1String("jpeg"))
            return writeFile(file, jpeg({{0xFE, block(text)}}));
        if (kind == QLatin1String("avi"))
            return writeFile(file, avi(chunk("JUNK", block(text))));
        file = mp4Copy(name);
        return !file.isEmpty() && setCoverArt(file, {previewJpeg(), block(text)});
    }
    // One row a stored format and case, "stem.jpg case" and so on, with the
    // file's name and the case's value.
    template <class T>
    static void rowsForEveryFormat(const char *stem, std::initializer_list<std::pair<const char *, T>> cases)
    {
        for (const char *suffix : {".jpg", ".avi", ".mp4"}) {
            const QString name = QLatin1String(stem) + QLatin1String(suffix);
            for (const auto &[label, value] : cases)
                QTest::newRow(qPrintable(name + QLatin1Char(' ') + QLatin1String(label))) << name << value;
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString clip = path(QStringLiteral("plain.mp4"));
        if (makeMp4(clip))
            m_mp4 = clip;
    }

    // ---- JPEG ----

    void jpegKeepsPixelsAndSegmentsAndEndsWithOneNewRecord()
    {
        const QString file = path(QStringLiteral("scan.jpg"));
        const QByteArray exif = QByteArray("Exif\0\0", 6) + QByteArray(40, 'x');
        QVERIFY(writeFile(file,
            jpeg({{0xE1, exif}, {0xFE, block(kOldText)}, {0xFE, "clinic note"},
                {0xFE, block("PATIENT_NAME=Second`")}, {0xEB, "APP11 data"}})));
        QImage before;
        QVERIFY(Preview::loadJpegFile(file, before));

        QVERIFY(MediaMetadata::updateImageMetadata(file, m_patient));

        const QByteArray after = readFile(file);
        QImage decoded;
        QVERIFY(Preview::loadJpegFile(file, decoded));
        QCOMPARE(decoded, before); // lossless: not one pixel changed
        const QList<QByteArray> blocks = jpegBlocks(after);
        QCOMPARE(blocks.size(), 1);
        checkRewrittenRecord(recordText(blocks.first()), kKeptEntries);
        // Foreign segments in their order, one JFIF header, the record last.
        QList<int> markers;
        for (const Segment &s : jpegSegments(after))
            if (s.marker >= 0xE0 && s.marker <= 0xFE && s.marker != 0xDB)
                markers << s.marker;
        QCOMPARE(markers, (QList<int>{0xE0, 0xE1, 0xFE, 0xEB, 0xFE}));
        QCOMPARE(jpegSegments(after).at(1).data, exif);
        QVERIFY(!QFile::exists(FileReplace::temporaryPath(file)));

        // A second move neither grows the header nor changes the picture.
        QVERIFY(MediaMetadata::updateImageMetadata(file, m_patient));
        QCOMPARE(readFile(file), after);
    }

    void jpegWithoutRecordGetsOnlyThePatientKeys()
    {
        const QString file = path(QStringLiteral("bare.jpg"));
        QVERIFY(writeFile(file, jpeg({})));
        QVERIFY(MediaMetadata::updateImageMetadata(file, m_patient));
        const QList<QByteArray> blocks = jpegBlocks(readFile(file));
        QCOMPARE(blocks.size(), 1);
        checkRewrittenRecord(recordText(blocks.first()), {});
    }

    // The record's comment is the one segment that changes: the scans, the
    // tables and the restart interval of a progressive picture stay byte for
    // byte. A baseline file as the unit saves it comes out as it always did.
    void jpegChangesOnlyTheRecordsSegment_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("frame"); // the frame header's marker
        QTest::newRow("progressive, restart interval") << progressiveJpeg({{0xFE, block(kOldText)}}) << 0xC2;
        QTest::newRow("baseline, as the unit saves it")
            << sim::SavedMedia::encodeJpeg(picture(), block(kOldText)) << 0xC0;
    }
    void jpegChangesOnlyTheRecordsSegment()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, frame);
        QList<int> markers;
        for (const Segment &s : jpegSegments(stored))
            markers << s.marker;
        QVERIFY(markers.contains(frame));
        QCOMPARE(markers.contains(0xDD), frame == 0xC2); // the restart interval
        const QString file = path(QStringLiteral("whole.jpg"));
        QVERIFY(writeFile(file, stored));

        QVERIFY(MediaMetadata::updateImageMetadata(file, m_patient));

        const QByteArray after = readFile(file);
        const QList<QByteArray> blocks = jpegBlocks(after);
        QCOMPARE(blocks.size(), 1);
        checkRewrittenRecord(recordText(blocks.first()), kKeptEntries);
        auto comment = [](const QByteArray &data) {
            const int length = int(data.size()) + 2;
            return QByteArray("\xff\xfe", 2) + char(length >> 8) + char(length & 0xFF) + data;
        };
        const qsizetype at = stored.indexOf(comment(block(kOldText)));
        QVERIFY(at > 0);
        QByteArray expected = stored;
        expected.replace(at, comment(block(kOldText)).size(), comment(blocks.first()));
        QCOMPARE(after, expected);
    }

    // A header that is no plain sequence of segments up to the first scan is
    // damaged: the file is refused and stays byte for byte as it was, rather
    // than be rewritten into something its readers take apart differently.
    void damagedJpegHeaderIsRefusedUntouched_data()
    {
        QTest::addColumn<QByteArray>("stored");
        const QByteArray good = jpeg({{0xFE, block(kOldText)}});
        const qsizetype afterJfif = 4 + ((uchar(good.at(4)) << 8) | uchar(good.at(5)));
        QTest::newRow("stray bytes between segments") << good.left(afterJfif) + "xyz" + good.mid(afterJfif);
        QTest::newRow("fill bytes before a marker")
            << good.left(afterJfif) + QByteArray(3, char(0xFF)) + good.mid(afterJfif);
        QByteArray longComment = good;
        longComment[afterJfif + 2] = char(0xFF); // the record's length runs past the file's end
        longComment[afterJfif + 3] = char(0xFF);
        QTest::newRow("segment longer than the file") << longComment.left(6000);
        QTest::newRow("no start of image") << good.mid(2);
        QTest::newRow("empty file") << QByteArray();
    }
    void damagedJpegHeaderIsRefusedUntouched()
    {
        QFETCH(QByteArray, stored);
        const QString file = path(QStringLiteral("damaged.jpg"));
        QVERIFY(writeFile(file, stored));
        StdoutCapture capture;
        QVERIFY(!MediaMetadata(QStringList{file}).updateMetadata(m_patient));
        QCOMPARE(readFile(file), stored);
        QVERIFY(!QFile::exists(FileReplace::temporaryPath(file)));
        QVERIFY(sourceLogLines(capture.text(), QStringLiteral("MediaMetadata"), false)
                    .contains(QStringLiteral("WARN: Failed to update metadata for ") + file));
    }

    // ---- AVI ----

    void aviKeepsForeignChunksInOrderAndPutsTheRecordLast()
    {
        const QString file = path(QStringLiteral("clip.avi"));
        const QByteArray preview = chunk("JUNK", "Vscreen1" + previewJpeg());
        const QByteArray second = chunk("JUNK", "Vscreen1second");
        const QByteArray original = avi(preview + chunk("junk", block(kOldText) + QByteArray(2, '\0')) + second);
        QVERIFY(writeFile(file, original));

        QVERIFY(MediaMetadata::updateAviMetadata(file, m_patient));

        const QByteArray after = readFile(file);
        const qsizetype riffEnd = 8 + 64;
        QCOMPARE(after.left(riffEnd), original.left(riffEnd));
        bool whole = false;
        const QList<Chunk> chunks = aviChunks(after, &whole);
        QVERIFY(whole);
        QCOMPARE(chunks.size(), 3);
        QCOMPARE(chunks.at(0).data, "Vscreen1" + previewJpeg());
        QCOMPARE(chunks.at(1).data, QByteArray("Vscreen1second"));
        QCOMPARE(chunks.at(2).id, QByteArray("JUNK"));
        checkRewrittenRecord(recordText(chunks.at(2).data), kKeptEntries);
        QCOMPARE(chunks.at(2).data.size() % 4, 0);

        Ilc_MetaData record(Ilc_MetaData::DefaultCapacity);
        QVERIFY(MediaMetadata::loadAviMetadata(file, record));
        QCOMPARE(QByteArray(record.text()), recordText(chunks.at(2).data));
    }

    void aviChunkSizeIsTheBlockRoundedUpToFourBytes_data()
    {
        QTest::addColumn<int>("textLength");
        QTest::addColumn<int>("chunkSize");
        QTest::newRow("100 characters") << 100 << 112;
        QTest::newRow("103 characters, no padding") << 103 << 112;
        QTest::newRow("104 characters") << 104 << 116;
    }

    void aviChunkSizeIsTheBlockRoundedUpToFourBytes()
    {
        QFETCH(int, textLength);
        QFETCH(int, chunkSize);
        const QString file = path(QStringLiteral("append.avi"));
        QVERIFY(writeFile(file, avi(QByteArray())));
        Ilc_MetaData record(Ilc_MetaData::DefaultCapacity);
        const QByteArray text = "K=" + QByteArray(textLength - 3, 'v') + '`';
        QVERIFY(record.load(reinterpret_cast<const unsigned char *>((text + '\0').constData()), textLength + 1)
            == CPF_OK);

        QVERIFY(MediaMetadata::appendAviMetadata(file, record));

        const QList<Chunk> chunks = aviChunks(readFile(file));
        QCOMPARE(chunks.size(), 1);
        QCOMPARE(int(chunks.first().data.size()), chunkSize);
        QCOMPARE(chunks.first().data.left(8 + textLength + 1), "Metadat1" + text + '\0');
        QCOMPARE(chunks.first().data.mid(8 + textLength + 1), QByteArray(chunkSize - 9 - textLength, '\0'));
    }

    void aviWithoutWholeRiffChunkIsRefusedUntouched_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("RIFF size beyond the end") << QByteArray("RIFF") + le32(5000) + QByteArray(100, 'm');
        QTest::newRow("negative RIFF size") << QByteArray("RIFF") + le32(-8) + QByteArray(100, 'm');
        QTest::newRow("no RIFF file") << QByteArray("RIFX") + le32(4) + "AVI " + chunk("JUNK", block("A=1`"));
        QTest::newRow("shorter than a header") << QByteArray("RIFF");
    }

    void aviWithoutWholeRiffChunkIsRefusedUntouched()
    {
        QFETCH(QByteArray, bytes);
        const QString file = path(QStringLiteral("damaged.avi"));
        QVERIFY(writeFile(file, bytes));
        QVERIFY(!MediaMetadata::updateAviMetadata(file, m_patient));
        QCOMPARE(readFile(file), bytes);
        QVERIFY(!QFile::exists(FileReplace::temporaryPath(file)));
    }

    // ---- MP4 ----

    void mp4EndsWithPictureThenRecord_data()
    {
        QTest::addColumn<QList<QByteArray>>("items");
        QTest::addColumn<QByteArray>("item0"); // empty: the placeholder
        QTest::addColumn<QList<QByteArray>>("kept");
        const QByteArray picture = previewJpeg();
        const QByteArray old = block(kOldText);
        QTest::newRow("no cover art") << QList<QByteArray>{} << QByteArray() << QList<QByteArray>{};
        QTest::newRow("only a record") << QList<QByteArray>{old} << QByteArray() << kKeptEntries;
        QTest::newRow("only a picture") << QList<QByteArray>{picture} << picture << QList<QByteArray>{};
        QTest::newRow("as saved") << QList<QByteArray>{picture, old} << picture << kKeptEntries;
        QTest::newRow("four items") << QList<QByteArray>{picture, old, "third", block("X=1`")} << picture
                                    << kKeptEntries;
        // Readers take the first record: one left at item 0 would name the old
        // patient for ever.
        QTest::newRow("record at item 0 of two") << QList<QByteArray>{old, picture} << QByteArray() << kKeptEntries;
    }

    void mp4EndsWithPictureThenRecord()
    {
        QFETCH(QList<QByteArray>, items);
        QFETCH(QByteArray, item0);
        QFETCH(QList<QByteArray>, kept);
        const QString file = mp4Copy(QStringLiteral("tagged.mp4"));
        if (file.isEmpty())
            QSKIP("ffmpeg cannot make a clip here");
        QVERIFY(setCoverArt(file, items));
        const QByteArray movie = mp4MovieData(readFile(file));
        QVERIFY(!movie.isEmpty());

        QVERIFY(MediaMetadata::updateMp4Metadata(file, m_patient));

        bool valid = false;
        const QList<QByteArray> after = coverArt(file, &valid);
        QVERIFY(valid);
        QCOMPARE(after.size(), 2);
        if (item0.isEmpty()) {
            QImage placeholder;
            QVERIFY(Preview::decodeJpegImage(
                reinterpret_cast<const uchar *>(after.at(0).constData()), size_t(after.at(0).size()), placeholder));
            QCOMPARE(placeholder.size(), QSize(1, 1));
        } else {
            QCOMPARE(after.at(0), item0);
        }
        checkRewrittenRecord(recordText(after.at(1)), kept);
        QCOMPARE(mp4MovieData(readFile(file)), movie);
        QCOMPARE(recordText(sim::SavedMedia::readMetadataBlock(file)), recordText(after.at(1)));
    }

    // Damaged clips found by the fuzz target: TagLib stores tags it cannot
    // read again (the movie atom runs past the end of the file, which is now
    // found before TagLib writes); an offset table where TagLib inserts the
    // tags would have it rewrite offsets for ever. Each clip is refused and
    // left as it was.
    void damagedMp4IsLeft_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("line");
        QTest::newRow("tags not read back") << "tags-not-read-back.mp4"
                                            << "ERROR: Damaged MP4 atom structure in ";
        QTest::newRow("offset table at the tags' place") << "offset-table-at-tag-insertion.mp4"
                                                         << "ERROR: Damaged MP4 chunk offset table in ";
        // A movie atom whose size word is 0 runs to the end of the file;
        // TagLib would add the new tags' size to the 0 and cut the movie
        // atom short of its tracks.
        QTest::newRow("movie atom to the end of the file") << "movie-atom-to-the-end.mp4"
                                                           << "ERROR: Damaged MP4 atom structure in ";
    }

    void damagedMp4IsLeft()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, line);
        const QString file = path(QStringLiteral("damaged.mp4"));
        QFile::remove(file);
        QVERIFY(QFile::copy(QStringLiteral(VELTRIN_TEST_DATA "/fuzz-metadata-rewrite/") + fixture, file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        const QByteArray before = readFile(file);
        bool updated = true;
        QByteArray log;
        {
            StdoutCapture capture;
            updated = MediaMetadata::updateMp4Metadata(file, m_patient);
            log = capture.text();
        }
        QVERIFY(!updated);
        QVERIFY2(sourceLogLines(log, QStringLiteral("MediaMetadata"), false).contains(line + file), log.constData());
        QCOMPARE(readFile(file), before);
        QVERIFY(!QFile::exists(FileReplace::temporaryPath(file)));
    }

    // Clips as the stand-in's writer saves them: the product's preview
    // readers still find the same picture, and the movie data is untouched.
    void savedClipsKeepTheirPreviewAndMovie_data()
    {
        QTest::addColumn<QByteArray>("container");
        QTest::newRow("avi") << QByteArray("avi");
        QTest::newRow("mp4") << QByteArray("mp4");
    }

    void savedClipsKeepTheirPreviewAndMovie()
    {
        QFETCH(QByteArray, container);
        const QString file = path(QStringLiteral("saved.") + QString::fromLatin1(container));
        QFile::remove(file);
        QString error;
        if (!sim::SavedMedia::encodeClip(picture(), file, container, &error))
            QSKIP(qPrintable(error));
        const bool avi = container == "avi";
        QVERIFY(avi ? sim::SavedMedia::appendAviChunks(file, previewJpeg(), block(kOldText))
                    : sim::SavedMedia::tagMp4(file, previewJpeg(), block(kOldText)));
        const QByteArray before = readFile(file);
        QImage previewBefore;
        QVERIFY(avi ? Preview::extractAviPreview(file, previewBefore) : Preview::extractMp4Preview(file, previewBefore));

        QVERIFY(MediaMetadata(QStringList{file}).updateMetadata(m_patient));

        const QByteArray after = readFile(file);
        QImage previewAfter;
        QVERIFY(avi ? Preview::extractAviPreview(file, previewAfter) : Preview::extractMp4Preview(file, previewAfter));
        QCOMPARE(previewAfter, previewBefore);
        if (avi) {
            const qint64 riffEnd = 8 + qint64(qFromLittleEndian<qint32>(before.constData() + 4));
            QCOMPARE(after.left(riffEnd), before.left(riffEnd));
        } else {
            QCOMPARE(mp4MovieData(after), mp4MovieData(before));
        }
        checkRewrittenRecord(recordText(sim::SavedMedia::readMetadataBlock(file)), kKeptEntries);
    }

    // Damage TagLib would trust when it moves the movie data behind new tags:
    // an offset table that declares more entries than it holds or runs past
    // its parent atom or the file (it would write that many offsets over the
    // clip, for seconds to hours, growing it by megabytes), tags that run past
    // their parent (the new ones would replace what follows), a fragment
    // header too short for the offset written into it. The rewrite refuses each before TagLib writes a byte.
    void mp4WithDamagedTablesIsLeft_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<QString>("line");
        const QString table = QStringLiteral("ERROR: Damaged MP4 chunk offset table in ");
        const QString atom = QStringLiteral("ERROR: Damaged MP4 atom structure in ");
        // The clip's one offset table is the last atom of its sample table,
        // whose parents all end with it; the tags follow.
        QTest::newRow("more entries than it holds") << Damage([](QByteArray &clip, qsizetype stco) {
            qToBigEndian<quint32>(0x00100000, clip.data() + stco + 12);
        }) << table;
        QTest::newRow("past its parent and the file") << Damage([](QByteArray &clip, qsizetype stco) {
            qToBigEndian<quint32>(0x7ffffff0, clip.data() + stco);
            qToBigEndian<quint32>(0x01000000, clip.data() + stco + 12);
        }) << table;
        QTest::newRow("past its parent, inside the file") << Damage([](QByteArray &clip, qsizetype stco) {
            qToBigEndian<quint32>(20 + 400, clip.data() + stco);
            qToBigEndian<quint32>(101, clip.data() + stco + 12);
        }) << table;
        QTest::newRow("64-bit table past its parent and the file") << Damage([](QByteArray &clip, qsizetype stco) {
            clip.replace(stco + 4, 4, "co64");
            qToBigEndian<quint32>(0x7ffffff0, clip.data() + stco);
            qToBigEndian<quint32>(0x00200000, clip.data() + stco + 12);
        }) << table;
        QTest::newRow("tags past their parent, into the movie data") << Damage([](QByteArray &clip, qsizetype) {
            // The movie atom first, as a clip made for streaming has it; its
            // last atom holds the tags and the padding after them.
            const QByteArray head = clip.left(36), movie = clip.mid(36, 153), moov = clip.mid(189);
            clip = head + moov + movie;
            const qsizetype ilst = clip.indexOf("ilst") - 4;
            qToBigEndian<quint32>(quint32(36 + moov.size() - ilst + 100), clip.data() + ilst);
        }) << atom;
        QTest::newRow("fragment header too short for its offset") << Damage([](QByteArray &clip, qsizetype) {
            // version 0, flags "base data offset present", track 1, and only
            // half of the offset
            const QByteArray tfhd = QByteArray::fromHex("00000014746668640000000100000001") + "half";
            const QByteArray traf = QByteArray::fromHex("0000001c74726166") + tfhd;
            clip += QByteArray::fromHex("000000246d6f6f66") + traf;
        }) << atom;
    }

    void mp4WithDamagedTablesIsLeft()
    {
        QFETCH(Damage, damage);
        QFETCH(QString, line);
        const QString file = path(QStringLiteral("damaged-table.mp4"));
        QByteArray bytes = readFile(QStringLiteral(VELTRIN_TEST_DATA "/fuzz-metadata-rewrite/clip.mp4"));
        const qsizetype stco = bytes.indexOf("stco") - 4;
        QVERIFY(stco > 0);
        damage(bytes, stco);
        QVERIFY(writeFile(file, bytes));
        bool updated = true;
        QByteArray log;
        {
            StdoutCapture capture;
            updated = MediaMetadata::updateMp4Metadata(file, m_patient);
            log = capture.text();
        }
        QVERIFY(!updated);
        QVERIFY2(sourceLogLines(log, QStringLiteral("MediaMetadata"), false).contains(line + file), log.constData());
        const QByteArray after = readFile(file);
        QCOMPARE(after.size(), bytes.size());
        QCOMPARE(after, bytes);
        QVERIFY(!QFile::exists(FileReplace::temporaryPath(file)));
    }

    // The same clip undamaged is rewritten: the checks refuse no sound clip.
    void soundClipOfTheDamagedOnesIsRewritten()
    {
        const QString file = path(QStringLiteral("sound-table.mp4"));
        const QByteArray bytes = readFile(QStringLiteral(VELTRIN_TEST_DATA "/fuzz-metadata-rewrite/clip.mp4"));
        QVERIFY(writeFile(file, bytes));
        QVERIFY(MediaMetadata::updateMp4Metadata(file, m_patient));
        QCOMPARE(mp4MovieData(readFile(file)), mp4MovieData(bytes));
    }

    // ---- every format ----

    // A stored record that cannot be carried over, or patient data that no
    // longer fits beside the stored keys: the file keeps everything it had.
    void recordThatCannotBeCarriedLeavesTheFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("text");
        const QByteArray tooLarge = "NOTE=" + QByteArray(4200, 'n') + '`';
        const QByteArray full = "NOTE=" + QByteArray(4000, 'n') + '`';
        rowsForEveryFormat<QByteArray>(
            "a", {{"record beyond 4096 bytes", tooLarge}, {"no room for the patient", full}});
    }

    void recordThatCannotBeCarriedLeavesTheFile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, text);
        const QString kind = name.endsWith(QLatin1String(".jpg")) ? QStringLiteral("jpeg")
            : name.endsWith(QLatin1String(".avi"))                ? QStringLiteral("avi")
                                                                  : QStringLiteral("mp4");
        QString file;
        const bool written = withRecord(name, kind, text, file);
        if (file.isEmpty())
            QSKIP("ffmpeg cannot make a clip here");
        QVERIFY(written);
        const QByteArray before = readFile(file);
        StdoutCapture capture;
        QVERIFY(!MediaMetadata(QStringList{file}).updateMetadata(m_patient));
        QCOMPARE(readFile(file), before);
        QVERIFY(sourceLogLines(capture.text(), QStringLiteral("MediaMetadata"), false)
                    .contains(QStringLiteral("WARN: Failed to update metadata for ") + file));
    }

    // Each extension's road, whatever its case; other files are skipped and
    // count neither way.
    void dispatchByExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("handled");
        QTest::newRow("photo.JPEG") << "photo.JPEG" << "jpeg" << true;
        QTest::newRow("scan.jpg") << "scan.jpg" << "jpeg" << true;
        QTest::newRow("loop.AVI") << "loop.AVI" << "avi" << true;
        QTest::newRow("clip.mpg") << "clip.mpg" << "mp4" << true;
        QTest::newRow("clip.mpeg") << "clip.mpeg" << "mp4" << true;
        QTest::newRow("shot.png") << "shot.png" << "jpeg" << false;
        QTest::newRow("scan.jpg.bak") << "scan.jpg.bak" << "jpeg" << false;
    }

    void dispatchByExtension()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, handled);
        QString file;
        const bool written = withRecord(name, kind, kOldText, file);
        if (file.isEmpty())
            QSKIP("ffmpeg cannot make a clip here");
        QVERIFY(written);
        const QByteArray before = readFile(file);
        StdoutCapture capture;
        QVERIFY(MediaMetadata(QStringList{QString(), file}).updateMetadata(m_patient));
        const QStringList lines = sourceLogLines(capture.text(), QStringLiteral("MediaMetadata"), false);
        QVERIFY(lines.value(0).startsWith(QStringLiteral("DEBUG: [MediaMetadata input] PATIENT_KEY=17 PATIENT_NAME=Zoë "
                                                         "PATIENT_OWNER=O`Brien PATIENT_ID=ID-9")));
        QVERIFY(lines.value(0).endsWith(QStringLiteral(" PATIENT_NEUTERED=Y PATIENT_WEIGHT=23.5")));
        if (handled) {
            QCOMPARE(lines.mid(1), QStringList{QStringLiteral("INFO: Updated metadata for ") + file});
            checkRewrittenRecord(recordText(sim::SavedMedia::readMetadataBlock(file)), kKeptEntries);
        } else {
            QCOMPARE(lines.size(), 1);
            QCOMPARE(readFile(file), before);
        }
    }

    // One file that fails makes the result false; the others are rewritten
    // all the same.
    void failedFileDoesNotStopTheOthers()
    {
        const QString good = path(QStringLiteral("good.jpg"));
        const QString broken = path(QStringLiteral("broken.jpg"));
        const QString clip = path(QStringLiteral("good.avi"));
        QVERIFY(writeFile(good, jpeg({{0xFE, block(kOldText)}})));
        QVERIFY(writeFile(broken, jpeg({{0xFE, block(kOldText)}}).left(300))); // cut inside its scan
        QVERIFY(writeFile(clip, avi(chunk("JUNK", block(kOldText)))));
        const QByteArray brokenBefore = readFile(broken);
        StdoutCapture capture;
        QVERIFY(!MediaMetadata(QStringList{good, broken, clip}).updateMetadata(m_patient));
        const QStringList lines = sourceLogLines(capture.text(), QStringLiteral("MediaMetadata"), false);
        QVERIFY(lines.contains(QStringLiteral("INFO: Updated metadata for ") + good));
        QVERIFY(lines.contains(QStringLiteral("WARN: Failed to update metadata for ") + broken));
        QVERIFY(lines.contains(QStringLiteral("INFO: Updated metadata for ") + clip));
        QCOMPARE(readFile(broken), brokenBefore);
        checkRewrittenRecord(recordText(sim::SavedMedia::readMetadataBlock(good)), kKeptEntries);
        checkRewrittenRecord(recordText(sim::SavedMedia::readMetadataBlock(clip)), kKeptEntries);
        QVERIFY(!QFile::exists(FileReplace::temporaryPath(broken)));
    }

    void backtickInAValueBecomesAnApostrophe()
    {
        Ilc_MetaData record(Ilc_MetaData::DefaultCapacity);
        const QByteArray unterminated = "A=1`B=2";
        QVERIFY(record.load(reinterpret_cast<const unsigned char *>(unterminated.constData()),
                    unsigned(unterminated.size() + 1))
            == CPF_OK);
        MediaMetadata::applyPatientAttributes(record, patient(QStringLiteral("Rex`s")));
        const QList<QByteArray> list = entries(record.text());
        // The unterminated last entry is closed, not merged into the first key.
        QCOMPARE(list.mid(0, 2), (QList<QByteArray>{"A=1", "B=2"}));
        QCOMPARE(list.mid(2), patientEntries(patient(QStringLiteral("Rex's"))));
    }

    void leftoverCopyOfACrashIsReplaced()
    {
        const QString file = path(QStringLiteral("left.jpg"));
        QVERIFY(writeFile(file, jpeg({{0xFE, block(kOldText)}})));
        const QString leftover = FileReplace::temporaryPath(file);
        QVERIFY(writeFile(leftover, "half a copy"));
        QVERIFY(MediaMetadata::updateImageMetadata(file, m_patient));
        QVERIFY(!QFile::exists(leftover));
        checkRewrittenRecord(recordText(jpegBlocks(readFile(file)).value(0)), kKeptEntries);
    }

    // Failures of the system at each step of the replacement: the original
    // stays byte for byte and no copy is left behind. The folder's flush comes
    // after the rename: the file is then rewritten and whole, but the rewrite
    // may not survive a cut power, so it is reported as failed.
    void failingStepLeavesTheOriginal_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("rewritten");
        const struct {
            FileFaults::Step step;
            const char *label;
            bool rewritten;
        } steps[] = {
            {FileFaults::Step::Create, "create", false},
            {FileFaults::Step::Write, "write", false},
            {FileFaults::Step::FlushFile, "fsync", false},
            {FileFaults::Step::Rename, "rename", false},
            {FileFaults::Step::FlushFolder, "folder fsync", true},
        };
        for (const char *name : {"f.jpg", "f.avi", "f.mp4"})
            for (const auto &s : steps)
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(name), QLatin1String(s.label))))
                    << QString::fromLatin1(name) << int(s.step) << s.rewritten;
    }

    void failingStepLeavesTheOriginal()
    {
        QFETCH(QString, name);
        QFETCH(int, step);
        QFETCH(bool, rewritten);
        const QString file = prepare(name);
        if (file.isEmpty())
            QSKIP("ffmpeg cannot make a clip here");
        const QByteArray before = readFile(file);
        s_failing = step;
        const bool ok = MediaMetadata(QStringList{file}).updateMetadata(m_patient);
        s_failing = -1;
        QVERIFY(!ok);
        if (rewritten)
            checkRewrittenRecord(recordText(sim::SavedMedia::readMetadataBlock(file)), kKeptEntries);
        else
            QCOMPARE(readFile(file), before);
        QVERIFY(!QFile::exists(FileReplace::temporaryPath(file)));
    }

    // A store that takes no more bytes (the file-size limit stands in for a
    // full card): every format fails at its first write beyond the limit.
    void fullStoreLeavesTheOriginal_data()
    {
        QTest::addColumn<QString>("name");
        // copyFits: room for all but the last byte of the rewritten file, so
        // that the failing write is the rewrite's own, after the copy.
        QTest::addColumn<bool>("copyFits");
        rowsForEveryFormat<bool>("full", {{"half", false}, {"all but the last byte", true}});
    }

    void fullStoreLeavesTheOriginal()
    {
        QFETCH(QString, name);
        QFETCH(bool, copyFits);
        const QString file = prepare(name);
        if (file.isEmpty())
            QSKIP("ffmpeg cannot make a clip here");
        const QByteArray before = readFile(file);
        const QString trial = path(QStringLiteral("trial-") + name);
        QFile::remove(trial);
        QVERIFY(QFile::copy(file, trial));
        QFile::setPermissions(trial, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(MediaMetadata(QStringList{trial}).updateMetadata(m_patient));
        const qint64 rewritten = QFileInfo(trial).size();
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
        rlimit limited = saved;
        limited.rlim_cur = rlim_t(copyFits ? rewritten - 1 : before.size() / 2);
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &limited) == 0);
        const bool ok = MediaMetadata(QStringList{file}).updateMetadata(m_patient);
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &saved) == 0);
        QVERIFY(!ok);
        QCOMPARE(readFile(file), before);
        QVERIFY(!QFile::exists(FileReplace::temporaryPath(file)));
    }

private:
    static int s_failing;
    static int failStep(FileFaults::Step step, int, const char *) { return int(step) == s_failing ? EIO : 0; }

    // A stored file of the name's kind as the unit saves it.
    QString prepare(const QString &name)
    {
        FileFaults::setHook(failStep);
        const QString file = path(name);
        if (name.endsWith(QLatin1String(".jpg")))
            return writeFile(file, jpeg({{0xFE, block(kOldText)}})) ? file : QString();
        if (name.endsWith(QLatin1String(".avi")))
            return writeFile(file, avi(chunk("JUNK", "Vscreen1" + previewJpeg()) + chunk("JUNK", block(kOldText))))
                ? file
                : QString();
        const QString clip = mp4Copy(name);
        return !clip.isEmpty() && setCoverArt(clip, {previewJpeg(), block(kOldText)}) ? clip : QString();
    }
};

int MediaMetadataTest::s_failing = -1;

QTEST_GUILESS_MAIN(MediaMetadataTest)
#include "tst_mediametadata.moc"
