#include "TransferFiles.h"

#include "CpfLog.h"
#include "DeviceRoot.h"
#include "DicomWrapper.h"
#include "DriveInfo.h"
#include "ExportSinks.h"
#include "ReservedStickNames.h"
#include "StagedFiles.h"
#include "StickNames.h"
#include "StickPlan.h"
#include "StickRecords.h"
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

// A name of the unit as an export writes it before the naming rule.
QString withoutBlanks(QString name)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s"));
    return name.replace(whitespace, QStringLiteral("_"));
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

QString TransferFiles::resultText(int done, const QStringList &withoutDicomForm) const
{
    const bool usb = m_type == ExportTransfer::UsbTransfer;
    // A PACS run leaves out what it cannot store; a stick takes it as it is.
    const int counted = usb ? done : done - int(withoutDicomForm.size());
    QString text = usb ? QStringLiteral("Transferred %1 file(s) to USB.").arg(counted)
                       : QStringLiteral("Uploaded %1 file(s) to PACS.").arg(counted);
    if (withoutDicomForm.isEmpty())
        return text;
    // Each name once (every flock's results are "Sheep.csv"), a few at most.
    QStringList names = withoutDicomForm;
    names.removeDuplicates();
    constexpr int kShown = 3;
    const bool more = names.size() > kShown;
    const QString shown =
        names.mid(0, kShown).join(QStringLiteral(", ")) + (more ? QStringLiteral(", ...") : QString());
    text += QLatin1Char('\n');
    const QString count = QString::number(withoutDicomForm.size());
    text += usb
        ? QStringLiteral("%1 file(s) with no DICOM form copied as they are: %2").arg(count, shown)
        : QStringLiteral("%1 file(s) with no DICOM form left out (a PACS stores DICOM only): %2").arg(count, shown);
    return text;
}

QString TransferFiles::makeOutputPath(const QString &input, const QString &outputRoot) const
{
    return QDir::cleanPath(outputRoot + QLatin1Char('/') + QFileInfo(input).fileName());
}

const StickNameRecord &TransferFiles::sourceRecord(const QString &mountFolder, const QString &recordFolder) const
{
    const QString where = StickPlan::joined(mountFolder, recordFolder);
    auto known = m_sourceRecords.find(where);
    if (known == m_sourceRecords.end())
        known = m_sourceRecords.insert(
            where, StickRecords::read(MountedFolder(DeviceRoot::path(mountFolder)), recordFolder, mountFolder).record);
    return known.value();
}

void TransferFiles::levelsOnStick(const QString &mountFolder, const QString &stickRelative,
    QList<StickPlan::Level> *folders, StickPlan::Level *file) const
{
    QString below;
    const QString recordFolder = StickRecords::folderOf(stickRelative, &below);
    const StickNameRecord &record = sourceRecord(mountFolder, recordFolder);
    const QStringList parts = below.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString stickPath;
    QString unitPath;
    bool known = true;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        const bool isFolder = i + 1 < parts.size();
        stickPath = StickPlan::joined(stickPath, part);
        QString unitName;
        if (known) {
            // Another unit's record says which of that unit's entries a
            // name is: none of this unit's.
            const StickNameRecord::Line *line = record.speaksFor(m_unit) ? record.line(stickPath) : nullptr;
            if (line && line->isFolder == isFolder
                && StickNames::isSpellingOf(part, StickNames::stickName(withoutBlanks(line->unitName)), isFolder))
                unitName = line->unitName;
            else if (const QString own = i == 0 && isFolder ? StickPlan::productFolder(part) : QString();
                     !own.isEmpty())
                unitName = own; // the product's own top folders, whatever the record says
            else
                known = false;
        }
        StickPlan::Level level;
        if (known) {
            unitPath = StickPlan::joined(unitPath, unitName);
            level = {unitName, withoutBlanks(unitName), unitPath};
        } else {
            // Nobody can say whose: an entry of its own, of no unit path.
            level = {QLatin1Char('?') + StickPlan::joined(mountFolder, StickPlan::joined(recordFolder, stickPath)),
                withoutBlanks(part), QString()};
        }
        if (isFolder)
            folders->append(level);
        else
            *file = level;
    }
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
    const QString internal = QDir::cleanPath(UsbDrives::internalDir());
    for (const QString &file : m_files) {
        const QString path = QDir::cleanPath(file);
        QList<StickPlan::Level> folders;
        StickPlan::Level level;
        if (const QString relative = below(internal, path); !relative.isEmpty()) {
            folders = StickPlan::foldersOf(relative);
            for (StickPlan::Level &folder : folders)
                folder.name = withoutBlanks(folder.name);
            level = {path, withoutBlanks(QFileInfo(relative).fileName()), relative};
        } else if (const QString mountFolder = mountFolderOf(path); !mountFolder.isEmpty()) {
            // Nothing is copied onto itself, nor onto the stick it lies on
            // (its mount folder, by whatever path).
            const QString source = QFileInfo(DeviceRoot::path(mountFolder)).canonicalFilePath();
            if (QDir::cleanPath(mountFolder) == QDir::cleanPath(m_usbFolder)
                || (!source.isEmpty() && source == QFileInfo(m_stick.path()).canonicalFilePath())) {
                CPF_LOG(ERROR, LogName) << path << " lies on the USB stick the run writes to";
                return ExportTransfer::SameUsbStick;
            }
            levelsOnStick(mountFolder, below(mountFolder, path), &folders, &level);
            level.identity = path;
        }
        if (level.name.isEmpty()) {
            // Neither stored nor on a stick: told when the run reaches it.
            *names << QString();
            continue;
        }
        if (m_dicom) {
            // A file that has no DICOM form goes as it is, under its own
            // name.
            const QString dicom = DicomWrapper::dicomName(level.name, path);
            if (!dicom.isEmpty())
                level.name = dicom;
        }
        const QString placedName = plan.place(folders, level);
        if (placedName.isEmpty()) {
            CPF_LOG(ERROR, LogName) << "No name on the USB stick is left for " << path;
            status = ExportTransfer::UsbTransferFailed;
        }
        *names << placedName;
    }
    return status;
}

int TransferFiles::putNameRecord(ExportSink &sink, const QByteArray &text, bool *inPlace) const
{
    const int error = sink.replaceNow(StickNameRecord::fileName(), text, inPlace);
    if (error == EISDIR)
        CPF_LOG(ERROR, LogName) << "a folder named " << StickNameRecord::fileName()
                                << " on the USB stick stands where the names record goes";
    else if (error != 0)
        CPF_LOG(ERROR, LogName) << "the names record " << StickNameRecord::fileName()
                                << " cannot be put on the USB stick: " << std::strerror(error);
    return error;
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
    m_unit = usb ? StickRecords::unitSerial() : QString();
    const StickRecords::Read read =
        usb ? StickRecords::read(m_stick, QString(), QStringLiteral("the USB stick")) : StickRecords::Read();
    if (read.record.isWhole() && !read.record.speaksFor(m_unit))
        CPF_LOG(WARN, LogName) << "the names record on the USB stick is "
                               << (read.record.unit() && !read.record.unit()->isEmpty()
                                          ? QStringLiteral("the one of the unit ") + *read.record.unit()
                                          : QStringLiteral("of no unit known"))
                               << ", not this unit's: no name there is taken for an entry of this unit's, each "
                                  "gets a new one";
    StickPlan plan(
        [this](const QString &folder) {
            QList<StickPlan::Entry> entries;
            for (const MountedFolder::Entry &entry : m_stick.listing(folder))
                entries.append({entry.name, entry.isFolder});
            return entries;
        },
        [this](const QString &folder, const QString &name) { return m_stick.finds(folder, name); }, read.record,
        m_unit);
    plan.reserve(&ReservedStickNames::isReserved);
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
    // The record this run put on the stick, when it put one.
    bool recordWritten = false;
    QByteArray written;
    // A run that ended before it made every name it planned leaves the
    // record of the names the stick holds for the unit: no line for a name
    // it never made, which a PC could take meanwhile; and a stick that had
    // no record, where the run made nothing, as it was.
    const auto settleRecord = [&] {
        if (!recordWritten || !m_stick.isStillThere())
            return;
        const QStringList placedFiles = sink->placed();
        const QSet<QString> placed(placedFiles.cbegin(), placedFiles.cend());
        if (!read.present && madeFolders.isEmpty() && placed.isEmpty()) {
            if (StagedFiles::removeFile(m_stick.fd(), StickNameRecord::fileName(), [this] { return m_stick.flush(); })
                == 0)
                recordWritten = false;
            return;
        }
        const QByteArray held = plan.record([&](const QString &stickPath) {
                                        return madeFolders.contains(stickPath) || placed.contains(stickPath);
                                    })
                                    .text();
        bool inPlace = false;
        if (held != written && (putNameRecord(*sink, held, &inPlace) == 0 || inPlace))
            written = held;
        sink->discard(); // what the settling left behind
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
    // unit that its record does not explain. A run that read no whole
    // record writes one all the same: what it lists is all a later run
    // takes as the unit's, every other name stays in doubt.
    if (usb && !m_files.isEmpty()) {
        // The lines compared, not the texts: a stick whose whole record of
        // this unit already says all the run will make is not written to
        // for it.
        const StickNameRecord planned = plan.record();
        if (!read.record.speaksFor(m_unit) || !(planned == read.record)) {
            const QByteArray after = planned.text();
            bool inPlace = false;
            const int error = putNameRecord(*sink, after, &inPlace);
            if (inPlace) {
                recordWritten = true;
                written = after;
            }
            if (error != 0) {
                fail(error == EISDIR ? ExportTransfer::NamesRecordBlocked : ExportTransfer::UsbTransferFailed);
                return;
            }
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
        Q_EMIT successDialog(resultText(done, sink->withoutDicomForm()));
    }
    endRun();
    Q_EMIT statusUpdate(ExportTransfer::Complete);
    Q_EMIT cancelDialog();
    Q_EMIT finished();
}
