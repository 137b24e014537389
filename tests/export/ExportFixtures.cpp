/*
 * Writes the stored images and clips that export tests read, damages them on request, and sets up
 * the simulated unit they live on. A record is text of KEY=value entries, each closed by a
 * backtick; it is framed as a block and embedded in a JPEG, or added to a clip once ffmpeg has
 * written it. The damaging functions rewrite a file in place and return false when its bytes lack
 * the expected shape. The file functions work on host paths, while Environment hands out device
 * paths and hostPath() maps them below its root. Check ready() before using the control manager.
 */
#include "ExportFixtures.h"

#include "BootEnvironment.h"
#include "ControlManagerSim.h"
#include "Ctl_MgrIf.h"
#include "ExportTools.h"
#include "SavedMedia.h"
#include "TestDeviceRoot.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

namespace ExportFixtures {

QByteArray bellaRecord()
{
    return "PATIENT_NAME=Bella`PATIENT_ID=B-17`PATIENT_BIRTHDATE=03/14/2019`PATIENT_GENDER=F`"
           "CLINIC_NAME=Town Vets`MODEL_ID=ZOL3`SERIAL_NUMBER=SN0042`FIRMWARE_VERSION=2.1.0`PROBE_TYPE=C5-2`"
           "ULTRASOUND_WIDTH=800`ULTRASOUND_HEIGHT=600`CURRENT_TIME=3/7/2024-9:05:30`FRAME_NUMBER=7`"
           "ULTRASOUND_SCALE=250000`";
}

// The NUL is added as a char, because a "\0" string literal would append nothing. An empty text
// still gives a block of 9 bytes.
QByteArray block(const QByteArray &recordText)
{
    return QByteArray("Metadat1") + recordText + '\0';
}

QByteArray noise(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &byte : bytes)
        byte = char(generator.generate() & 0xFF);
    return bytes;
}

// A missing file and an empty one both give an empty array, so the damaging functions fail on
// either.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool makeJpeg(const QString &path, const QByteArray &recordText, const QSize &size)
{
    // An empty text means no block at all, not a block with nothing in it.
    const QByteArray jpeg = sim::SavedMedia::encodeJpeg(
        sim::SavedMedia::syntheticScan(size), recordText.isEmpty() ? QByteArray() : block(recordText));
    return !jpeg.isEmpty() && writeFile(path, jpeg);
}

bool makeClip(const QString &path, const QByteArray &container, const QByteArray &recordText, const QByteArray &encoder)
{
    // ffmpeg does not create folders, so the parent has to exist before it runs.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return false;
    QProcess process;
    process.start(ffmpeg,
        {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=320x240:rate=25"), QStringLiteral("-t"), QStringLiteral("2"),
            QStringLiteral("-c:v"), QString::fromLatin1(encoder), QStringLiteral("-f"), QString::fromLatin1(container),
            path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return false;
    const QByteArray preview
        = sim::SavedMedia::encodeJpeg(sim::SavedMedia::syntheticScan(QSize(160, 120)));
    // Record and preview go in after ffmpeg has exited, since it writes the whole file itself. Any
    // container other than "avi" is tagged as MP4.
    return container == "avi" ? sim::SavedMedia::appendAviChunks(path, preview, block(recordText))
                              : sim::SavedMedia::tagMp4(path, preview, block(recordText));
}

bool truncateJpegHeader(const QString &path)
{
    const QByteArray bytes = readFile(path);
    // FF C0 starts a baseline frame header, which holds the height and width. The test for > 0
    // also refuses -1, a file without that marker.
    const qsizetype frame = bytes.indexOf(QByteArray("\xff\xc0", 2));
    return frame > 0 && writeFile(path, bytes.left(frame));
}

bool dropMp4Index(const QString &path)
{
    // The clip's one track box renamed to free space: the moov box with its
    // record stays, the frames and their tables are lost to every reader.
    QByteArray bytes = readFile(path);
    const qsizetype at = bytes.indexOf("trak");
    // Four size bytes precede a box name, and the test also catches -1. A second track is refused
    // because it would stay readable.
    if (at < 4 || bytes.indexOf("trak", at + 4) >= 0)
        return false;
    // Both names are four bytes long, so box sizes and file offsets stay valid.
    bytes.replace(at, 4, "free");
    return writeFile(path, bytes);
}

bool cutAviChunk(const QString &path)
{
    QByteArray bytes = readFile(path);
    if (bytes.size() < 12 || !bytes.startsWith("RIFF"))
        return false;
    const quint32 riff = qFromLittleEndian<quint32>(bytes.constData() + 4);
    // The RIFF size leaves out its own 8-byte header and the pad byte of an odd body: a size of
    // 1003 ends at 8 + 1003 + 1 = 1012.
    const qsizetype riffEnd = 8 + qsizetype(riff) + (riff & 1);
    if (riffEnd > bytes.size())
        return false;
    const QByteArray behind = bytes.mid(riffEnd);
    // Half the RIFF body, rounded to an even length, and a RIFF size that says so.
    const quint32 cut = (riff / 2) & ~quint32(1);
    // With a RIFF size of 1003, cut is 501 rounded down to 500, and 508 bytes are kept ahead of
    // what followed the RIFF.
    QByteArray out = bytes.left(8 + cut);
    qToLittleEndian<quint32>(cut, out.data() + 4);
    return writeFile(path, out + behind);
}

Environment::Environment()
    : m_root(std::make_unique<TestDeviceRoot>())
{
    const QString root = m_root->path();
    QDir().mkpath(root + QStringLiteral("/tmp"));
    QDir().mkpath(root + QStringLiteral("/home/root/veltrin_data"));
    const sim::BootEnvironment boot(root);
    boot.install();
    const QString model = qEnvironmentVariable("VELTRIN_TEST_MODEL_ID");
    boot.set(QStringLiteral("modelId"), model.isEmpty() ? QStringLiteral("ZOL3") : model);
    // The unit's serial number, which the names records on its sticks name.
    boot.set(QStringLiteral("serialId"), QStringLiteral("SN0042"));
    // On this early return m_controlManager stays null and m_ready false.
    if (!sim::ExportTools::install(root))
        return;
    // On a port the system chose, so that tests run side by side.
    m_controlManager = std::make_unique<sim::ControlManagerSim>(0, CPF_LOOPBACK_HOST);
    m_ready = m_controlManager->start() == CPF_OK
        && Ctl_MgrIf::Instance(CPF_LOOPBACK_HOST, m_controlManager->port())->port() == m_controlManager->port();
}

// Defined here because the header only forward-declares the types that the unique_ptr members
// delete.
Environment::~Environment() = default;

QString Environment::dataPath(const QString &relative) const
{
    const QString device = QStringLiteral("/home/root/veltrin_data/") + relative;
    QDir().mkpath(QFileInfo(hostPath(device)).absolutePath());
    return device;
}

QString Environment::hostPath(const QString &devicePath) const
{
    return m_root->file(devicePath);
}

bool Environment::saveClip(const QString &devicePath)
{
    if (!m_controlManager || Ctl_MgrIf::Instance()->saveVideo(devicePath.toUtf8().constData()) != CPF_OK)
        return false;
    // An accepted request is not yet a written file, so the wait comes before the result and the
    // file are looked at.
    m_controlManager->waitForSave();
    return m_controlManager->lastSaveResult() == CPF_OK && QFileInfo::exists(hostPath(devicePath));
}

} // namespace ExportFixtures
