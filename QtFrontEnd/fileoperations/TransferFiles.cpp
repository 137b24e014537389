#include "TransferFiles.h"

#include "CpfLog.h"
#include "DeviceRoot.h"
#include "DicomWrapper.h"
#include "DriveInfo.h"
#include "ExportSinks.h"
#include "StickPlan.h"
#include "UsbDrives.h"
#include "UsbStick.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace {
const char *const LogName = "TransferFiles";
QAtomicInt s_activeRun{0};

// path below folder, or empty when it is not below it.
QString below(const QString &folder, const QString &path)
{
    const QString prefix = folder + QLatin1Char('/');
    return path.startsWith(prefix) ? path.mid(prefix.size()) : QString();
}

// A stored file's path below the internal storage, or below the mount
// folder ("/media/<name>") of the stick it was browsed on; empty for any
// other path.
QString exportedPath(const QString &input)
{
    const QString path = QDir::cleanPath(input);
    const QString relative = below(QDir::cleanPath(UsbDrives::internalDir()), path);
    if (!relative.isEmpty() || !isUsb(path))
        return relative;
    const qsizetype mountFolderEnd = path.indexOf(QLatin1Char('/'), qsizetype(qstrlen("/media/")));
    return mountFolderEnd < 0 ? QString() : path.mid(mountFolderEnd + 1);
}
} // namespace

TransferFiles::TransferFiles(
    QStringList const &files, ExportTransfer::TransferType type, bool dicom, PacsServer::ConnectionParams const &params)
    : m_files(files), m_type(type), m_dicom(dicom), m_params(params)
{
}

void TransferFiles::setUsbFolder(const QString &folder)
{
    m_usbFolder = folder;
    m_stick = MountedFolder(DeviceRoot::path(folder));
}

void TransferFiles::setUsbStick(const UsbStick &stick)
{
    m_usbFolder = stick.readOnlyPath();
    m_stick = stick.holdMountFolder();
}

QString TransferFiles::dicomTempDir()
{
    return QDir::tempPath() + QStringLiteral("/veltrin_dicom_dir");
}

bool TransferFiles::reserveRun()
{
    return s_activeRun.testAndSetOrdered(0, 1);
}

bool TransferFiles::isRunActive()
{
    return s_activeRun.loadAcquire() != 0;
}

int TransferFiles::overallProgress(int total, int index, double fraction)
{
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    const double value = std::min(100.0, (100.0 / std::max(1, total)) * (index + clamped));
    return static_cast<int>(value);
}

bool TransferFiles::isVideo(const QString &path)
{
    const QString lower = path.toLower();
    return lower.endsWith(QLatin1String(".mp4")) || lower.endsWith(QLatin1String(".avi"))
        || lower.endsWith(QLatin1String(".mpg")) || lower.endsWith(QLatin1String(".mpeg"));
}

QString TransferFiles::messageProgress(
    bool isVideo, const QString &fileName, int index, int total, const QString &videoText, const QString &imageText)
{
    return QStringLiteral("%1 %2 (%3 of %4)...")
        .arg(isVideo ? videoText : imageText, fileName, QString::number(index + 1), QString::number(total));
}

QString TransferFiles::makeOutputPath(const QString &input, const QString &outputRoot) const
{
    return QDir::cleanPath(outputRoot + QLatin1Char('/') + QFileInfo(input).fileName());
}

QStringList TransferFiles::planStickNames(bool *placed) const
{
    static const QRegularExpression whitespace(QStringLiteral("\\s"));
    StickPlan plan([this](const QString &folder) { return m_stick.entries(folder); });
    QStringList names;
    *placed = true;
    for (const QString &file : m_files) {
        const QString path = QDir::cleanPath(file);
        const QString relative = exportedPath(path);
        if (relative.isEmpty()) {
            // Told when the run reaches it.
            names << QString();
            continue;
        }
        QList<StickPlan::Level> folders = StickPlan::foldersOf(relative);
        for (StickPlan::Level &folder : folders)
            folder.name.replace(whitespace, QStringLiteral("_"));
        QString name = QFileInfo(relative).fileName().replace(whitespace, QStringLiteral("_"));
        if (m_dicom) {
            // A file that cannot become DICOM fails its conversion first.
            const QString dicom = DicomWrapper::dicomName(name, path);
            if (!dicom.isEmpty())
                name = dicom;
        }
        const QString placedName = plan.place(folders, {path, name});
        if (placedName.isEmpty()) {
            CPF_LOG(ERROR, LogName) << "No name on the USB stick is left for " << path;
            *placed = false;
        }
        names << placedName;
    }
    return names;
}

bool TransferFiles::mayGoOn() const
{
    return m_running.fetchAndAddOrdered(0) == 1 && m_stopRequested.fetchAndAddOrdered(0) == 0;
}

void TransferFiles::stopTransfer()
{
    m_stopRequested.fetchAndStoreOrdered(1);
    m_running.fetchAndStoreOrdered(0);
}

void TransferFiles::endRun()
{
    m_running.fetchAndStoreOrdered(0);
    s_activeRun.storeRelease(0);
}

void TransferFiles::sendError(ExportTransfer::Status status)
{
    endRun();
    Q_EMIT statusUpdate(status);
    Q_EMIT finished();
}

void TransferFiles::startTransferring()
{
    QString outputRoot = m_usbFolder;
    if (m_type != ExportTransfer::UsbTransfer) {
        outputRoot = dicomTempDir();
        if (!QDir().mkpath(DeviceRoot::path(outputRoot))) {
            CPF_LOG(ERROR, LogName) << "Failed to create dicom dir";
            sendError(ExportTransfer::DicomDirFailed);
            return;
        }
    }
    // Every name the run writes on the stick is chosen before it writes
    // anything.
    bool placed = true;
    const QStringList stickNames = m_type == ExportTransfer::UsbTransfer ? planStickNames(&placed) : QStringList();
    if (!placed) {
        sendError(ExportTransfer::UsbTransferFailed);
        return;
    }
    const std::unique_ptr<ExportSink> sink = ExportSink::make(*this, m_type, m_dicom, m_stick, m_params);
    // A failed run undoes the sink's part (the copies waiting on the stick)
    // before it says so.
    const auto fail = [&](ExportTransfer::Status status) {
        sink->discard();
        sendError(status);
    };

    m_running.fetchAndStoreOrdered(1);
    const int n = static_cast<int>(m_files.size());
    int done = 0;
    for (int index = 0; index < n && mayGoOn(); ++index) {
        const QString path = QDir::cleanPath(m_files.at(index));
        QString output;
        if (m_type == ExportTransfer::UsbTransfer) {
            if (!m_stick.isStillThere()) {
                CPF_LOG(ERROR, LogName) << "the USB stick at " << m_usbFolder << " went away";
                fail(ExportTransfer::UsbTransferFailed);
                return;
            }
            const QString relative = stickNames.at(index);
            if (relative.isEmpty()) {
                CPF_LOG(ERROR, LogName) << path << " is neither in the internal storage nor on a USB stick";
                fail(ExportTransfer::UsbTransferFailed);
                return;
            }
            // Its result is not looked at: the copy that follows fails
            // where the folder is missing. Made through the stick's held
            // folder, never through a link on the stick.
            m_stick.openFolder(QFileInfo(relative).path(), true);
            output = QDir::cleanPath(outputRoot + QLatin1Char('/') + relative);
        } else {
            output = makeOutputPath(path, outputRoot);
        }
        CPF_LOG(DEBUG, LogName) << "Input File Path: " << path;
        Q_EMIT updateFileProgress(0);
        if (const ExportTransfer::Status status = sink->put({path, output, index, n});
            status != ExportTransfer::Complete) {
            fail(status);
            return;
        }
        ++done;
    }
    // Every file where it goes before the run says it ended; a run stopped
    // between files keeps the files it copied.
    if (const ExportTransfer::Status status = sink->finish(); status != ExportTransfer::Complete) {
        fail(status);
        return;
    }
    if (done == n) {
        Q_EMIT updateProgress(100, QStringLiteral("Complete."));
        Q_EMIT successDialog(m_type == ExportTransfer::UsbTransfer
                ? QStringLiteral("Transferred %1 file(s) to USB.").arg(done)
                : QStringLiteral("Uploaded %1 file(s) to PACS.").arg(done));
    }
    endRun();
    Q_EMIT statusUpdate(ExportTransfer::Complete);
    Q_EMIT cancelDialog();
    Q_EMIT finished();
}
