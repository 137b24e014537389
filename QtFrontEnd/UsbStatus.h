#pragma once

#include "DriveInfo.h"

#include <QList>
#include <QPushButton>
#include <QStringList>

class EnumField;
class PollMountsThread;
class QFileSystemWatcher;
class QProcess;

// The USB button of the side bar and the one place that knows the USB
// sticks. A thread watches the mount table; on every change the FAT volumes
// are listed with "blkid" and looked up in the mount table. The button shows
// a green drive while a stick is mounted and a white USB symbol otherwise,
// and opens or closes the USB file storage dialog when clicked. Dialogs that
// offer drives follow drivesChanged().
class UsbStatus : public QPushButton
{
    Q_OBJECT

public:
    // The single button; the first call makes it with parent.
    static UsbStatus *Instance(QWidget *parent = nullptr);
    ~UsbStatus() override;

    // The internal storage root, "/home/root/veltrin_data".
    static QString internalDir();
    // The root of stored files: the internal storage root.
    static QString rootDir();
    // The mount folder of the drive named name (a "[n]" marker is ignored),
    // or with an empty name of the last listed drive when that one is
    // mounted under "/media/"; empty when there is none.
    static QString usbDir(QString name);
    // Puts the names of the mounted drives on the field's radio buttons
    // (from the second one with skipFirst), checks the first of them, hides
    // the buttons left over, and returns the names.
    static QStringList setupDriveButtons(EnumField *field, bool skipFirst);

    // The icon: no stick; a stick mounted; a stick present but not mounted.
    void setConnected(bool connected, bool mounted);

    QList<DriveInfo> drives() const { return m_drives; }
    bool isScanning() const;

Q_SIGNALS:
    // After every drive scan.
    void drivesChanged();

public Q_SLOTS:
    void mountChanged();
    void updateIcon(QString unused);
    void clicked();
    void getDriveListFinished(int exitCode);
    void restartGetDriveList();

private:
    explicit UsbStatus(QWidget *parent);
    void finishScan(const QByteArray &output);

    static UsbStatus *s_instance;

    QList<DriveInfo> m_drives;
    PollMountsThread *m_watcher;
    QProcess *m_scanner;
    QFileSystemWatcher *m_standInWatcher = nullptr;
    bool m_rescan = false;
};
