#include "TreeViewSystemField.h"

#include "DeviceRoot.h"
#include "PreviewReaders.h"

void TreeViewSystemField::extractAVIPreview(const QString &path, QImage &image)
{
    Preview::extractAviPreview(DeviceRoot::path(path), image);
}

void TreeViewSystemField::extractMP4Preview(const QString &path, QImage &image)
{
    // The tree logs what artwork it found; a clip without it leaves the
    // image null, which is all the caller looks at.
    Preview::extractMp4Preview(DeviceRoot::path(path), image, true);
}
