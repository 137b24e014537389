// Writes the seeds of fuzz_metadata_rewrite with the control-manager
// stand-in's own writers, small enough for the fuzzer to mutate quickly:
//   make_metadata_seeds tests/data/fuzz-metadata-rewrite
// A JPEG with its record and a foreign comment, an AVI chunk area with the
// preview, the record and a foreign chunk, and a clip tagged as saved.

#include "SavedMedia.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cstdio>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray chunk(const QByteArray &id, const QByteArray &data)
{
    char size[4];
    qToLittleEndian<quint32>(quint32(data.size()), size);
    return id + QByteArray(size, 4) + data;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_metadata_seeds <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QByteArray record =
        QByteArrayLiteral("Metadat1SCAN_MODE=B`PATIENT_NAME=Rex`PATIENT_DIRECTORY=Rex_1`PATIENT_KEY=2`") + '\0';
    const QImage picture = sim::SavedMedia::syntheticScan(QSize(16, 8));
    const QByteArray jpeg = sim::SavedMedia::encodeJpeg(picture, record);
    bool ok = !jpeg.isEmpty() && writeFile(folder.filePath(QStringLiteral("image.jpg")), jpeg);

    // A RIFF chunk of four bytes, then the chunks the unit appends and one
    // of another writer's behind them.
    const QString avi = folder.filePath(QStringLiteral("clip.avi"));
    char riffSize[4];
    qToLittleEndian<quint32>(4, riffSize);
    ok = ok && writeFile(avi, QByteArray("RIFF") + QByteArray(riffSize, 4) + "AVI ")
        && sim::SavedMedia::appendAviChunks(avi, jpeg.left(64), record);
    QFile area(avi);
    ok = ok && area.open(QIODevice::Append) && area.write(chunk("LIST", "INFOsoft")) == 16;
    area.close();

    const QString clip = folder.filePath(QStringLiteral("clip.mp4"));
    QString error;
    ok = ok && sim::SavedMedia::encodeClip(picture, clip, "mp4", &error)
        && sim::SavedMedia::tagMp4(clip, jpeg.left(64), record);
    if (!ok) {
        std::fprintf(stderr, "make_metadata_seeds: failed %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
