// The preview readers: pictures the control manager saves come back as
// RGB888 images of the JPEG's size; every damaged file gives no picture,
// leaves the caller's image as it was and ends no process.

#include "PreviewReaders.h"
#include "SavedMedia.h"
#include "StdoutCapture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4item.h>
#include <taglib/mp4tag.h>

namespace {

// The trailing zero is added by hand because the literal's own terminator does not count towards
// its size. The whole record is 40 bytes: 8 for the tag, 17 for the name entry, 14 for the ID
// entry and the zero.
const QByteArray kRecord = QByteArrayLiteral("Metadat1PATIENT_NAME=Rex`PATIENT_ID=42`") + '\0';

// Odd widths give padded RGB888 rows: a reader that ignores the stride shows
// a slanted picture.
QImage pictureOf(const QSize &size)
{
    return sim::SavedMedia::syntheticScan(size);
}

QByteArray jpegOf(const QSize &size)
{
    return sim::SavedMedia::encodeJpeg(pictureOf(size), kRecord);
}

// Chunk sizes are stored least significant byte first whatever the host's byte order. The
// parameter is signed so that rows can also write negative sizes.
QByteArray le32(qint32 value)
{
    char bytes[4];
    qToLittleEndian<qint32>(value, bytes);
    return QByteArray(bytes, 4);
}

// The size counts the data only, not the 8 bytes of identifier and size field. No pad byte follows
// odd data, so the next chunk starts right behind it: a 3-byte body makes an 11-byte chunk.
QByteArray chunk(const QByteArray &id, const QByteArray &data)
{
    return id + le32(qint32(data.size())) + data;
}

// Declares a size that need not match the data, for example 0x7ffffff0 in front of four bytes. The
// negative and oversized chunk rows are built with it.
QByteArray chunkWithSize(const QByteArray &id, qint32 size, const QByteArray &data)
{
    return id + le32(size) + data;
}

// An AVI file as the unit leaves it: the RIFF chunk (its movie data stood in
// for by filler) and the chunk area behind it.
QByteArray aviWith(const QByteArray &area, int riffBody = 100)
{
    // The 8 header bytes and the default body of 100 put the chunk area at offset 108. The body is
    // filler without even the AVI form type, so rows that expect a picture also require the reader
    // to skip it by size alone.
    return QByteArray("RIFF") + le32(riffBody) + QByteArray(riffBody, 'm') + area;
}

// The tag sits inside the chunk's data, so the declared size is 8 plus the length of the JPEG. The
// identifier and tag are parameters because the tests change the case of each.
QByteArray previewChunk(const QByteArray &jpeg, const QByteArray &id = "JUNK", const QByteArray &tag = "Vscreen1")
{
    return chunk(id, tag + jpeg);
}

QByteArray metadataChunk()
{
    QByteArray block = kRecord;
    // Pads with zeros to a multiple of four. The outer remainder turns a pad of 4 into 0: the
    // 40-byte record gives 4 - 0 = 4, then 4 % 4 = 0, so nothing is added, while 41 bytes would
    // get 3.
    block.append((4 - block.size() % 4) % 4, '\0');
    return chunk("JUNK", block);
}

// A picture the readers never write: what a failed read must leave behind.
QImage marker()
{
    // Both the 3 x 3 size and the ARGB32 format differ from what a successful read gives, so
    // checking either one shows whether the image was touched.
    QImage image(3, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}

// Mean difference of the colour channels; JPEG is lossy, a wrong row stride
// or channel order is far off.
double meanDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB888), y = b.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    // Goes through scanlines and visits width times 3 bytes in each, which leaves out the padding.
    // At a width of 61 that is 183 bytes of a 184-byte row.
    for (int row = 0; row < x.height(); ++row)
        for (int i = 0; i < x.width() * 3; ++i)
            sum += qAbs(int(x.constScanLine(row)[i]) - int(y.constScanLine(row)[i]));
    return sum / (double(x.width()) * x.height() * 3);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened and an empty file both come back as an empty array.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the cover-art item of an existing MP4 file and saves it in place. The order of the list
// is kept, which matters because the tests expect the preview to come from item 0 alone.
bool setCoverArt(const QString &path, const QList<QByteArray> &items)
{
    TagLib::MP4::File file(QFile::encodeName(path).constData());
    if (!file.isValid() || !file.tag())
        return false;
    TagLib::MP4::CoverArtList list;
    // The items may be text or single bytes as well as JPEGs, so each is stored with an unknown
    // image format.
    for (const QByteArray &item : items)
        list.append(TagLib::MP4::CoverArt(
            TagLib::MP4::CoverArt::Unknown, TagLib::ByteVector(item.constData(), unsigned(item.size()))));
    file.tag()->setItem("covr", TagLib::MP4::Item(list));
    return file.save();
}

} // namespace

// Data functions build the damaged and intact files, and the test bodies hand each reader an image
// preset to marker(). A refused read must then return false and leave that marker. The fixtures
// made in initTestCase are shared by all tests and are not changed afterwards: tests that need
// tags work on copies of the plain clip.
class PreviewReadersTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QByteArray m_jpeg; // 61 x 47
    QString m_plainMp4; // an MP4 clip without tags, as ffmpeg writes it
    // Shared by fileWith and mp4With and raised before each use, so no two generated files get the
    // same name.
    int m_files = 0;

    QString fileWith(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("file%1").arg(++m_files));
        // Ends the whole run instead of failing one row: the helper is also called while rows are
        // being built, and without its file a row that expects no picture would pass for the wrong
        // reason.
        if (!writeFile(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // A copy of the plain clip with the given cover-art items.
    QString mp4With(const QList<QByteArray> &items)
    {
        const QString path = m_dir.filePath(QStringLiteral("clip%1.mp4").arg(++m_files));
        // An empty list leaves the copy untagged, which is how the row without artwork gets its
        // file.
        if (!QFile::copy(m_plainMp4, path) || (!items.isEmpty() && !setCoverArt(path, items)))
            qFatal("cannot make %s", qPrintable(path));
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Must be set before any data function runs, since those cut, patch and wrap these bytes.
        // Qt Test calls initTestCase ahead of them.
        m_jpeg = jpegOf(QSize(61, 47));
        QVERIFY(m_jpeg.startsWith("\xff\xd8"));
        m_plainMp4 = m_dir.filePath(QStringLiteral("plain.mp4"));
        QString error;
        // A skip here skips every test of the class, including those that need no clip.
        if (!sim::SavedMedia::encodeClip(pictureOf(QSize(64, 48)), m_plainMp4, "mp4", &error))
            QSKIP(qPrintable(error));
    }

    void decodedPictureIsTheSavedOne()
    {
        QImage out = marker();
        QVERIFY(Preview::decodeJpegImage(reinterpret_cast<const uchar *>(m_jpeg.constData()), m_jpeg.size(), out));
        QCOMPARE(out.format(), QImage::Format_RGB888);
        QCOMPARE(out.size(), QSize(61, 47));
        // Comparing the size first is what makes this call valid. The limit of 4 out of 255 leaves
        // room for JPEG loss.
        QVERIFY2(meanDifference(out, pictureOf(QSize(61, 47))) < 4.0, "the picture differs from the one saved");
    }

    void decodeJpegImage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size"); // invalid: no picture
        QTest::newRow("saved image") << m_jpeg << QSize(61, 47);
        QTest::newRow("wide image") << jpegOf(QSize(801, 3)) << QSize(801, 3);
        QTest::newRow("empty") << QByteArray() << QSize();
        QTest::newRow("not a JPEG") << QByteArray("RIFF....AVI LIST") << QSize();
        QTest::newRow("start marker only") << QByteArray("\xff\xd8", 2) << QSize();
        // Cuts just before the start-of-scan marker, so the dimensions are readable but no picture
        // data follows.
        QTest::newRow("header only") << m_jpeg.left(m_jpeg.indexOf("\xff\xda")) << QSize();
        QTest::newRow("cut in the scan") << m_jpeg.left(m_jpeg.size() * 2 / 3) << QSize();
        // The appended end marker makes the stream look finished, so running out of bytes is not
        // the only sign of damage. Missing picture data must still count as a failure.
        QByteArray early = m_jpeg.left(m_jpeg.size() * 2 / 3) + "\xff\xd9";
        QTest::newRow("scan ended early") << early << QSize();
        // 65000 x 65000 declared in the frame header: refused before any
        // picture is allocated.
        QByteArray huge = m_jpeg;
        // Finds the baseline frame header. From the marker, 2 bytes of marker, 2 of length and 1
        // of precision put the height at offset 5 and the width at offset 7, both with the high
        // byte first.
        const qsizetype frame = huge.indexOf("\xff\xc0");
        // 0xfd and 0xe8 make 253 * 256 + 232 = 65000. As RGB888 such a picture would need about
        // 12.7 GB.
        huge[frame + 5] = char(0xfd), huge[frame + 6] = char(0xe8), huge[frame + 7] = char(0xfd),
                     huge[frame + 8] = char(0xe8);
        QTest::newRow("huge dimensions") << huge << QSize();
        QByteArray zeroWidth = m_jpeg;
        zeroWidth[frame + 7] = 0, zeroWidth[frame + 8] = 0;
        QTest::newRow("zero width") << zeroWidth << QSize();
    }

    void decodeJpegImage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QImage out = marker();
        const bool decoded =
            Preview::decodeJpegImage(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size(), out);
        // The expected size doubles as the expected result: a default QSize is -1 x -1 and
        // therefore invalid, which stands for no picture.
        QCOMPARE(decoded, size.isValid());
        if (decoded) {
            QCOMPARE(out.size(), size);
            QCOMPARE(out.format(), QImage::Format_RGB888);
        } else {
            QCOMPARE(out, marker());
        }
    }

    void loadJpegFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("decoded");
        QTest::newRow("saved image") << fileWith(m_jpeg) << true;
        QTest::newRow("empty file") << fileWith(QByteArray()) << false;
        QTest::newRow("missing file") << m_dir.filePath(QStringLiteral("missing.jpg")) << false;
        // The path exists but cannot be read as a file, unlike the missing one.
        QTest::newRow("a folder") << m_dir.path() << false;
        QTest::newRow("not a JPEG") << fileWith("BM not a jpeg at all") << false;
        QTest::newRow("truncated in the scan") << fileWith(m_jpeg.left(m_jpeg.size() * 2 / 3)) << false;
    }

    void loadJpegFile()
    {
        QFETCH(QString, path);
        QFETCH(bool, decoded);
        QImage out = marker();
        QCOMPARE(Preview::loadJpegFile(path, out), decoded);
        QCOMPARE(out.size(), decoded ? QSize(61, 47) : QSize(3, 3));
        QCOMPARE(out.format(), decoded ? QImage::Format_RGB888 : QImage::Format_ARGB32);
    }

    void extractAviPreview_data()
    {
        QTest::addColumn<QByteArray>("avi");
        QTest::addColumn<QSize>("size"); // invalid: no picture
        const QByteArray preview = previewChunk(m_jpeg);
        const QSize saved(61, 47);
        QTest::newRow("preview alone") << aviWith(preview) << saved;
        QTest::newRow("preview, then metadata") << aviWith(preview + metadataChunk()) << saved;
        QTest::newRow("metadata, then preview") << aviWith(metadataChunk() + preview) << saved;
        // The 3-byte LIST body has no pad byte behind it, so the reader must step by the exact
        // size. Rounding up to an even size would miss the preview's header by one byte.
        QTest::newRow("behind foreign chunks")
            << aviWith(chunk("idx1", QByteArray(160, 'i')) + chunk("LIST", "odd") + preview) << saved;
        // The chunk identifier is matched without regard to case, but the tag in the next row must
        // match exactly.
        QTest::newRow("identifier in lower case") << aviWith(previewChunk(m_jpeg, "junk")) << saved;
        QTest::newRow("tag in lower case") << aviWith(previewChunk(m_jpeg, "JUNK", "vscreen1")) << QSize();
        QTest::newRow("first preview counts")
            << aviWith(previewChunk(jpegOf(QSize(20, 10))) + preview) << QSize(20, 10);
        // Four bytes cannot hold the 8-byte tag, so the chunk is passed over and the search goes
        // on to the next one.
        QTest::newRow("JUNK of 4 bytes skipped") << aviWith(chunk("JUNK", "Vscr") + preview) << saved;
        // Once the tag matches, the search is over: the intact preview behind this one must not be
        // used, even though two bytes are too few for a picture.
        QTest::newRow("preview of 2 bytes ends the search") << aviWith(previewChunk("\xff\xd8") + preview) << QSize();
        QTest::newRow("preview of 3 bytes") << aviWith(previewChunk("\xff\xd8\xff") + preview) << QSize();
        QTest::newRow("preview not a JPEG") << aviWith(previewChunk(QByteArray(500, 'x'))) << QSize();
        QTest::newRow("no chunks") << aviWith(QByteArray()) << QSize();
        QTest::newRow("empty file") << QByteArray() << QSize();
        QTest::newRow("header cut") << QByteArray("RIFF\x10\x00", 6) << QSize();
        QTest::newRow("RIFF size 0") << QByteArray("RIFF") + le32(0) + preview << QSize();
        // Added to the 8 header bytes, -8 leads back to offset 0, so a walk that accepted it would
        // meet the same RIFF header again.
        QTest::newRow("RIFF size negative") << QByteArray("RIFF") + le32(-8) + preview << QSize();
        QTest::newRow("RIFF size beyond the end")
            << QByteArray("RIFF") + le32(0x7fffffff) + QByteArray(100, 'm') + preview << QSize();
        // Taken at its word, -16 would move the walk from the end of this header to 8 bytes before
        // its start.
        QTest::newRow("chunk size negative") << aviWith(chunkWithSize("LIST", -16, "") + preview) << QSize();
        QTest::newRow("chunk size beyond the end")
            << aviWith(chunkWithSize("LIST", 0x7ffffff0, "xxxx") + preview) << QSize();
        // An oversized preview chunk is still read with the bytes that are there, whereas an
        // oversized chunk that has to be skipped, as in the row before, leads past the end and
        // gives nothing.
        QTest::newRow("preview size beyond the end, picture whole")
            << aviWith(chunkWithSize("JUNK", 0x7ffffff0, "Vscreen1" + m_jpeg)) << saved;
        QTest::newRow("preview size negative") << aviWith(chunkWithSize("JUNK", -1, "Vscreen1" + m_jpeg)) << QSize();
        // Removes the last quarter of the JPEG while the chunk still declares its full size.
        QTest::newRow("truncated in the preview's scan") << aviWith(preview).chopped(m_jpeg.size() / 4) << QSize();
        // Keeps the RIFF header and body (8 + 100), the chunk header (8) and 4 of the tag's 8
        // bytes: 120 bytes, ending in "Vscr".
        QTest::newRow("truncated in the tag") << aviWith(preview).left(100 + 8 + 8 + 4) << QSize();
    }

    void extractAviPreview()
    {
        QFETCH(QByteArray, avi);
        QFETCH(QSize, size);
        QImage out = marker();
        QCOMPARE(Preview::extractAviPreview(fileWith(avi), out), size.isValid());
        if (size.isValid()) {
            QCOMPARE(out.size(), size);
            QCOMPARE(out.format(), QImage::Format_RGB888);
        } else {
            QCOMPARE(out, marker());
        }
    }

    void extractAviPreviewOfMissingFile()
    {
        QImage out = marker();
        QVERIFY(!Preview::extractAviPreview(m_dir.filePath(QStringLiteral("missing.avi")), out));
        QCOMPARE(out, marker());
    }

    // A clip ffmpeg muxed, with the chunks the stand-in adds as the unit does:
    // the walk jumps the RIFF chunk by its size.
    void savedAviClipGivesItsPreview()
    {
        const QString path = m_dir.filePath(QStringLiteral("saved.avi"));
        QString error;
        if (!sim::SavedMedia::encodeClip(pictureOf(QSize(64, 48)), path, "avi", &error))
            QSKIP(qPrintable(error));
        QVERIFY(sim::SavedMedia::appendAviChunks(path, m_jpeg, kRecord));
        QImage out;
        QVERIFY(Preview::extractAviPreview(path, out));
        QCOMPARE(out.size(), QSize(61, 47));
        QVERIFY(meanDifference(out, pictureOf(QSize(61, 47))) < 4.0);
    }

    void mp4Previews_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size"); // invalid: no picture
        QTest::addColumn<bool>("hasArtwork");
        QTest::addColumn<QStringList>("log"); // of checkMp4Preview

        // As the stand-in saves it: preview and metadata block.
        const QString saved = m_dir.filePath(QStringLiteral("saved.mp4"));
        QVERIFY(QFile::copy(m_plainMp4, saved));
        QVERIFY(sim::SavedMedia::tagMp4(saved, m_jpeg, kRecord));
        QTest::newRow("saved clip") << saved << QSize(61, 47) << true << QStringList();

        const QString plain = mp4With({});
        QTest::newRow("no artwork") << plain << QSize() << false
                                    << QStringList{QStringLiteral("DEBUG: MP4 has no artwork ") + plain};
        // Later items are no fallback: the valid JPEG in second place is ignored. hasArtwork is
        // still true because checkMp4Preview reports that artwork is present, not that it can be
        // decoded.
        QTest::newRow("item 0 of 1 byte") << mp4With({"\xff", m_jpeg}) << QSize() << true << QStringList();
        QTest::newRow("item 0 of 2 bytes") << mp4With({"\xff\xd8", m_jpeg}) << QSize() << true << QStringList();
        QTest::newRow("item 0 not a JPEG") << mp4With({kRecord, m_jpeg}) << QSize() << true << QStringList();
        QTest::newRow("four items") << mp4With({jpegOf(QSize(20, 10)), kRecord, m_jpeg, "x"}) << QSize(20, 10) << true
                                    << QStringList();

        const QString empty = fileWith(QByteArray());
        QTest::newRow("empty file") << empty << QSize() << false
                                    << QStringList{QStringLiteral("ERROR: Failed to open MP4 ") + empty};
        const QString missing = m_dir.filePath(QStringLiteral("missing.mp4"));
        QTest::newRow("missing file") << missing << QSize() << false
                                      << QStringList{QStringLiteral("ERROR: Failed to open MP4 ") + missing};
        // An intact JPEG under this reader is reported like an empty or missing file: it is not an
        // MP4, so the failure comes at opening.
        const QString jpeg = fileWith(m_jpeg);
        QTest::newRow("a JPEG file") << jpeg << QSize() << false
                                     << QStringList{QStringLiteral("ERROR: Failed to open MP4 ") + jpeg};
    }

    void mp4Previews()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QFETCH(bool, hasArtwork);
        QFETCH(QStringList, log);

        // The verbose flag may change only what is logged, so both settings must give the same
        // result and picture.
        for (const bool verbose : {false, true}) {
            QImage out = marker();
            QCOMPARE(Preview::extractMp4Preview(path, out, verbose), size.isValid());
            QCOMPARE(out.size(), size.isValid() ? size : QSize(3, 3));
            if (size.isValid())
                QCOMPARE(out.format(), QImage::Format_RGB888);
        }
        // Starts after the loop so that it holds only the lines of checkMp4Preview, not those of
        // the verbose extraction.
        StdoutCapture capture;
        QCOMPARE(Preview::checkMp4Preview(path), hasArtwork);
        QCOMPARE(sourceLogLines(capture.text(), QStringLiteral("Preview"), false), log);
    }

    // Cut inside the movie data (the tags are gone), inside the preview item,
    // or inside the tags' atom headers: never a picture. Whether the tags
    // still read depends on where the cut falls, so checkMp4Preview is only
    // run, not judged.
    void truncatedMp4GivesNoPicture_data()
    {
        QTest::addColumn<QString>("path");
        const QString saved = mp4With({m_jpeg, kRecord});
        const QByteArray whole = readFile(saved);
        // The cuts rely on the movie data lying ahead of the tags and on the JPEG being stored
        // unchanged. The check below also catches a search that found nothing, since indexOf then
        // returns -1.
        const qsizetype movie = whole.indexOf("mdat"), tags = whole.indexOf("covr"), picture = whole.indexOf(m_jpeg);
        QVERIFY(movie > 0 && tags > movie && picture > tags);
        QTest::newRow("in the movie data") << fileWith(whole.left(movie + 40));
        // Keeps the four letters of the atom's name and two bytes after it, so the header of the
        // first item inside is incomplete.
        QTest::newRow("in the tags' headers") << fileWith(whole.left(tags + 6));
        QTest::newRow("in the preview") << fileWith(whole.left(picture + m_jpeg.size() / 2));
        // The smallest possible damage: the item declares one byte more than the file holds.
        QTest::newRow("preview's last byte") << fileWith(whole.left(picture + m_jpeg.size() - 1));
    }

    void truncatedMp4GivesNoPicture()
    {
        QFETCH(QString, path);
        for (const bool verbose : {false, true}) {
            QImage out = marker();
            QVERIFY(!Preview::extractMp4Preview(path, out, verbose));
            QCOMPARE(out, marker());
        }
        Preview::checkMp4Preview(path);
    }

    // The checkable file tree's reader says what it found before decoding.
    void verboseMp4PreviewLogsTheArtwork()
    {
        const QString path = mp4With({"\xff", m_jpeg, kRecord, "x"});
        QImage out;
        StdoutCapture capture;
        QVERIFY(!Preview::extractMp4Preview(path, out, true));
        // The count covers all four items, but the byte figure is that of item 0 alone, here a
        // single byte. That item is also why the read fails after logging.
        QCOMPARE(sourceLogLines(capture.text(), QStringLiteral("Preview"), false),
            (QStringList{QStringLiteral("DEBUG: Fetching MP4 Artwork for ") + path,
                QStringLiteral("DEBUG: Found 4 pieces of artwork, 1 bytes")}));
        StdoutCapture quiet;
        QVERIFY(!Preview::extractMp4Preview(path, out, false));
        QVERIFY(sourceLogLines(quiet.text(), QStringLiteral("Preview"), false).isEmpty());
    }

    // Nothing here writes: a saved clip stays byte for byte as it was.
    void readersLeaveTheClipUntouched()
    {
        const QString path = mp4With({m_jpeg, kRecord});
        // Read after the tags were saved, so the comparison covers only what the two readers do.
        const QByteArray before = readFile(path);
        QImage out;
        QVERIFY(Preview::extractMp4Preview(path, out, true));
        QVERIFY(Preview::checkMp4Preview(path));
        QCOMPARE(readFile(path), before);
    }
};

// Runs with a QCoreApplication, so no display or platform plugin is needed; QImage works without
// one.
QTEST_GUILESS_MAIN(PreviewReadersTest)
#include "tst_previewreaders.moc"
