/*
 * Builds a sample folder tree holding one clip and one image, both encoded from the same synthetic
 * 320 by 240 picture.
 */
#include "TrainingTree.h"

#include "SavedMedia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSize>

bool sim::installTrainingTree(const QString &root, QString *error)
{
    const QString training = root + QStringLiteral("/usr/local/veltrin/training");
    // The folder's presence alone decides, so the files are made again only once the whole folder
    // is gone.
    if (QFileInfo::exists(training))
        return true;
    const QImage picture = SavedMedia::syntheticScan(QSize(320, 240));
    const QString clip = training + QStringLiteral("/F1/Kidney.avi");
    const QString image = training + QStringLiteral("/F2/Liver.jpg");
    if (!QDir().mkpath(QFileInfo(clip).path()) || !QDir().mkpath(QFileInfo(image).path())) {
        if (error)
            *error = QStringLiteral("cannot make the folders under ") + training;
        return false;
    }
    if (!SavedMedia::encodeClip(picture, clip, "avi", error))
        return false;
    QFile file(image);
    const QByteArray jpeg = SavedMedia::encodeJpeg(picture);
    // The encoded bytes are checked before the file is opened, so a failed encoding creates no
    // empty image; a short write counts as failure too.
    if (jpeg.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size()) {
        if (error)
            *error = QStringLiteral("cannot write ") + image;
        return false;
    }
    return true;
}
