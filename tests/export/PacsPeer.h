#pragma once

// DCMTK's storescp as the PACS of a test: started on a free port found at
// run time, storing into its own folder, stopped by its process id.

#include <QProcess>
#include <QString>
#include <QStringList>

class PacsPeer
{
public:
    // options: storescp's own ("+xa", "--refuse", ...).
    explicit PacsPeer(const QStringList &options = {QStringLiteral("+xa")});
    ~PacsPeer();
    bool start();
    void stop();
    quint16 port() const { return m_port; }
    QString folder() const { return m_folder; }
    // The files received, by name.
    QStringList received() const;
    // The value of a tag ("(0008,0018)") in a DICOM file, through dcmdump.
    static QString dumpValue(const QString &file, const QString &tag);
    // The file's transfer syntax UID, through dcmdump.
    static QString transferSyntax(const QString &file);

private:
    QStringList m_options;
    QString m_folder;
    QProcess m_process;
    quint16 m_port = 0;
};

namespace PacsFixtures {
// A Secondary Capture image, 8-bit grey, written in the given transfer
// syntax ("jpeg": JPEG baseline through img2dcm; "explicit": Explicit VR
// Little Endian). Returns its SOP instance UID, empty on failure.
QString makeImage(const QString &path, const QString &syntax);
// A video photographic object with an MPEG-4 stream of size bytes.
QString makeClip(const QString &path, int size);
} // namespace PacsFixtures
