#pragma once

#include "DicomMetadata.h"

#include <QByteArray>
#include <QMap>
#include <QString>

// Gathers what the DICOM export needs of one stored image or clip: the
// metadata record embedded in the file (through the control manager's
// extract), the picture's size (JPEG header, or the probe tool for clips) and
// the fixed values of the file's kind. One extractor serves one export run:
// the study UIDs it generates per source folder and patient last as long as
// it does.
//
// Paths are device paths ("/home/root/veltrin_data/..."); files are opened,
// and handed to tools, under the device root.
class FileMetadataExtractor : public DicomMetadata
{
public:
    static const QString SPECIFICCHARACTERSET;
    static const QString IMAGETYPE;

    // UID roots of studies, series and instances.
    static const char *const StudyRoot;
    static const char *const SeriesRoot;
    static const char *const InstanceRoot;

    struct VideoProbeResult {
        int width = 0;
        int height = 0;
        int frameCount = 0;
        double frameRate = 0.0; // frames per second
        QString codec; // the probe tool's codec name ("mpeg2video"); empty when it named none
    };

    enum class FileKind { Unsupported, Image, Clip };
    // By the lower-cased ending: ".jpg", ".jpeg" an image; ".avi", ".mp4",
    // ".mpg", ".mpeg" a clip.
    static FileKind fileKind(const QString &path);

    FileMetadataExtractor() = default;
    ~FileMetadataExtractor() override;

    // Fills map with the entries of the file's metadata record; false when
    // the file type is not supported or the record cannot be read.
    bool getFileMetadata(const QString &path, QMap<QString, QString> *map);
    // Measures a clip with the probe tool; false on any failure (result
    // untouched then).
    bool probeVideoInfo(const QString &path, VideoProbeResult *result);
    // A recorded time stamp ("3/7/2024-9:05:30") as a DICOM date or time;
    // the output is cleared first, false (output empty) when a pointer is
    // null or nothing parses.
    static bool parseDateOnly(const QString *stamp, QString *date);
    static bool parseTimeOnly(const QString *stamp, QString *time);
    // A new UID under root (DCMTK's, through the DICOM module); empty, with
    // the reason logged, when none could be made.
    QString dcmGenerateUniqueIdentifier(const char *root) const;
    // Clears the set and fills it for one file; false (the set cleared) when
    // the file type is not supported, its metadata record cannot be read, no
    // UIDs can be made, or a clip's video, as the probe tool names it, is no
    // MPEG-2 (the only kind of clip the set describes).
    bool extract(const QString &path);

    // ---- The parsers, over bytes only ----

    // The entries of a record text (KEY=value entries closed by backticks,
    // up to the first NUL): UTF-8, or Latin-1 when the bytes are no valid
    // UTF-8. Entries without a key are skipped; a later key replaces an
    // earlier one.
    static QMap<QString, QString> parseRecordText(const QByteArray &text);
    // The picture size, frame count, rate and codec of the first video stream
    // in the probe tool's INI output that is no attached picture; the frame
    // count is derived from duration and rate when the stream gives none.
    // Width or height below 1: missing.
    static VideoProbeResult parseProbeOutput(const QByteArray &output);

private:
    bool failForUids(const QString &path);
    // The study a file of folder belongs to in this run: the folder and the
    // patient its record names (key, ID, name and owner).
    static QString studyKey(const QString &folder, const QMap<QString, QString> &record);

    // Per source folder (absolute device path) and patient of this run (a
    // studyKey): the study UIDs of the set's two study fields.
    QMap<QString, QString> m_studyUids;
    QMap<QString, QString> m_studyUidBuffers;
};
