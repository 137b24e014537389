// Feeds arbitrary bytes to the preview readers: as a JPEG stream in memory,
// and written to a file, as an AVI clip, an MP4 clip and a JPEG file. A
// stored file may be damaged any way a card or a cut power can damage it:
// never a crash, never a read outside the data, and a picture only in the
// readers' one format.

#include "PreviewReaders.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <cstdio>
#include <cstdlib>

namespace {

void requireSound(bool decoded, const QImage &image, const char *reader)
{
    if (decoded
        && (image.isNull() || image.format() != QImage::Format_RGB888
            || qint64(image.width()) * image.height() > Preview::kMaxPixels)) {
        std::fprintf(stderr, "%s gave a picture it cannot give\n", reader);
        std::abort();
    }
    if (!decoded && !image.isNull()) {
        std::fprintf(stderr, "%s failed but changed the image\n", reader);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    // One file for the whole run, rewritten for each input; in memory where
    // the system offers it, since a disk-backed temporary folder makes the
    // run several times slower.
    static QTemporaryFile *file = [] {
        const QString shm = QStringLiteral("/dev/shm");
        auto *f =
            QDir(shm).exists() ? new QTemporaryFile(shm + QStringLiteral("/fuzz_preview_XXXXXX")) : new QTemporaryFile;
        if (!f->open())
            std::abort();
        return f;
    }();
    {
        QImage image;
        requireSound(Preview::decodeJpegImage(bytes, size, image), image, "decodeJpegImage");
    }
    if (!file->resize(0) || !file->seek(0)
        || file->write(reinterpret_cast<const char *>(bytes), qint64(size)) != qint64(size) || !file->flush())
        std::abort();
    const QString path = file->fileName();
    {
        QImage image;
        requireSound(Preview::loadJpegFile(path, image), image, "loadJpegFile");
    }
    {
        QImage image;
        requireSound(Preview::extractAviPreview(path, image), image, "extractAviPreview");
    }
    {
        QImage image;
        requireSound(Preview::extractMp4Preview(path, image, true), image, "extractMp4Preview");
    }
    Preview::checkMp4Preview(path);
    return 0;
}
