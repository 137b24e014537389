/*
 * Encodes pictures and clips for saving, attaches and reads back the metadata block, and moves
 * finished files into place. Images become bytes in memory; clips are written to disk by
 * encodeClip(), after which appendAviChunks() or tagMp4() adds the preview and the record to that
 * file. readMetadataBlock() is the inverse, choosing a parser by the file's first bytes. A save
 * calls temporaryBeside() before writing and syncAndRename() last, with the same target, since
 * both derive the temporary's name from it.
 */
#include "SavedMedia.h"

#include "StagedFiles.h"

#include "Ilc_MetaData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4item.h>
#include <taglib/mp4tag.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include <jpeglib.h>

namespace sim::SavedMedia {

namespace {
// libjpeg's own error exit ends the process; ours jumps back to the encoder.
struct JpegError {
    // Must stay the first member: jpegErrorExit() gets only a pointer to it and casts that to the
    // whole JpegError.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Does not return, as libjpeg requires of error_exit; the 1 makes setjmp() in encodeJpeg() take
// its clean-up branch.
void jpegErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError *>(info->err)->jump, 1);
}

void jpegSilent(j_common_ptr)
{
}

int clampByte(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Builds one RIFF chunk: id, 32-bit little-endian length, data. The length leaves out the 8 header
// bytes, and odd data gets no pad byte, which matches aviBlock() stepping by 8 plus the length.
QByteArray chunk(const char (&id)[5], const QByteArray &data)
{
    QByteArray bytes(id, 4);
    char size[4];
    qToLittleEndian<quint32>(quint32(data.size()), size);
    bytes.append(size, 4);
    return bytes + data;
}

} // namespace

namespace {
// The sector's apex sits at the middle of the top edge and opens 0.6 radians, about 34 degrees, to
// each side; pixels outside it stay black. For 800 x 600 the apex is at x = 400 and the depth is
// 570 pixels.
QImage drawSyntheticScan(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    const double apexX = size.width() / 2.0;
    const double depth = size.height() * 0.95;
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const double dx = x - apexX, dy = y + 1.0;
            const double r = std::sqrt(dx * dx + dy * dy);
            if (r >= depth || std::abs(std::atan2(dx, dy)) >= 0.6)
                continue;
            // Brighter near the probe, with a band every few centimetres.
            const int grey = clampByte(int(200 * (1.0 - r / depth) + 30 * std::cos(r / 18.0)) + 20);
            // Unclamped, the grey could run from about 250 at the apex to -10 at the rim. The
            // cosine repeats about every 113 pixels.
            line[x] = qRgb(grey, grey, grey);
        }
    }
    return image;
}
} // namespace

QImage syntheticScan(const QSize &size)
{
    // Drawn once per size: it costs a few transcendental functions a pixel,
    // and a capture is drawn while the front end waits for the answer, on
    // a busy machine past its reply time.
    static std::mutex mutex;
    static std::map<std::pair<int, int>, QImage> drawn;
    std::lock_guard lock(mutex);
    // A new size inserts a null image, which the test below fills. The lock is held while drawing,
    // so a second caller for the same size waits and does not draw it again.
    QImage &image = drawn[{size.width(), size.height()}];
    if (image.isNull())
        image = drawSyntheticScan(size);
    return image;
}

QByteArray encodeJpeg(const QImage &picture, const QByteArray &comment)
{
    // Rows go to libjpeg as they are, so they must hold three bytes a pixel in R, G, B order. A
    // null picture stays null and gives an empty result.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull())
        return QByteArray();
    jpeg_compress_struct info{};
    JpegError error{};
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegErrorExit;
    error.manager.output_message = jpegSilent;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return QByteArray();
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info); // baseline, with the JFIF header
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    // Markers may be written only between jpeg_start_compress() and the first row. One segment
    // holds at most 65533 bytes; a longer comment is a libjpeg error and gives an empty result.
    if (!comment.isEmpty())
        jpeg_write_marker(
            &info, JPEG_COM, reinterpret_cast<const JOCTET *>(comment.constData()), unsigned(comment.size()));
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uchar *>(rgb.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // buffer and size are final only after jpeg_finish_compress(). Freeing the buffer is left to
    // the caller, hence the copy.
    const QByteArray bytes(reinterpret_cast<const char *>(buffer), qsizetype(size));
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

// Each pair of pixels becomes four bytes: both luma values, with U and V averaged over the pair. A
// white pair gives 235, 128, 235, 128: its luma is ((220 * 255 + 128) >> 8) + 16 = 219 + 16, and
// its colour terms cancel to 128. An odd last column is dropped, so a width of 5 is written as 4.
QByteArray encodeYuv422(const QImage &picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    const int width = rgb.width() & ~1; // whole pixel pairs
    QByteArray bytes;
    bytes.reserve(qsizetype(width) * rgb.height() * 2);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < width; x += 2) {
            int luma[2], u = 0, v = 0;
            for (int i = 0; i < 2; ++i) {
                const int r = qRed(line[x + i]), g = qGreen(line[x + i]), b = qBlue(line[x + i]);
                luma[i] = ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
                u += ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
                v += ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
            }
            bytes += char(luma[0]);
            bytes += char(clampByte(u / 2));
            bytes += char(luma[1]);
            bytes += char(clampByte(v / 2));
        }
    }
    return bytes;
}

bool encodeClip(const QImage &picture, const QString &path, const QByteArray &container, QString *error)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        *error = QStringLiteral("ffmpeg is not installed");
        return false;
    }
    QTemporaryDir scratch;
    const QString frame = scratch.filePath(QStringLiteral("frame.png"));
    // The unit records the PAL frame, whatever its screen's size.
    const QImage scaled = picture.scaled(kClipSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!scratch.isValid() || scaled.isNull() || !scaled.save(frame, "PNG")) {
        *error = QStringLiteral("cannot write the clip's frame");
        return false;
    }
    const QString rate = QString::number(kClipRate);
    // The still frame is looped; 25 input frames a second and 25 frames written make one second.
    // The container is named with -f because a path from temporaryBeside() ends in ".tmp", which
    // tells ffmpeg nothing. -nostdin keeps ffmpeg from reading the console.
    const QStringList arguments{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
        QStringLiteral("-y"), QStringLiteral("-loop"), QStringLiteral("1"), QStringLiteral("-framerate"), rate,
        QStringLiteral("-i"), frame, QStringLiteral("-threads"), QStringLiteral("1"), QStringLiteral("-frames:v"), rate,
        QStringLiteral("-c:v"), QStringLiteral("mpeg2video"), QStringLiteral("-profile:v"), QStringLiteral("main"),
        QStringLiteral("-level:v"), QStringLiteral("main"), QStringLiteral("-q:v"), QStringLiteral("5"),
        QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-aspect"), QStringLiteral("4:3"),
        QStringLiteral("-f"), QString::fromLatin1(container), path};
    QProcess process;
    process.start(ffmpeg, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        *error = QStringLiteral("ffmpeg failed: ") + QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

bool appendAviChunks(const QString &path, const QByteArray &previewJpeg, const QByteArray &metadataBlock)
{
    if (!metadataBlock.startsWith("Metadat1"))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray header = file.read(8);
    if (header.size() != 8 || !header.startsWith("RIFF"))
        return false;
    // The size field counts what follows the first 8 bytes: a field of 1000 puts the end at 1008.
    const qint64 riffEnd = 8 + qint64(qFromLittleEndian<quint32>(header.constData() + 4));
    // The chunk area begins right behind the RIFF chunk, whatever the muxer
    // may have left after it.
    if (!file.resize(riffEnd) || !file.seek(riffEnd))
        return false;
    QByteArray metadata = metadataBlock;
    // A size of 10 gets 2 zero bytes; a size of 12 gets none, as the outer % 4 turns 4 into 0. The
    // padding counts in the chunk's length, so aviBlock() returns it with the record.
    metadata.append((4 - metadata.size() % 4) % 4, '\0');
    const QByteArray area = chunk("JUNK", "Vscreen1" + previewJpeg) + chunk("JUNK", metadata);
    return file.write(area) == area.size() && file.flush();
}

bool tagMp4(const QString &path, const QByteArray &previewJpeg, const QByteArray &metadataBlock)
{
    TagLib::MP4::File file(QFile::encodeName(path).constData());
    if (!file.isValid() || !file.tag())
        return false;
    TagLib::MP4::CoverArtList items;
    items.append(TagLib::MP4::CoverArt(
        TagLib::MP4::CoverArt::JPEG, TagLib::ByteVector(previewJpeg.constData(), unsigned(previewJpeg.size()))));
    items.append(TagLib::MP4::CoverArt(
        TagLib::MP4::CoverArt::Unknown, TagLib::ByteVector(metadataBlock.constData(), unsigned(metadataBlock.size()))));
    file.tag()->setItem("covr", TagLib::MP4::Item(items));
    return file.save();
}

namespace {
// Walks the header segments: 0xFF, the marker, then a big-endian length that counts its own two
// bytes but not the marker's. A segment at 2 with length 16 has 14 data bytes from 6, and the next
// one starts at 20.
QByteArray jpegBlock(const QByteArray &jpeg)
{
    qsizetype at = 2; // after the start of image
    while (at + 4 <= jpeg.size() && uchar(jpeg.at(at)) == 0xFF) {
        const int marker = uchar(jpeg.at(at + 1));
        if (marker == 0xDA || marker == 0xD9) // the scan or the end: no more headers
            break;
        const int length = (uchar(jpeg.at(at + 2)) << 8) | uchar(jpeg.at(at + 3));
        // A length of 1 would pass -1 to mid(), which takes all the rest.
        if (length < 2)
            break;
        const QByteArray data = jpeg.mid(at + 4, length - 2);
        if (marker == 0xFE && data.startsWith(Ilc_MetaData::BlockTag))
            return data;
        at += 2 + length;
    }
    return QByteArray();
}

QByteArray aviBlock(const QByteArray &avi)
{
    // Chunks follow the RIFF chunk; 64-bit offsets, nothing read past the end.
    qint64 at = 8 + qint64(qFromLittleEndian<qint32>(avi.constData() + 4));
    // A negative RIFF size puts at below 8 and a negative chunk size breaks out, so each step
    // moves forward by at least 8 and the walk ends.
    while (at >= 8 && at + 8 <= avi.size()) {
        const qint32 size = qFromLittleEndian<qint32>(avi.constData() + at + 4);
        if (size < 0)
            break;
        const QByteArray data = avi.mid(at + 8, size);
        if (avi.mid(at, 4).toUpper() == "JUNK" && data.startsWith(Ilc_MetaData::BlockTag))
            return data;
        at += 8 + qint64(size);
    }
    return QByteArray();
}

QByteArray mp4Block(const QString &path)
{
    TagLib::MP4::File file(QFile::encodeName(path).constData());
    if (!file.isValid() || !file.tag() || !file.tag()->contains("covr"))
        return QByteArray();
    for (const TagLib::MP4::CoverArt &item : file.tag()->item("covr").toCoverArtList()) {
        const QByteArray data(item.data().data(), qsizetype(item.data().size()));
        if (data.startsWith(Ilc_MetaData::BlockTag))
            return data;
    }
    return QByteArray();
}
} // namespace

QByteArray readMetadataBlock(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // peek() leaves the position at 0, so readAll() below still gets the whole file. An MP4 is
    // known by "ftyp" in bytes 4 to 7, behind the first box's size.
    const QByteArray head = file.peek(12);
    if (head.startsWith("\xFF\xD8"))
        return jpegBlock(file.readAll());
    if (head.startsWith("RIFF") && head.size() >= 8)
        return aviBlock(file.readAll());
    if (head.mid(4, 4) == "ftyp")
        return mp4Block(path);
    return QByteArray();
}

QString temporaryBeside(const QString &target)
{
    // The control manager's temporaries follow the unit's one rule: hidden,
    // beside the target, ".tmp" appended; a leftover of a crash goes first.
    const QFileInfo info(target);
    const UniqueFd folder = StagedFiles::openFolder(info.absolutePath());
    if (!folder.isValid() || StagedFiles::removeAt(folder.get(), StagedFiles::temporaryName(info.fileName())) != 0)
        return QString();
    return info.absolutePath() + QLatin1Char('/') + StagedFiles::temporaryName(info.fileName());
}

bool syncAndRename(const QString &temporary, const QString &target)
{
    // A temporary file is private to its maker; a saved file is readable by
    // all, like any other file of the store.
    if (!QFile::setPermissions(temporary,
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup
                | QFile::ReadOther))
        return false;
    // Flushed, renamed over an existing file in one step (the user chose to
    // overwrite it), the folder's entry flushed too.
    const QFileInfo info(target);
    const UniqueFd folder = StagedFiles::openFolder(info.absolutePath());
    // The staging is told only the folder and the final name, so the temporary must be the very
    // path temporaryBeside() gives for this target; another one is refused before the commit.
    if (!folder.isValid() || temporary != info.absolutePath() + QLatin1Char('/') + StagedFiles::temporaryName(info.fileName()))
        return false;
    StagedFiles staged;
    staged.add(folder.get(), info.fileName());
    return staged.commit().result != StagedFiles::Result::NotCommitted;
}

} // namespace sim::SavedMedia
