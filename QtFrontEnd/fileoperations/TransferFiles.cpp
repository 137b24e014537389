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
#include <cerrno>
#include <cstring>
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

StickNameRecord TransferFiles::readNameRecord(bool *present) const
{
    const QString name = StickNameRecord::fileName();
    *present = m_stick.finds(QString(), name);
    const QByteArray text = m_stick.readSmallFile(name, StickNameRecord::kLargest);
    if (*present && text.isEmpty())
        CPF_LOG(WARN, LogName) << "the names record " << name << " on the USB stick cannot be read: names it lists "
                               << "are taken to be other entries'";
    return StickNameRecord::parse(text);
}

bool TransferFiles::makeFolders(const StickPlan &plan, const QString &relative, QSet<QString> &made) const
{
    const QStringList parts = QFileInfo(relative).path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    for (const QString &part : parts) {
        path += (path.isEmpty() ? QString() : QStringLiteral("/")) + part;
        if (!plan.isNew(path) || made.contains(path))
            continue;
        if (const int error = m_stick.makeFolder(path)) {
            CPF_LOG(ERROR, LogName) << "Failed to make the folder " << path << " on the USB stick: "
                                    << (error == EEXIST ? "another entry of the stick has its name"
                                                        : std::strerror(error));
            return false;
        }
        made.insert(path);
    }
    return true;
}

QStringList TransferFiles::planStickNames(StickPlan &plan, bool *placed) const
{
    static const QRegularExpression whitespace(QStringLiteral("\\s"));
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
        const QString placedName = plan.place(folders, {path, name, relative});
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
    const bool usb = m_type == ExportTransfer::UsbTransfer;
    bool recordPresent = false;
    const StickNameRecord record = usb ? readNameRecord(&recordPresent) : StickNameRecord();
    StickPlan plan([this](const QString &folder) { return m_stick.entries(folder); },
        [this](const QString &folder, const QString &name) { return m_stick.finds(folder, name); }, record);
    plan.reserve(QString(), StickNameRecord::fileName());
    bool placed = true;
    const QStringList stickNames = usb ? planStickNames(plan, &placed) : QStringList();
    if (!placed) {
        sendError(ExportTransfer::UsbTransferFailed);
        return;
    }
    QSet<QString> madeFolders;
    const std::unique_ptr<ExportSink> sink = ExportSink::make(*this, m_type, m_dicom, m_stick, m_params);
    // A failed run undoes the sink's part (the copies waiting on the stick)
    // before it says so.
    const auto fail = [&](ExportTransfer::Status status) {
        sink->discard();
        sendError(status);
    };

    // The names record takes its place with the files, before them: a
    // stick cut off part-way through the names never holds a new name that
    // the record does not explain. (A line for a name that a failed or
    // stopped run never put in place does no harm: the record is only asked
    // about names the stick holds, and the run that next places such a name
    // writes its own line.)
    if (usb && !m_files.isEmpty()) {
        const StickNameRecord after = plan.record();
        if ((recordPresent || !after.isEmpty()) && !(recordPresent && after == record)
            && !sink->write(StickNameRecord::fileName(), after.text())) {
            fail(ExportTransfer::UsbTransferFailed);
            return;
        }
    }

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
            // Made through the stick's held folder, never through a link on
            // the stick; a folder the plan found is entered, never made.
            if (!makeFolders(plan, relative, madeFolders)) {
                fail(ExportTransfer::UsbTransferFailed);
                return;
            }
            output = QDir::cleanPath(outputRoot + QLatin1Char('/') + relative);
        } else {
            output = makeOutputPath(path, outputRoot);
        }
        CPF_LOG(DEBUG, LogName) << "Input File Path: " << path;
        Q_EMIT updateFileProgress(0);
        const StagedFiles::Existing existing =
            usb && plan.isNew(stickNames.at(index)) ? StagedFiles::Existing::Refused : StagedFiles::Existing::Replaced;
        if (const ExportTransfer::Status status = sink->put({path, output, index, n, existing});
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
