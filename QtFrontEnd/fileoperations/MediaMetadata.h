#pragma once

#include "PatientQuery.h"

#include <QString>
#include <QStringList>

class Ilc_MetaData;
struct jpeg_common_struct;

// Rewrites the patient keys of the metadata record inside stored images and
// clips (JPEG comment, AVI chunk, MP4 cover-art item), so that files moved to
// another patient name that patient. Every other key and every other part of
// a file stays as it was.
class MediaMetadata
{
public:
    explicit MediaMetadata(const QStringList &paths);
    virtual ~MediaMetadata();

    // Rewrites every file of the list by its extension (others are skipped);
    // true only when every handled file succeeded. A file whose rewritten
    // copy replaced it, but whose folder could not be flushed after, counts
    // as failed; with carried, the caller still learns that every handled
    // file now carries the patient.
    bool updateMetadata(const PatientQuery::Result &patient, bool *carried = nullptr);

    // Writes the rewritten copy of one file under its temporary name
    // (FileReplace::temporaryPath) and leaves the file itself as it is: the
    // caller puts the copy in its place (FileReplace::commit) or drops it
    // (FileReplace::discard). False, leaving no copy, when the file cannot
    // take the patient; a file of a kind that is not rewritten gets no copy,
    // is no failure and leaves handled false.
    static bool writeRewrittenCopy(const QString &path, const PatientQuery::Result &patient, bool *handled);

    static bool updateImageMetadata(const QString &path, const PatientQuery::Result &patient);
    static bool updateAviMetadata(const QString &path, const PatientQuery::Result &patient);
    static bool updateMp4Metadata(const QString &path, const PatientQuery::Result &patient);
    // Writes the eleven patient keys into record.
    static void applyPatientAttributes(Ilc_MetaData &record, const PatientQuery::Result &patient);
    // Reads an AVI clip's record; true when one was loaded.
    static bool loadAviMetadata(const QString &path, Ilc_MetaData &record);
    // Appends a metadata chunk to an AVI clip.
    static bool appendAviMetadata(const QString &path, Ilc_MetaData &record);
    // The error exit of the JPEG rewrite.
    static void handleJpegErrorExit(jpeg_common_struct *info);

private:
    using CopyWriter = bool (*)(const QString &, const PatientQuery::Result &);
    // The writer of a file's rewritten copy, by its extension; null for a
    // kind that is not rewritten.
    static CopyWriter copyWriter(const QString &path);
    static bool writeImageCopy(const QString &path, const PatientQuery::Result &patient);
    static bool writeAviCopy(const QString &path, const PatientQuery::Result &patient);
    static bool writeMp4Copy(const QString &path, const PatientQuery::Result &patient);

    QStringList m_paths;
};
