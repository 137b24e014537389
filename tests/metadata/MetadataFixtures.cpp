/*
 * Builds JPEG, AVI and MP4 data that carries record blocks, and takes it apart again with small
 * readers, so that a test can compare a file before and after a rewrite. A record text goes
 * through block() into a comment segment, a chunk or a cover art item; the format's reader returns
 * the pieces, and recordText() and then entries() split them into single entries. The JPEG and AVI
 * helpers work on bytes in memory, while the cover art functions open a clip by its path through
 * TagLib. The cached preview is the one state kept between calls.
 */
#include "MetadataFixtures.h"

#include "SavedMedia.h"

#include <QFile>
#include <QtEndian>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4item.h>
#include <taglib/mp4tag.h>

namespace MetadataFixtures {

QByteArray block(const QByteArray &text)
{
    // The NUL is added explicitly because it has to be counted in the array's size, which a
    // QByteArray's own terminator is not.
    return QByteArray("Metadat1") + text + '\0';
}

QByteArray recordText(const QByteArray &block)
{
    if (!block.startsWith("Metadat1"))
        return QByteArray();
    const QByteArray rest = block.mid(8);
    const qsizetype nul = rest.indexOf('\0');
    // Padding behind the NUL is dropped; a block without a NUL gives all that follows its
    // eight-byte prefix.
    return nul < 0 ? rest : rest.left(nul);
}

QList<QByteArray> entries(const QByteArray &text)
{
    QList<QByteArray> list = text.split('`');
    // Each entry ends with a backtick, so "A=1`B=2`" splits into "A=1", "B=2" and an empty piece.
    // Only that one last piece goes; empty entries elsewhere stay visible to the test.
    if (!list.isEmpty() && list.last().isEmpty())
        list.removeLast();
    return list;
}

PatientQuery::Result patient(const QString &name)
{
    PatientQuery::Result p;
    p.idKey = QStringLiteral("17");
    p.name = name;
    // The backtick is also the entry separator, so this value exercises its replacement.
    p.owner = QStringLiteral("O`Brien");
    p.id = QStringLiteral("ID-9");
    p.species = QStringLiteral("Canine");
    p.birthdate = QStringLiteral("2020-03-04");
    p.age = QStringLiteral("6.8");
    p.rfidTag = QStringLiteral("982000123456789");
    p.gender = QStringLiteral("F");
    p.neutered = QStringLiteral("Y");
    p.weight = QStringLiteral("23.5");
    return p;
}

QList<QByteArray> patientEntries(const PatientQuery::Result &p)
{
    // Values and keys pair up by index, and tests compare the list in order: a new key needs its
    // place in both arrays and a new loop bound.
    const QString values[] = {p.idKey, p.name, p.owner, p.id, p.species, p.birthdate, p.age, p.rfidTag, p.gender,
        p.neutered, p.weight};
    const char *keys[] = {"PATIENT_KEY", "PATIENT_NAME", "PATIENT_OWNER", "PATIENT_ID", "PATIENT_SPECIES",
        "PATIENT_BIRTHDATE", "PATIENT_AGE", "PATIENT_RFID_TAG", "PATIENT_GENDER", "PATIENT_NEUTERED",
        "PATIENT_WEIGHT"};
    QList<QByteArray> list;
    for (int i = 0; i < 11; ++i)
        list << QByteArray(keys[i]) + '=' + values[i].toUtf8().replace('`', '\'');
    return list;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure too.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QImage picture()
{
    // Neither side is a multiple of 8, so the picture ends in partly filled JPEG blocks.
    return sim::SavedMedia::syntheticScan(QSize(61, 47));
}

QByteArray previewJpeg()
{
    // Encoded once, so that every call returns the same bytes for comparison.
    static const QByteArray bytes = sim::SavedMedia::encodeJpeg(sim::SavedMedia::syntheticScan(QSize(32, 24)));
    return bytes;
}

QByteArray jpeg(const QList<Segment> &segments)
{
    const QByteArray plain = sim::SavedMedia::encodeJpeg(picture());
    // The encoder's JFIF header is the first segment: the others go behind it.
    const qsizetype at = 2 + 2 + ((uchar(plain.at(4)) << 8) | uchar(plain.at(5)));
    QByteArray inserted;
    for (const Segment &s : segments) {
        // The length field counts its own two bytes but not the marker: 300 data bytes give 302,
        // stored as 01 2E. It has 16 bits, so data may be at most 65533 bytes.
        const int length = int(s.data.size()) + 2;
        inserted += char(0xFF);
        inserted += char(s.marker);
        inserted += char(length >> 8);
        inserted += char(length & 0xFF);
        inserted += s.data;
    }
    return plain.left(at) + inserted + plain.mid(at);
}

QByteArray progressiveJpeg(const QList<Segment> &segments)
{
    const QImage rgb = picture().convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    info.err = jpeg_std_error(&error); // a fixture that fails ends the test run
    jpeg_create_compress(&info);
    // With a null buffer libjpeg allocates the memory itself and may move it while it grows; the
    // pointer and size are final only after jpeg_finish_compress(), and the caller frees it.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space set above and reset the progression and
    // restart settings, so those two come after.
    jpeg_set_defaults(&info);
    jpeg_simple_progression(&info);
    info.restart_interval = 2; // in MCUs
    jpeg_start_compress(&info, TRUE);
    // Markers must be written after jpeg_start_compress(), which puts out the JFIF header, and
    // before the first scan line.
    for (const Segment &s : segments)
        jpeg_write_marker(&info, s.marker, reinterpret_cast<const JOCTET *>(s.data.constData()), unsigned(s.data.size()));
    while (info.next_scanline < info.image_height) {
        // Rows go in one at a time because QImage pads its scan lines to four bytes: 61 RGB pixels
        // take 183 bytes but lie 184 apart.
        JSAMPROW row = const_cast<uchar *>(rgb.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // This copies the data, so the buffer can be freed below.
    const QByteArray bytes(reinterpret_cast<const char *>(buffer), qsizetype(size));
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

QList<Segment> jpegSegments(const QByteArray &bytes)
{
    QList<Segment> list;
    // Starts behind the two-byte start of image marker.
    qsizetype at = 2;
    while (at + 4 <= bytes.size() && uchar(bytes.at(at)) == 0xFF) {
        const int marker = uchar(bytes.at(at + 1));
        // Entropy-coded data follows a start of scan (0xDA), and an end of image (0xD9) has no
        // length field, so the walk ends at either.
        if (marker == 0xDA || marker == 0xD9)
            break;
        const int length = (uchar(bytes.at(at + 2)) << 8) | uchar(bytes.at(at + 3));
        list << Segment{marker, bytes.mid(at + 4, length - 2)};
        at += 2 + length;
    }
    return list;
}

QList<QByteArray> jpegBlocks(const QByteArray &bytes)
{
    QList<QByteArray> list;
    for (const Segment &s : jpegSegments(bytes))
        if (s.marker == 0xFE && s.data.startsWith("Metadat1"))
            list << s.data;
    return list;
}

QByteArray le32(qint32 value)
{
    char bytes[4];
    // The byte order is the same on any host: 300 becomes 2C 01 00 00.
    qToLittleEndian<qint32>(value, bytes);
    return QByteArray(bytes, 4);
}

QByteArray chunk(const QByteArray &id, const QByteArray &data)
{
    // The size covers the data alone, and no padding is added: a caller that wants some puts it
    // into data.
    return id + le32(qint32(data.size())) + data;
}

QByteArray avi(const QByteArray &area, int riffBody)
{
    QByteArray body(riffBody, Qt::Uninitialized);
    // The values run 3, 10, 17 and so on, so that shifted or overwritten filler shows in a
    // comparison.
    for (int i = 0; i < riffBody; ++i)
        body[i] = char(i * 7 + 3);
    return QByteArray("RIFF") + le32(riffBody) + body + area;
}

QList<Chunk> aviChunks(const QByteArray &bytes, bool *ok)
{
    QList<Chunk> list;
    // The RIFF size leaves out its own eight-byte header: a body of 64 puts the first chunk at 72.
    qint64 at = 8 + qint64(qFromLittleEndian<qint32>(bytes.constData() + 4));
    while (at + 8 <= bytes.size()) {
        const qint32 size = qFromLittleEndian<qint32>(bytes.constData() + at + 4);
        // A size that does not fit ends the walk short of the end, which makes ok false while the
        // chunks found so far are still returned.
        if (size < 0 || at + 8 + size > bytes.size())
            break;
        list << Chunk{bytes.mid(at, 4), bytes.mid(at + 8, size)};
        at += 8 + qint64(size);
    }
    if (ok)
        *ok = at == bytes.size();
    return list;
}

bool makeMp4(const QString &path)
{
    QString error;
    return sim::SavedMedia::encodeClip(picture(), path, "mp4", &error);
}

bool setCoverArt(const QString &path, const QList<QByteArray> &items)
{
    TagLib::MP4::File file(QFile::encodeName(path).constData());
    if (!file.isValid() || !file.tag())
        return false;
    TagLib::MP4::CoverArtList list;
    for (const QByteArray &item : items)
        list.append(TagLib::MP4::CoverArt(
            TagLib::MP4::CoverArt::JPEG, TagLib::ByteVector(item.constData(), unsigned(item.size()))));
    // An empty list takes the cover art item out altogether instead of storing one without
    // pictures.
    if (list.isEmpty())
        file.tag()->removeItem("covr");
    else
        file.tag()->setItem("covr", TagLib::MP4::Item(list));
    return file.save();
}

QList<QByteArray> coverArt(const QString &path, bool *valid)
{
    TagLib::MP4::File file(QFile::encodeName(path).constData());
    // Tells a readable clip without cover art from an unreadable one, as both return an empty
    // list.
    if (valid)
        *valid = file.isValid() && file.tag();
    QList<QByteArray> list;
    if (!file.isValid() || !file.tag() || !file.tag()->contains("covr"))
        return list;
    for (const TagLib::MP4::CoverArt &item : file.tag()->item("covr").toCoverArtList())
        list << QByteArray(item.data().data(), qsizetype(item.data().size()));
    return list;
}

QByteArray mp4MovieData(const QByteArray &bytes)
{
    qint64 at = 0;
    QByteArray movie;
    while (at + 8 <= bytes.size()) {
        qint64 size = qFromBigEndian<quint32>(bytes.constData() + at);
        qint64 header = 8;
        // A size of 1 means that the real size is in the 64 bits after the type, which makes the
        // header 16 bytes; a size of 0 means that the atom runs to the end of the file.
        if (size == 1 && at + 16 <= bytes.size()) {
            size = qint64(qFromBigEndian<quint64>(bytes.constData() + at + 8));
            header = 16;
        } else if (size == 0) {
            size = bytes.size() - at;
        }
        // Besides overruns this refuses sizes smaller than the header, so each step moves forward
        // by at least eight bytes.
        if (size < header || at + size > bytes.size())
            return QByteArray();
        if (bytes.mid(at + 4, 4) == "mdat")
            movie = bytes.mid(at + header, size - header);
        at += size;
    }
    // One to seven bytes left over behind the last atom also give an empty result.
    return at == bytes.size() ? movie : QByteArray();
}

} // namespace MetadataFixtures
