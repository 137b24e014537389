#include "TransferFiles.h"

#include "CpfLog.h"
#include "DeviceRoot.h"
#include "DicomWrapper.h"
#include "DriveInfo.h"
#include "ExportSinks.h"
#include "StagedFiles.h"
#include "StickNames.h"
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
#include <sys/statvfs.h>

namespace {
const char *const LogName = "TransferFiles";
QAtomicInt s_activeRun{0};

// path below folder, or empty when it is not below it.
QString below(const QString &folder, const QString &path)
{
    const QString prefix = folder + QLatin1Char('/');
    return path.startsWith(prefix) ? path.mid(prefix.size()) : QString();
}

// The mount folder ("/media/<name>") of a stored file browsed on a stick;
// empty for any other path.
QString mountFolderOf(const QString &path)
{
    if (!isUsb(path))
        return QString();
    const qsizetype mountFolderEnd = path.indexOf(QLatin1Char('/'), qsizetype(qstrlen("/media/")));
    return mountFolderEnd < 0 ? QString() : path.left(mountFolderEnd);
}

// A stored file's path below the internal storage, or below the mount
// folder of the stick it was browsed on; empty for any other path.
QString exportedPath(const QString &input)
{
    const QString path = QDir::cleanPath(input);
    const QString relative = below(QDir::cleanPath(UsbDrives::internalDir()), path);
    if (!relative.isEmpty())
        return relative;
    const QString mountFolder = mountFolderOf(path);
    return mountFolder.isEmpty() ? QString() : below(mountFolder, path);
}

// A name of the unit as an export writes it before the naming rule.
QString withoutBlanks(QString name)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s"));
    return name.replace(whitespace, QStringLiteral("_"));
}

// The unit path that a file's path on a stick stands for, by that stick's
// names record: each level through the record's line for it, where the
// line's name is one the rule gives its unit path and that path goes on
// from the levels above; otherwise the level's own name.
QString unitPathFromStick(const QString &stickRelative, const StickNameRecord &record)
{
    const QStringList parts = stickRelative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString stickPath;
    QString unitPath;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        stickPath = StickPlan::joined(stickPath, parts.at(i));
        const QString recorded = record.unitPathOf(stickPath);
        const bool isFolder = i + 1 < parts.size();
        const bool honoured = !recorded.isEmpty() && StickPlan::parentOf(recorded) == unitPath
            && StickNames::isSpellingOf(
                parts.at(i), StickNames::stickName(withoutBlanks(StickPlan::lastPart(recorded))), isFolder);
        unitPath = honoured ? recorded : StickPlan::joined(unitPath, parts.at(i));
    }
    return unitPath;
}

// The names record at name in a stick's folder: empty when it is not there
// or cannot be read, which is logged (what shows is that a name only the
// record could tell apart gets a new name).
StickNameRecord readRecordOf(const MountedFolder &stick, const QString &where, bool *present)
{
    const QString name = StickNameRecord::fileName();
    *present = stick.finds(QString(), name);
    if (!*present)
        return StickNameRecord::parse(QByteArray()); // nothing, and not whole
    const QByteArray text = stick.readSmallFile(name, StickNameRecord::kLargest);
    bool readable = false;
    const StickNameRecord record = StickNameRecord::parse(text, &readable);
    if (text.isEmpty() || !readable)
        CPF_LOG(WARN, LogName) << "the names record " << name << " on " << where
                               << " cannot be read (empty, no file, over 4 MiB or no UTF-8 text): a name only it "
                                  "could tell apart is taken as another entry's";
    return record;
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
    return readRecordOf(m_stick, QStringLiteral("the USB stick"), present);
}

const StickNameRecord &TransferFiles::sourceRecord(const QString &mountFolder) const
{
    auto known = m_sourceRecords.find(mountFolder);
    if (known == m_sourceRecords.end()) {
        bool present = false;
        known = m_sourceRecords.insert(
            mountFolder, readRecordOf(MountedFolder(DeviceRoot::path(mountFolder)), mountFolder, &present));
    }
    return known.value();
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

ExportTransfer::Status TransferFiles::planStickNames(StickPlan &plan, QStringList *names) const
{
    ExportTransfer::Status status = ExportTransfer::Complete;
    for (const QString &file : m_files) {
        const QString path = QDir::cleanPath(file);
        QString relative = exportedPath(path);
        if (relative.isEmpty()) {
            // Told when the run reaches it.
            *names << QString();
            continue;
        }
        if (const QString mountFolder = mountFolderOf(path); !mountFolder.isEmpty()) {
            // Nothing is copied onto itself, nor onto the stick it lies on
            // (its mount folder, by whatever path).
            const QString source = QFileInfo(DeviceRoot::path(mountFolder)).canonicalFilePath();
            if (QDir::cleanPath(mountFolder) == QDir::cleanPath(m_usbFolder)
                || (!source.isEmpty() && source == QFileInfo(m_stick.path()).canonicalFilePath())) {
                CPF_LOG(ERROR, LogName) << path << " lies on the USB stick the run writes to";
                return ExportTransfer::SameUsbStick;
            }
            relative = unitPathFromStick(relative, sourceRecord(mountFolder));
        }
        QList<StickPlan::Level> folders = StickPlan::foldersOf(relative);
        for (StickPlan::Level &folder : folders)
            folder.name = withoutBlanks(folder.name);
        QString name = withoutBlanks(QFileInfo(relative).fileName());
        if (m_dicom) {
            // A file that cannot become DICOM fails its conversion first.
            const QString dicom = DicomWrapper::dicomName(name, path);
            if (!dicom.isEmpty())
                name = dicom;
        }
        const QString placedName = plan.place(folders, {path, name, relative});
        if (placedName.isEmpty()) {
            CPF_LOG(ERROR, LogName) << "No name on the USB stick is left for " << path;
            status = ExportTransfer::UsbTransferFailed;
        }
        *names << placedName;
    }
    return status;
}

bool TransferFiles::putNameRecord(ExportSink &sink, const StickNameRecord &record) const
{
    if (const int error = sink.replaceNow(StickNameRecord::fileName(), record.text())) {
        CPF_LOG(ERROR, LogName) << "the names record " << StickNameRecord::fileName()
                                << " cannot be put on the USB stick: " << std::strerror(error);
        return false;
    }
    return true;
}

ExportTransfer::Status TransferFiles::stickFailure() const
{
    // Whatever the step was told (the one that meets FAT damage hears "I/O
    // error", the kernel then turns the stick read-only), a stick that
    // takes no writes says so.
    struct statvfs now {
    };
    if (m_stick.isValid() && ::fstatvfs(m_stick.fd(), &now) == 0 && (now.f_flag & ST_RDONLY) != 0) {
        CPF_LOG(ERROR, LogName) << "the USB stick at " << m_usbFolder << " takes no writes";
        return ExportTransfer::UsbReadOnly;
    }
    return ExportTransfer::UsbTransferFailed;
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
    // What else the unit holds where a run's entries lie: a name of the
    // stick that another entry could have is never taken on the say of a
    // record that does not list it.
    const bool dicom = m_dicom;
    plan.setUnitListing([dicom](const QString &unitFolder) {
        QList<StickPlan::UnitEntry> entries;
        const QDir folder(DeviceRoot::path(StickPlan::joined(UsbDrives::internalDir(), unitFolder)));
        for (const QFileInfo &entry :
            folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            QString wanted = withoutBlanks(entry.fileName());
            if (dicom && !entry.isDir()) {
                const QString dicomName = DicomWrapper::dicomName(wanted, entry.fileName());
                if (!dicomName.isEmpty())
                    wanted = dicomName;
            }
            entries.append({entry.fileName(), wanted});
        }
        return entries;
    });
    QStringList stickNames;
    if (usb) {
        if (const ExportTransfer::Status refused = planStickNames(plan, &stickNames);
            refused != ExportTransfer::Complete) {
            sendError(refused);
            return;
        }
    }
    QSet<QString> madeFolders;
    const std::unique_ptr<ExportSink> sink = ExportSink::make(*this, m_type, m_dicom, m_stick, m_params);
    // The record as it stands on the stick.
    StickNameRecord onTheStick = record;
    bool onTheStickPresent = recordPresent;
    // A run that ended before it made every name it planned leaves the
    // record of the names the stick holds for the unit: no line for a name
    // it never made, which a PC could take meanwhile.
    const auto settleRecord = [&] {
        if (!onTheStickPresent || !m_stick.isStillThere())
            return;
        const QStringList placedFiles = sink->placed();
        const QSet<QString> placed(placedFiles.cbegin(), placedFiles.cend());
        const StickNameRecord held = plan.record(
            [&](const QString &stickPath) { return madeFolders.contains(stickPath) || placed.contains(stickPath); });
        if (!recordPresent && held.isEmpty()) {
            // The stick had no record and needs none: it is left as it was.
            if (StagedFiles::removeFile(m_stick.fd(), StickNameRecord::fileName(), [this] { return m_stick.flush(); })
                == 0)
                onTheStickPresent = false;
            return;
        }
        if (!(held == onTheStick) && putNameRecord(*sink, held))
            onTheStick = held;
    };
    // A failed run undoes the sink's part (the copies waiting on the stick)
    // before it says so.
    const auto fail = [&](ExportTransfer::Status status) {
        sink->discard();
        if (usb) {
            settleRecord();
            if (status == ExportTransfer::UsbTransferFailed)
                status = stickFailure();
        }
        sendError(status);
    };

    // The names record in place, and on the medium, before the run makes
    // any name it explains (a folder, a file's final name): whatever the
    // order in which the kernel writes the stick's folders out, and
    // wherever the stick is cut off, the stick never holds a name of the
    // unit that its record does not explain.
    // A whole record is also written where an entry took a name that
    // another entry of the unit could have: a later run then knows that a
    // name it does not list is the unit's own.
    if (usb && !m_files.isEmpty()) {
        if (plan.recordChanges(recordPresent)) {
            const StickNameRecord after = plan.record();
            if (!putNameRecord(*sink, after)) {
                fail(ExportTransfer::UsbTransferFailed);
                return;
            }
            onTheStick = after;
            onTheStickPresent = true;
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
    if (usb && done < n)
        settleRecord();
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
