#include "PreviewReaders.h"

#include "CpfLog.h"
#include "Mp4Module.h"
#include "Mp4ModuleLoader.h"

#include <QFile>
#include <QtEndian>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <jerror.h> // after jpeglib.h, which it needs
#include <jpeglib.h>

namespace Preview {

namespace {

const char kSource[] = "Preview";

// The decoder's state is plain C data: a libjpeg error longjmps back into the
// function that set the jump, and no object with a destructor may live in a
// frame the jump leaves. The QImage is made between the two steps, outside
// either jump's reach.
struct JpegDecoder {
    jpeg_decompress_struct info;
    jpeg_error_mgr manager;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    volatile bool created;
    volatile bool rowsRead;
};

JpegDecoder *decoderOf(j_common_ptr info)
{
    return reinterpret_cast<JpegDecoder *>(reinterpret_cast<char *>(info->err) - offsetof(JpegDecoder, manager));
}

// libjpeg's own error exit prints and ends the process; ours jumps back to
// the step that set the jump, which destroys the object and fails.
void jumpBack(j_common_ptr info)
{
    std::longjmp(decoderOf(info)->jump, 1);
}

// Warnings are silent, except that a stream cut short before its last row is
// an error: libjpeg would fill the missing rows with grey and call the
// picture good, which a truncated file must not give. Once every row is read,
// a missing end marker costs nothing.
void onMessage(j_common_ptr info, int level)
{
    const int code = info->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) && !decoderOf(info)->rowsRead)
        jumpBack(info);
}

// A progressive stream may hold any number of scans, each a pass over the
// whole picture; more than a few hundred is no real encoder's output.
void limitScans(j_common_ptr info)
{
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > 500)
        jumpBack(info);
}

// Step one: the header, RGB output asked for, decompression started. False
// (the object destroyed) on any error, a header without an image, or a
// picture larger than kMaxPixels.
bool startDecoding(JpegDecoder &d, const uchar *data, size_t size)
{
    d.created = false;
    d.rowsRead = false;
    d.info.err = jpeg_std_error(&d.manager);
    d.manager.error_exit = jumpBack;
    d.manager.emit_message = onMessage;
    d.progress.progress_monitor = limitScans;
    if (setjmp(d.jump)) {
        if (d.created)
            jpeg_destroy_decompress(&d.info);
        return false;
    }
    jpeg_create_decompress(&d.info);
    d.created = true;
    d.info.progress = &d.progress;
    jpeg_mem_src(&d.info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK
        || qint64(d.info.image_width) * qint64(d.info.image_height) > kMaxPixels) {
        jpeg_destroy_decompress(&d.info);
        return false;
    }
    d.info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d.info);
    if (d.info.output_components != 3) {
        jpeg_destroy_decompress(&d.info);
        return false;
    }
    return true;
}

// Step two: every scan line straight into the image's row of the same
// number, then the object is finished and destroyed, whatever the outcome.
bool readRows(JpegDecoder &d, uchar *bits, qsizetype bytesPerLine)
{
    if (setjmp(d.jump)) {
        jpeg_destroy_decompress(&d.info);
        return false;
    }
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = bits + qsizetype(d.info.output_scanline) * bytesPerLine;
        // The memory source never suspends; a row that does not come would
        // only loop here for ever.
        if (jpeg_read_scanlines(&d.info, &row, 1) != 1) {
            jpeg_destroy_decompress(&d.info);
            return false;
        }
    }
    d.rowsRead = true;
    jpeg_finish_decompress(&d.info);
    jpeg_destroy_decompress(&d.info);
    return true;
}

// The clip's cover art, read through the MP4 module; false when the module,
// the clip or its tags cannot be read (each logged as the browser's log
// reader knows them; the loader logs a missing module) or there is none.
bool fetchArtwork(const QString &path, VeltrinMp4::ArtworkRead &artwork)
{
    VeltrinMp4::Module *const mp4 = Mp4ModuleLoader::module(nullptr);
    if (!mp4)
        return false;
    artwork = mp4->readArtwork(path);
    switch (artwork.status) {
    case VeltrinMp4::ArtworkRead::Status::OpenFailed:
        CPF_LOG(ERROR, kSource) << "Failed to open MP4 " + path;
        return false;
    case VeltrinMp4::ArtworkRead::Status::NoTags: CPF_LOG(ERROR, kSource) << "Failed to fetch MP4 tags"; return false;
    case VeltrinMp4::ArtworkRead::Status::Read: break;
    }
    if (artwork.count == 0) {
        CPF_LOG(DEBUG, kSource) << "MP4 has no artwork " + path;
        return false;
    }
    return true;
}

} // namespace

bool decodeJpegImage(const uchar *data, size_t size, QImage &out)
{
    if (!data || size == 0)
        return false;
    JpegDecoder decoder;
    if (!startDecoding(decoder, data, size))
        return false;
    QImage image(int(decoder.info.output_width), int(decoder.info.output_height), QImage::Format_RGB888);
    if (image.isNull()) { // no memory for it
        jpeg_destroy_decompress(&decoder.info);
        return false;
    }
    if (!readRows(decoder, image.bits(), image.bytesPerLine()))
        return false;
    out = std::move(image);
    return true;
}

bool loadJpegFile(const QString &path, QImage &out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return false;
    return decodeJpegImage(reinterpret_cast<const uchar *>(bytes.constData()), size_t(bytes.size()), out);
}

bool extractAviPreview(const QString &path, QImage &out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 fileSize = file.size();
    char header[8];
    if (file.read(header, 8) != 8)
        return false;
    // Sizes are signed 32-bit fields; offsets are 64-bit so that 8 + S and
    // each jump cannot wrap.
    const qint32 riffSize = qFromLittleEndian<qint32>(header + 4);
    if (riffSize <= 0 || !file.seek(8 + qint64(riffSize)))
        return false;
    // Each turn reads at least a header, so the walk ends at the file's end.
    // A seek past the end succeeds; the next header read then fails.
    for (;;) {
        if (file.read(header, 8) != 8)
            return false;
        const qint32 size = qFromLittleEndian<qint32>(header + 4);
        if (size < 0)
            return false;
        if (qstrnicmp(header, "JUNK", 4) == 0 && size >= 8) {
            char tag[8];
            if (file.read(tag, 8) != 8)
                return false;
            if (std::memcmp(tag, "Vscreen1", 8) == 0) {
                const qint64 length = qint64(size) - 8;
                if (length <= 2)
                    return false;
                // A damaged size must not make us allocate more than the
                // file can give.
                const qint64 left = qMax<qint64>(0, fileSize - file.pos());
                const QByteArray jpeg = file.read(qMin(length, left));
                if (jpeg.size() <= 1)
                    return false;
                return decodeJpegImage(reinterpret_cast<const uchar *>(jpeg.constData()), size_t(jpeg.size()), out);
            }
            file.seek(file.pos() + size - 8);
        } else {
            file.seek(file.pos() + size);
        }
    }
}

bool extractMp4Preview(const QString &path, QImage &out, bool verbose)
{
    if (verbose)
        CPF_LOG(DEBUG, kSource) << "Fetching MP4 Artwork for " + path;
    VeltrinMp4::ArtworkRead artwork;
    if (!fetchArtwork(path, artwork))
        return false;
    const QByteArray &data = artwork.first;
    if (verbose)
        CPF_LOG(DEBUG, kSource) << "Found " << artwork.count << " pieces of artwork, " << data.size() << " bytes";
    if (data.size() < 2)
        return false;
    return decodeJpegImage(reinterpret_cast<const uchar *>(data.constData()), size_t(data.size()), out);
}

bool checkMp4Preview(const QString &path)
{
    VeltrinMp4::ArtworkRead artwork;
    return fetchArtwork(path, artwork);
}

} // namespace Preview
