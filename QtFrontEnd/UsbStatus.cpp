#include "UsbStatus.h"

#include "ButtonBar.h"
#include "CommandRunner.h"
#include "CpfLog.h"
#include "DeviceRoot.h"
#include "EnumField.h"
#include "PollMountsThread.h"
#include "SmartDialog.h"
#include "UsbDialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QRegularExpression>

UsbStatus *UsbStatus::s_instance = nullptr;

namespace {
const char *const kMountTable = "/proc/self/mounts";
const char *const kNoDrive = ":/icons/usb-disconnected-48.png";
const char *const kMounted = ":/icons/usb-48.png";
const char *const kNotMounted = ":/icons/usb-connected-48.png";
constexpr int kIconWidth = 24;
} // namespace

UsbStatus *UsbStatus::Instance(QWidget *parent)
{
    if (!s_instance)
        s_instance = new UsbStatus(parent);
    return s_instance;
}

UsbStatus::UsbStatus(QWidget *parent)
    : QPushButton(parent), m_watcher(new PollMountsThread), m_scanner(new QProcess)
{
    s_instance = this;
    setStyleSheet(QStringLiteral("background: transparent; border: none"));
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, &UsbStatus::clicked);

    connect(m_scanner, &QProcess::finished, this, &UsbStatus::getDriveListFinished);
    connect(m_watcher, &PollMountsThread::mountChanged, this, &UsbStatus::mountChanged);
    m_watcher->start(QThread::InheritPriority);

    // A stand-in mount table under a device root is a plain file, which the
    // kernel never flags: watch it as a file as well.
    if (DeviceRoot::isSet()) {
        const QString table = DeviceRoot::path(QLatin1String(kMountTable));
        m_standInWatcher = new QFileSystemWatcher(this);
        m_standInWatcher->addPath(table);
        connect(m_standInWatcher, &QFileSystemWatcher::fileChanged, this, [this, table] {
            if (!m_standInWatcher->files().contains(table) && QFileInfo::exists(table))
                m_standInWatcher->addPath(table);
            mountChanged();
        });
    }

    mountChanged();
}

UsbStatus::~UsbStatus()
{
    m_watcher->stop();
    delete m_watcher;
    m_scanner->disconnect(this);
    if (m_scanner->state() != QProcess::NotRunning) {
        m_scanner->kill();
        m_scanner->waitForFinished(1000);
    }
    delete m_scanner;
    if (s_instance == this)
        s_instance = nullptr;
}

QString UsbStatus::internalDir() { return QStringLiteral("/home/root/veltrin_data"); }

QString UsbStatus::rootDir() { return internalDir(); }

bool UsbStatus::isScanning() const { return m_scanner->state() != QProcess::NotRunning; }

void UsbStatus::mountChanged()
{
    updateIcon(QString());
    if (isScanning())
        m_rescan = true;
    else
        restartGetDriveList();
}

void UsbStatus::restartGetDriveList()
{
    if (isScanning())
        return;
    m_rescan = false;
    if (!CommandRunner::start(*m_scanner, QStringLiteral("blkid"), {QStringLiteral("-t"), QStringLiteral("TYPE=vfat")}))
        finishScan({}); // no blkid: no FAT volume can be listed
}

void UsbStatus::getDriveListFinished(int) { finishScan(m_scanner->readAllStandardOutput()); }

void UsbStatus::finishScan(const QByteArray &output)
{
    m_drives = DriveInfo::fromBlkid(output, mountPoint);
    Q_EMIT drivesChanged();
    for (const DriveInfo &drive : std::as_const(m_drives)) {
        CPF_LOG(DEBUG, "UsbStatus") << QString::asprintf("%s (%s) mounted at [%s], named [%s], port [%d]",
                                                         qPrintable(drive.device), qPrintable(drive.uuid),
                                                         qPrintable(drive.mountPoint), qPrintable(drive.name),
                                                         drive.port);
    }
    updateIcon(QString());
    if (m_rescan)
        restartGetDriveList();
}

void UsbStatus::updateIcon(QString)
{
    bool mounted = false;
    for (const DriveInfo &drive : std::as_const(m_drives))
        mounted = mounted || !drive.mountPoint.isEmpty();
    setConnected(mounted, true);
}

void UsbStatus::setConnected(bool connected, bool mounted)
{
    const char *picture = !connected ? kNoDrive : mounted ? kMounted : kNotMounted;
    setIcon(QIcon(QPixmap(QLatin1String(picture)).scaledToWidth(kIconWidth, Qt::SmoothTransformation)));
    setIconSize(QSize(kIconWidth, kIconWidth));
}

void UsbStatus::clicked()
{
    ButtonBar *bar = ButtonBar::Instance();
    if (bar->AlreadyThere<UsbDialog>()) {
        bar->DeleteHandlers<UsbDialog>(true);
        return;
    }
    bar->DeleteHandlers<SmartDialog>(true);
    (new UsbDialog)->Install(-1, true);
}

QString UsbStatus::usbDir(QString name)
{
    const QList<DriveInfo> drives = s_instance ? s_instance->m_drives : QList<DriveInfo>();
    if (name.isEmpty()) {
        // The default drive is the last one listed.
        const QString folder = drives.isEmpty() ? rootDir() : drives.constLast().mountPoint;
        return isUsb(folder) ? folder : QString();
    }
    static const QRegularExpression marker(QStringLiteral("\\[[0-9]\\]"));
    name.remove(marker);
    for (const DriveInfo &drive : drives) {
        if (drive.name == name)
            return drive.mountPoint;
    }
    return {};
}

QStringList UsbStatus::setupDriveButtons(EnumField *field, bool skipFirst)
{
    QStringList names;
    const QList<DriveInfo> drives = s_instance ? s_instance->m_drives : QList<DriveInfo>();
    for (const DriveInfo &drive : drives) {
        if (drive.mountPoint.isEmpty()) {
            CPF_LOG(DEBUG, "UsbStatus") << QString::asprintf("%s: no mount point for %s (%s)", "setupDriveButtons",
                                                             qPrintable(drive.device), qPrintable(drive.uuid));
            continue;
        }
        if (names.contains(drive.name)) {
            CPF_LOG(ERROR, "UsbStatus") << QStringLiteral("Duplicate drive names should not be possible here. %1\n")
                                               .arg(drive.name);
            names << drive.name + QLatin1Char('2');
        } else {
            names << drive.name;
        }
    }
    if (!field)
        return names;
    const QList<QAbstractButton *> buttons = field->buttonGroup()->buttons();
    for (qsizetype i = skipFirst ? 1 : 0, j = 0; i < buttons.size(); ++i, ++j) {
        QAbstractButton *button = buttons.at(i);
        if (j < names.size()) {
            button->setText(names.at(j));
            button->show();
            if (j == 0)
                button->setChecked(true);
        } else {
            button->setText(QString());
            button->hide();
        }
    }
    return names;
}
