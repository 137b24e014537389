#pragma once

#include "DriveInfo.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class PollMountsThread;
class QFileSystemWatcher;
class QProcess;
class QTimer;

// The USB sticks of the device. A thread watches the mount table; on every
// change the FAT volumes are listed with "blkid" (through CommandRunner) and
// each is looked up in "/etc/mtab". Changes that arrive while a scan runs
// give exactly one more scan after it. A scan whose blkid could not start or
// failed lists no drive and is tried again, up to ScanRetries times, after a
// pause that doubles from ScanRetryMs: a stick plugged meanwhile would
// otherwise stay unseen until the mount table changes again. Whatever shows
// or offers drives follows drivesChanged(). The main window runs the
// process's one service; dialogs reach it through instance() and the
// current...() helpers.
class UsbDrives : public QObject
{
    Q_OBJECT

public:
    static constexpr int ScanRetries = 5;
    static constexpr int ScanRetryMs = 1000;

    // Starts watching at once and runs the first scan. The first one made
    // becomes the process's service until it goes.
    explicit UsbDrives(QObject *parent = nullptr);
    ~UsbDrives() override;

    // The process's service: the main window's, or without a window the one
    // a drive button made for itself; null while none runs.
    static UsbDrives *instance();
    // usbDir and mountedDriveNames of the process's service; empty while
    // none runs.
    static QString currentUsbDir(const QString &name);
    static QStringList currentDriveNames();

    // The internal storage root (StoredFiles::rootDir()).
    static QString internalDir();
    // The root of stored files: the internal storage root.
    static QString rootDir();

    QList<DriveInfo> drives() const { return m_drives; }
    bool isScanning() const;
    // Whether any listed drive is mounted.
    bool anyMounted() const;

    // The drive named name (a "[n]" marker is ignored), or with an empty
    // name the last listed drive when that one is mounted under "/media/";
    // a drive without device when there is none.
    DriveInfo drive(QString name) const;
    // The mount folder of drive(name); empty when there is none.
    QString usbDir(QString name) const;
    // The names of the mounted drives, in the order listed.
    QStringList mountedDriveNames() const;

Q_SIGNALS:
    // After every drive scan.
    void drivesChanged();

public Q_SLOTS:
    // The mount table changed: scan now, or once more after the scan that
    // runs.
    void mountChanged();

private:
    void watchStandInTable();
    void startScan();
    void scanEnded();
    void finishScan(const QByteArray &output);
    // The scan could not run (why): no drive is listed, and the scan is
    // tried again while tries are left.
    void scanFailed(const QString &why);

    static UsbDrives *s_instance;

    QList<DriveInfo> m_drives;
    PollMountsThread *m_watcher;
    QProcess *m_scanner;
    QFileSystemWatcher *m_standInWatcher = nullptr;
    QTimer *m_retry;
    // Scans in a row that could not run since the mount table last changed.
    int m_failedScans = 0;
    bool m_rescan = false;
};
