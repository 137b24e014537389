#include "UsbDrives.h"

#include "CommandRunner.h"
#include "CpfLog.h"
#include "DeviceRoot.h"
#include "PollMountsThread.h"
#include "StoredFiles.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

namespace {
const char *const kMountTable = "/proc/self/mounts";
// The drive lines of the log have always carried the button's name.
const char *const kLogTag = "UsbStatus";
// blkid's status when it finds no volume of the type asked for.
constexpr int kBlkidFoundNone = 2;
} // namespace

UsbDrives *UsbDrives::s_instance = nullptr;

UsbDrives::UsbDrives(QObject *parent)
    : QObject(parent), m_watcher(new PollMountsThread), m_scanner(new QProcess), m_retry(new QTimer(this))
{
    if (!s_instance)
        s_instance = this;
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &UsbDrives::startScan);
    connect(m_scanner, &QProcess::finished, this, &UsbDrives::scanEnded);
    connect(m_watcher, &PollMountsThread::mountChanged, this, &UsbDrives::mountChanged);
    m_watcher->start(QThread::InheritPriority);

    // A stand-in mount table under a device root is a plain file, which the
    // kernel never flags: watch it as a file as well (from every change on,
    // see watchStandInTable).
    if (DeviceRoot::isSet()) {
        m_standInWatcher = new QFileSystemWatcher(this);
        connect(m_standInWatcher, &QFileSystemWatcher::fileChanged, this, &UsbDrives::mountChanged);
    }

    mountChanged();
}

UsbDrives::~UsbDrives()
{
    if (s_instance == this)
        s_instance = nullptr;
    m_watcher->stop();
    delete m_watcher;
    m_scanner->disconnect(this);
    if (m_scanner->state() != QProcess::NotRunning) {
        m_scanner->kill();
        m_scanner->waitForFinished(1000);
    }
    delete m_scanner;
}

UsbDrives *UsbDrives::instance()
{
    return s_instance;
}

QString UsbDrives::currentUsbDir(const QString &name)
{
    // Without the service no drive is known.
    return s_instance ? s_instance->usbDir(name) : QString();
}

QStringList UsbDrives::currentDriveNames()
{
    return s_instance ? s_instance->mountedDriveNames() : QStringList();
}

QString UsbDrives::internalDir()
{
    return StoredFiles::rootDir();
}

QString UsbDrives::rootDir()
{
    return internalDir();
}

bool UsbDrives::isScanning() const
{
    return m_scanner->state() != QProcess::NotRunning;
}

bool UsbDrives::anyMounted() const
{
    for (const DriveInfo &drive : m_drives) {
        if (!drive.mountPoint.isEmpty())
            return true;
    }
    return false;
}

void UsbDrives::watchStandInTable()
{
    // A file replaced drops out of the watch, and a table that was not there
    // yet could not be watched: the thread's watch says when it came.
    const QString table = DeviceRoot::path(QLatin1String(kMountTable));
    if (m_standInWatcher && !m_standInWatcher->files().contains(table) && QFileInfo::exists(table))
        m_standInWatcher->addPath(table);
}

void UsbDrives::mountChanged()
{
    watchStandInTable();
    // A new reason to scan: the tries start again.
    m_failedScans = 0;
    if (isScanning())
        m_rescan = true;
    else
        startScan();
}

void UsbDrives::startScan()
{
    m_rescan = false;
    m_retry->stop();
    if (!CommandRunner::start(*m_scanner, QStringLiteral("blkid"), {QStringLiteral("-t"), QStringLiteral("TYPE=vfat")}))
        scanFailed(QStringLiteral("blkid could not start"));
}

void UsbDrives::scanEnded()
{
    const QByteArray output = m_scanner->readAllStandardOutput();
    if (m_scanner->exitStatus() != QProcess::NormalExit) {
        scanFailed(QStringLiteral("blkid crashed"));
        return;
    }
    const int status = m_scanner->exitCode();
    if (status != 0 && status != kBlkidFoundNone) {
        scanFailed(QStringLiteral("blkid ended with status %1").arg(status));
        return;
    }
    m_failedScans = 0;
    finishScan(output);
}

void UsbDrives::scanFailed(const QString &why)
{
    // Until a scan runs, no FAT volume can be listed.
    ++m_failedScans;
    if (m_failedScans <= ScanRetries && !m_rescan) {
        const int pause = ScanRetryMs << (m_failedScans - 1);
        CPF_LOG(WARN, kLogTag) << "drive scan failed: " << why << "; trying again in " << pause << " ms (try "
                               << m_failedScans + 1 << " of " << ScanRetries + 1 << ")";
        m_retry->start(pause);
    } else if (!m_rescan) {
        CPF_LOG(ERROR, kLogTag) << "drive scan failed: " << why << "; no drive is listed until the mount table "
                                << "changes";
    }
    finishScan({});
}

void UsbDrives::finishScan(const QByteArray &output)
{
    m_drives = DriveInfo::fromBlkid(output, mountPoint);
    Q_EMIT drivesChanged();
    for (const DriveInfo &drive : std::as_const(m_drives)) {
        CPF_LOG(DEBUG, kLogTag) << QString::asprintf("%s (%s) mounted at [%s], named [%s], port [%d]",
            qPrintable(drive.device), qPrintable(drive.uuid), qPrintable(drive.mountPoint), qPrintable(drive.name),
            drive.port);
    }
    if (m_rescan)
        startScan();
}

DriveInfo UsbDrives::drive(QString name) const
{
    if (name.isEmpty()) {
        // The default drive is the last one listed.
        if (m_drives.isEmpty() || !isUsb(m_drives.constLast().mountPoint))
            return {};
        return m_drives.constLast();
    }
    static const QRegularExpression marker(QStringLiteral("\\[[0-9]\\]"));
    name.remove(marker);
    for (const DriveInfo &drive : m_drives) {
        if (drive.name == name)
            return drive;
    }
    return {};
}

QString UsbDrives::usbDir(QString name) const
{
    return drive(name).mountPoint;
}

QStringList UsbDrives::mountedDriveNames() const
{
    QStringList names;
    for (const DriveInfo &drive : m_drives) {
        if (drive.mountPoint.isEmpty()) {
            CPF_LOG(DEBUG, kLogTag) << QString::asprintf("%s: no mount point for %s (%s)", "setupDriveButtons",
                qPrintable(drive.device), qPrintable(drive.uuid));
            continue;
        }
        if (names.contains(drive.name)) {
            CPF_LOG(ERROR, kLogTag)
                << QStringLiteral("Duplicate drive names should not be possible here. %1\n").arg(drive.name);
            names << drive.name + QLatin1Char('2');
        } else {
            names << drive.name;
        }
    }
    return names;
}
