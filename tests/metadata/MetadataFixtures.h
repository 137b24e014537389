#pragma once

// Stored files as the control-manager stand-in saves them, and readers that
// take them apart again, for the tests of the patient-data rewrite.

#include "PatientQuery.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

namespace MetadataFixtures {

// A record block: "Metadat1", the text and its NUL.
QByteArray block(const QByteArray &text);
// The record text of a block (up to its NUL), or a null array for no block.
QByteArray recordText(const QByteArray &block);
// The entries of a record text, in order.
QList<QByteArray> entries(const QByteArray &text);
// The eleven entries the patient's rewrite ends a record with.
QList<QByteArray> patientEntries(const PatientQuery::Result &patient);
// A patient with a backtick and a non-ASCII letter among its texts.
PatientQuery::Result patient(const QString &name);

bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

QImage picture();
// A preview picture as the unit stores it.
QByteArray previewJpeg();

// ---- JPEG ----
struct Segment {
    int marker;
    QByteArray data;
};
// A JPEG with the given header segments after its JFIF header.
QByteArray jpeg(const QList<Segment> &segments);
// A progressive JPEG of the picture with a restart interval, its JFIF header
// followed by the given segments, as other encoders than the unit's write it.
QByteArray progressiveJpeg(const QList<Segment> &segments);
// The header segments from the start of image to the first scan.
QList<Segment> jpegSegments(const QByteArray &bytes);
// The record blocks of a JPEG's comments, in order.
QList<QByteArray> jpegBlocks(const QByteArray &bytes);

// ---- AVI ----
QByteArray le32(qint32 value);
QByteArray chunk(const QByteArray &id, const QByteArray &data);
// A RIFF chunk of riffBody filler bytes, then the chunk area.
QByteArray avi(const QByteArray &area, int riffBody = 64);
struct Chunk {
    QByteArray id;
    QByteArray data;
};
// The chunks behind the RIFF chunk; ok false when they do not end exactly at
// the end of the file.
QList<Chunk> aviChunks(const QByteArray &bytes, bool *ok = nullptr);

// ---- MP4 ----
// A clip made by ffmpeg (empty when it is missing).
bool makeMp4(const QString &path);
bool setCoverArt(const QString &path, const QList<QByteArray> &items);
QList<QByteArray> coverArt(const QString &path, bool *valid = nullptr);
// The payload of the clip's top-level "mdat" atom; empty when the atoms do
// not tile the file exactly.
QByteArray mp4MovieData(const QByteArray &bytes);

} // namespace MetadataFixtures
