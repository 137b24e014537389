// Writes the seeds of fuzz_preview_readers with the control-manager
// stand-in's own writers, small enough for the fuzzer to mutate quickly:
//   make_preview_seeds tests/data/fuzz-previews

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_preview_seeds <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QByteArray record = QByteArrayLiteral("Metadat1PATIENT_NAME=Rex`") + '\0';
    const QImage picture = sim::SavedMedia::syntheticScan(QSize(16, 12));
    const QByteArray jpeg = sim::SavedMedia::encodeJpeg(picture, record);
    bool ok = !jpeg.isEmpty() && writeFile(folder.filePath(QStringLiteral("image.jpg")), jpeg);

    // An AVI header with a four-byte RIFF chunk, then the chunks the unit
    // appends: the walk the reader takes, without movie data to wade through.
    const QString avi = folder.filePath(QStringLiteral("clip.avi"));
    char riffSize[4];
    qToLittleEndian<quint32>(4, riffSize);
    ok = ok && writeFile(avi, QByteArray("RIFF") + QByteArray(riffSize, 4) + "AVI ")
        && sim::SavedMedia::appendAviChunks(avi, jpeg, record);

    // The smallest clip ffmpeg makes here, plain and tagged as saved.
    const QString plain = folder.filePath(QStringLiteral("plain.mp4"));
    const QString tagged = folder.filePath(QStringLiteral("clip.mp4"));
    QString error;
    ok = ok && sim::SavedMedia::encodeClip(picture, plain, "mp4", &error) && QFile::copy(plain, tagged)
        && sim::SavedMedia::tagMp4(tagged, jpeg, record);
    if (!ok) {
        std::fprintf(stderr, "make_preview_seeds: failed %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
