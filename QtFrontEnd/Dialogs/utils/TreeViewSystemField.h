#pragma once

#include <QImage>
#include <QString>

// The checkable file tree of the file-moving dialogs. Its previews are read
// like the flat browser's; the tree's own listing is not here yet.
class TreeViewSystemField
{
public:
    // Previews of stored files, for device paths; the caller tests the image
    // with isNull.
    static void extractAVIPreview(const QString &path, QImage &image);
    static void extractMP4Preview(const QString &path, QImage &image);
};
