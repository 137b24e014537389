/*
 * Runs storescp as a child process that tests can send DICOM files to, and writes small DICOM
 * files to send. start() picks a port, launches the server and returns once it takes a connection;
 * what arrives lands in a folder of this instance, which received() lists and dumpValue() can read
 * through dcmdump. The destructor stops the server before it deletes the folder. The fixture
 * functions need no running peer and return the SOP instance UID of the file written, or an empty
 * string on failure.
 */
#include "PacsPeer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <signal.h>

namespace {
// Listening on port 0 lets the system choose. The socket closes on return, so another process can
// take the port before storescp binds it, which is why start() tries more than once. 0 means no
// port was found.
quint16 freePort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

QString newUid()
{
    char uid[100];
    dcmGenerateUniqueIdentifier(uid, SITE_INSTANCE_UID_ROOT);
    return QString::fromLatin1(uid);
}
} // namespace

PacsPeer::PacsPeer(const QStringList &options) : m_options(options)
{
    static int counter = 0;
    // Process id and counter keep peers apart, both between test programs and within one: the
    // second peer of process 4711 gets veltrin-pacs-4711-2. A folder left by an earlier process
    // with the same id is emptied first.
    m_folder = QDir::tempPath() + QStringLiteral("/veltrin-pacs-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    QDir(m_folder).removeRecursively();
    QDir().mkpath(m_folder);
}

PacsPeer::~PacsPeer()
{
    // The server has to be gone first, or it could still write into the folder being removed.
    stop();
    QDir(m_folder).removeRecursively();
}

bool PacsPeer::start()
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freePort();
        if (m_port == 0)
            continue;
        QStringList args = m_options;
        // The port comes last, as storescp's one positional argument, after the caller's options
        // and the output folder.
        args << QStringLiteral("-od") << m_folder << QString::number(m_port);
        m_process.start(QStringLiteral("storescp"), args);
        // A program that cannot be launched will not do better on another port, so there is no
        // further attempt.
        if (!m_process.waitForStarted(5000))
            return false;
        // Listening once a connection is taken. Between two tries the wait
        // is for the peer's end (the port was taken meanwhile), which ends
        // the tries at once.
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (socket.waitForConnected(200)) {
                // The connection was only a probe and is dropped without opening a DICOM
                // association.
                socket.abort();
                return true;
            }
            m_process.waitForFinished(50);
        }
        stop(); // the port was taken meanwhile: another one
    }
    return false;
}

void PacsPeer::stop()
{
    // This check matters beyond saving time: with no process running processId() is 0, and kill(0,
    // ...) would signal the test's own process group. It also makes repeated calls harmless.
    if (m_process.state() == QProcess::NotRunning)
        return;
    ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
    // SIGTERM gets three seconds to work before the process is killed outright.
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

// Bare file names, sorted; join them to folder() before opening one.
QStringList PacsPeer::received() const
{
    return QDir(m_folder).entryList(QDir::Files, QDir::Name);
}

QString PacsPeer::dumpValue(const QString &file, const QString &tag)
{
    QProcess dump;
    // -Un keeps UIDs as numbers; dcmdump would otherwise print known ones as names without
    // brackets, and the pattern below would miss them. +P limits the output to the one tag,
    // written like 0008,0018.
    dump.start(QStringLiteral("dcmdump"), {QStringLiteral("-Un"), QStringLiteral("+P"), tag, file});
    dump.waitForFinished(10000);
    const QString out = QString::fromUtf8(dump.readAllStandardOutput());
    // Takes the first bracketed value, as in "UI [1.2.840.10008.1.2.1]". Numbers of binary types
    // are printed without brackets and give an empty string, as do an absent tag and a failed
    // tool.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\[([^\\]]*)\\]")).match(out);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString PacsPeer::transferSyntax(const QString &file)
{
    return dumpValue(file, QStringLiteral("0002,0010"));
}

namespace PacsFixtures {

QString makeImage(const QString &path, const QString &syntax)
{
    QImage image(64, 48, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.scanLine(y)[x] = static_cast<uchar>((x * 4 + y) & 0xFF);
    // Only "jpeg" is told apart; any other syntax is written as Explicit VR Little Endian.
    if (syntax == QLatin1String("jpeg")) {
        const QString jpeg = path + QStringLiteral(".jpg");
        if (!image.save(jpeg, "JPG"))
            return {};
        QProcess tool;
        tool.start(QStringLiteral("img2dcm"), {jpeg, path});
        tool.waitForFinished(10000);
        // Removed before the exit code is looked at, so a failed conversion leaves no stray JPEG.
        QFile::remove(jpeg);
        if (tool.exitCode() != 0)
            return {};
        // img2dcm chose the UID, so it has to be read back from the file.
        return PacsPeer::dumpValue(path, QStringLiteral("0008,0018"));
    }
    DcmFileFormat file;
    DcmDataset *ds = file.getDataset();
    const QString uid = newUid();
    ds->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    ds->putAndInsertString(DCM_SOPInstanceUID, uid.toLatin1().constData());
    ds->putAndInsertString(DCM_StudyInstanceUID, newUid().toLatin1().constData());
    ds->putAndInsertString(DCM_SeriesInstanceUID, newUid().toLatin1().constData());
    ds->putAndInsertString(DCM_Modality, "OT");
    ds->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    ds->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    ds->putAndInsertUint16(DCM_Rows, static_cast<Uint16>(image.height()));
    ds->putAndInsertUint16(DCM_Columns, static_cast<Uint16>(image.width()));
    ds->putAndInsertUint16(DCM_BitsAllocated, 8);
    ds->putAndInsertUint16(DCM_BitsStored, 8);
    ds->putAndInsertUint16(DCM_HighBit, 7);
    ds->putAndInsertUint16(DCM_PixelRepresentation, 0);
    QByteArray pixels;
    // Rows are copied by width because QImage may pad its scan lines; the result is exactly 64 *
    // 48 = 3072 bytes.
    for (int y = 0; y < image.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(image.constScanLine(y)), image.width());
    ds->putAndInsertUint8Array(DCM_PixelData, reinterpret_cast<const Uint8 *>(pixels.constData()),
        static_cast<unsigned long>(pixels.size()));
    if (file.saveFile(path.toLocal8Bit().constData(), EXS_LittleEndianExplicit).bad())
        return {};
    return uid;
}

QString makeClip(const QString &path, int size)
{
    DcmFileFormat file;
    DcmDataset *ds = file.getDataset();
    const QString uid = newUid();
    ds->putAndInsertString(DCM_SOPClassUID, UID_VideoPhotographicImageStorage);
    ds->putAndInsertString(DCM_SOPInstanceUID, uid.toLatin1().constData());
    ds->putAndInsertString(DCM_StudyInstanceUID, newUid().toLatin1().constData());
    ds->putAndInsertString(DCM_SeriesInstanceUID, newUid().toLatin1().constData());
    ds->putAndInsertString(DCM_Modality, "XC");
    ds->putAndInsertString(DCM_PhotometricInterpretation, "YBR_PARTIAL_420");
    ds->putAndInsertUint16(DCM_SamplesPerPixel, 3);
    ds->putAndInsertUint16(DCM_Rows, 240);
    ds->putAndInsertUint16(DCM_Columns, 320);
    ds->putAndInsertUint16(DCM_BitsAllocated, 8);
    ds->putAndInsertUint16(DCM_BitsStored, 8);
    ds->putAndInsertUint16(DCM_HighBit, 7);
    ds->putAndInsertUint16(DCM_PixelRepresentation, 0);
    ds->putAndInsertString(DCM_NumberOfFrames, "50");

    QByteArray stream(size, Qt::Uninitialized);
    // The stream is a byte pattern repeating after 256 bytes, not video that could be decoded;
    // byte 9 is 279 & 0xFF = 23.
    for (int i = 0; i < size; ++i)
        stream[i] = static_cast<char>((i * 31) & 0xFF);
    // Ownership moves upwards: the sequence takes its items, the pixel data takes the sequence and
    // the dataset takes the pixel data, so nothing is deleted here. The offset table has to be the
    // first item inserted.
    auto *sequence = new DcmPixelSequence(DCM_PixelSequenceTag);
    sequence->insert(new DcmPixelItem(DCM_PixelItemTag)); // empty offset table
    auto *fragment = new DcmPixelItem(DCM_PixelItemTag);
    fragment->putUint8Array(reinterpret_cast<const Uint8 *>(stream.constData()), static_cast<Uint32>(size));
    sequence->insert(fragment);
    auto *pixelData = new DcmPixelData(DCM_PixelData);
    pixelData->putOriginalRepresentation(EXS_MPEG4HighProfileLevel4_1, nullptr, sequence);
    ds->insert(pixelData);
    // The file is saved in the syntax of the stored representation, since the MPEG-4 stream cannot
    // be converted to another.
    if (file.saveFile(path.toLocal8Bit().constData(), EXS_MPEG4HighProfileLevel4_1).bad())
        return {};
    return uid;
}

} // namespace PacsFixtures
