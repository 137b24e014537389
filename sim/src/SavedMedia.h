#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The files the control manager writes when the front end saves an image or a
// clip, each written the way the unit writes it: a JPEG image carries the
// metadata block in its one comment segment; an AVI clip carries the preview
// picture and the metadata block in "JUNK" chunks behind its RIFF chunk; an
// MP4 clip carries them as cover-art items 0 and 1. BMP and YUV images carry
// no record.
namespace sim::SavedMedia {

// A grey sector scan of the given size, the same every time: what a unit
// shows when nothing else is at hand.
QImage syntheticScan(const QSize &size);

// A baseline JPEG (JFIF) of the picture; a non-empty comment is written as
// one comment segment right after the JFIF header. Empty on failure.
QByteArray encodeJpeg(const QImage &picture, const QByteArray &comment = QByteArray());

// The picture as packed YUV 4:2:2 (Y0 U Y1 V, BT.601 video range), two bytes a
// pixel, as the overlay buffers hold it.
QByteArray encodeYuv422(const QImage &picture);

// The unit's clips: MPEG-2 video (Main Profile at Main Level) in the PAL
// frame, 720 x 576 pixels shown at 4:3, 25 frames a second.
inline constexpr QSize kClipSize{720, 576};
inline constexpr int kClipRate = 25;

// A one-second clip of the picture, scaled to the clip's frame, encoded by
// ffmpeg's MPEG-2 encoder and written at path in the container given ("mp4"
// or "avi"). False, with the reason in error, when ffmpeg is missing or
// fails.
bool encodeClip(const QImage &picture, const QString &path, const QByteArray &container, QString *error);

// Puts the preview and metadata chunks behind the AVI file's RIFF chunk:
// "JUNK" "Vscreen1" + preview, then "JUNK" "Metadat1" + record, the latter
// padded with zero bytes to a multiple of 4.
bool appendAviChunks(const QString &path, const QByteArray &previewJpeg, const QByteArray &metadataBlock);

// Sets the MP4 file's cover-art items to exactly the preview (item 0) and the
// metadata block (item 1).
bool tagMp4(const QString &path, const QByteArray &previewJpeg, const QByteArray &metadataBlock);

// A file name beside target (same folder, hidden) for writing before the
// rename; empty when the folder cannot take a file.
// The metadata block ("Metadat1" and the record) a saved file carries: the
// first such comment of a JPEG, the first such "JUNK" chunk behind an AVI's
// RIFF chunk, or the first such cover-art item of an MP4. Empty when the file
// cannot be read or holds none.
QByteArray readMetadataBlock(const QString &path);

QString temporaryBeside(const QString &target);
// Flushes the written temporary file to disk and renames it onto target.
bool syncAndRename(const QString &temporary, const QString &target);

} // namespace sim::SavedMedia
