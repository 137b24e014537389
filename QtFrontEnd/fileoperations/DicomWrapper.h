#pragma once

#include <QObject>
#include <QString>
#include <QTextStream>

class DicomMetadata;

// Turns one stored JPEG image or AVI/MP4 clip into a DICOM file without
// decoding a pixel: it describes the object in the XML of the "xml2dcm" tool,
// with the pixel data naming the compressed picture or MPEG stream, and has
// the tool build the file. An AVI clip is first repackaged into MP4 (stream
// copy). The description and the temporary MP4 have fixed names, so one
// conversion runs at a time in the whole process.
//
// Paths given are device paths; files are opened, and handed to the tools,
// under the device root.
class DicomWrapper : public QObject
{
    Q_OBJECT

public:
    enum Kind { Image = 1, Clip = 2 };

    static QString descriptionPath(); // "<internal storage>/export.xml"
    static QString temporaryMp4Path(); // "<internal storage>/temp.mp4"
    // Where a DICOM file bound for a stick is built before it is copied
    // there: "<internal storage>/export.dcm".
    static QString temporaryDicomPath();
    // output with the extension of source ("jpg", "jpeg", "avi", "mp4")
    // replaced by "dcm"; empty for a source of another kind.
    static QString dicomName(const QString &output, const QString &source);
    static const char *const RepackTool;
    static const char *const BuildTool;

    DicomWrapper();
    ~DicomWrapper() override;

    // Converts source into a DICOM file. On entry output is the desired path
    // with the source's extension; that extension is replaced by "dcm". True
    // only when the builder succeeded and the output file exists; a failed
    // run leaves no output of its own, and an older file of the output's
    // name as it was.
    bool convertToDicom(const QString &source, QString &output, const DicomMetadata &metadata);
    // The same into dicomPath (a device path ending in ".dcm"), as named.
    bool convertInto(const QString &source, const QString &dicomPath, const DicomMetadata &metadata);

    // Writes the description (kind Image or Clip) at xmlPath, naming
    // pixelFile in the pixel data; source is passed along, not written.
    // Both paths are taken as they stand (not resolved again).
    bool createXmlFile(
        int kind, const char *xmlPath, const char *pixelFile, const char *source, const DicomMetadata &metadata);

    // One element line; length 0 asks for the value's own length (made
    // even). Always true.
    template <typename T>
    bool writeXmlElement(const char *tag, const char *vr, const char *name, const T &value, int length);

    // The length in characters (bytes for a literal) and the escaped
    // writing of a value.
    static int valueLength(const QString &value);
    static int valueLength(const QString *value);
    static int valueLength(const char *value);
    void writeValue(const QString &value);
    void writeValue(const QString *value);
    void writeValue(const char *value);

    // The values of a multi-valued element ("\" between them): each cut
    // to the VR's maximum length.
    static QString fitToVr(const QString &value, const char *vr);
    // One value of the VR, whatever the text holds: in the VRs where "\"
    // separates values (AE, LO, PN, SH, UC) it becomes "/" and a tab a
    // blank; a code string (CS) is upper case, any other character "_"; an
    // integer or decimal string that is no such number, or a date, time or
    // UID holding a "\", is empty; the texts that may hold a "\" (LT, ST,
    // UT) keep it. Then cut to the VR's maximum length; a person name (PN)
    // too long for it first drops its empty trailing components.
    static QString singleValue(const QString &value, const char *vr);
    // A recorded birth date ("MM/dd/yyyy", "MM/dd/yy") as "yyyyMMdd"; one
    // already in that form passes unchanged; empty when it is no date.
    static QString birthDateToDicom(const QString &recorded);

Q_SIGNALS:
    void updateFileProgress(int percent);

private:
    // named: output is the DICOM file's path already, not the source's.
    bool convertLocked(const QString &source, QString &output, const DicomMetadata &metadata, bool named);
    // Runs the builder into building with progress; true when it ended well.
    bool runBuilder(const QString &sourceFile, const QString &outputFile, const QString &building,
        const QString &output, qint64 divisor);
    bool repackAvi(const QString &source);

    QTextStream m_stream;
};
