#pragma once

#include <QImage>
#include <QString>

#include <cstddef>

// The preview pictures stored files carry, read into a QImage: an image is
// itself a JPEG file; an AVI clip carries a JPEG picture in a "JUNK" chunk
// tagged "Vscreen1" behind its RIFF chunk; an MP4 clip carries it as cover-art
// item 0. Nothing here writes a file; every reader opens, reads and closes its
// file by itself and keeps no state between calls.
//
// The browsing widgets forward to these functions: FileSystemField's and
// TreeViewSystemField's static extractAVIPreview to extractAviPreview (result
// dropped, the caller tests the image), FileSystemField::extractMP4Preview to
// extractMp4Preview, TreeViewSystemField::extractMP4Preview to
// extractMp4Preview with verbose set (result dropped), and
// FileSystemField::checkMP4Preview to checkMp4Preview.
//
// Paths are file paths as they are (a device path is resolved through
// DeviceRoot by the caller). Every reader leaves the out image as it was when
// it finds no picture; a decoded picture is always QImage::Format_RGB888 of
// the JPEG's size.
namespace Preview {

// A complete JPEG stream held in memory. A stream that is cut short, corrupt,
// or declares more pixels than a preview can have gives false.
bool decodeJpegImage(const uchar *data, size_t size, QImage &out);

// A whole file read into memory and decoded as JPEG; an empty file gives false.
bool loadJpegFile(const QString &path, QImage &out);

// The first preview chunk of an AVI clip. The movie data is never read: the
// RIFF chunk and foreign chunks are jumped over by their sizes.
bool extractAviPreview(const QString &path, QImage &out);

// Cover-art item 0 of an MP4 clip, when it decodes. verbose adds the debug
// lines of the checkable file tree (the artwork found and its size).
bool extractMp4Preview(const QString &path, QImage &out, bool verbose = false);

// Whether an MP4 clip's tags can be read and hold at least one cover-art item;
// nothing is decoded.
bool checkMp4Preview(const QString &path);

// The most pixels a picture may declare before it is refused unread. Previews
// and saved images are screen sized; a damaged header must not make the
// caller allocate and fill gigabytes.
inline constexpr qint64 kMaxPixels = qint64(4096) * 4096;

} // namespace Preview
