#pragma once

#include "DriveInfo.h"

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QStringList>

class EnumField;
class UsbDrives;

// The USB button of the side bar: a view of the drive service (UsbDrives,
// which the main window runs). It shows a green drive while a stick is
// mounted and a white USB symbol otherwise, and opens or closes the USB file
// storage dialog when clicked. Without a window's service (a bar shown on its
// own) the button runs one of its own. The static operations forward to the
// service and to StoredFiles; dialogs ask those directly.
class UsbStatus : public QPushButton
{
    Q_OBJECT

public:
    // The single button; the first call makes it with parent.
    static UsbStatus *Instance(QWidget *parent = nullptr);
    ~UsbStatus() override;

    // The internal storage root (StoredFiles::rootDir()).
    static QString internalDir();
    // The root of stored files: the internal storage root.
    static QString rootDir();
    // The mount folder of the drive named name (a "[n]" marker is ignored),
    // or with an empty name of the last listed drive when that one is
    // mounted under "/media/"; empty when there is none.
    static QString usbDir(QString name);
    // Puts the names of the mounted drives on the field's radio buttons
    // (from the second one with skipFirst), checks the first of them, hides
    // the buttons left over, and returns the names (EnumField::setButtonTexts
    // with UsbDrives::currentDriveNames()).
    static QStringList setupDriveButtons(EnumField *field, bool skipFirst);

    // The icon: no stick; a stick mounted; a stick present but not mounted.
    void setConnected(bool connected, bool mounted);

    QList<DriveInfo> drives() const;
    bool isScanning() const;

Q_SIGNALS:
    // After every drive scan (the service's drivesChanged, relayed).
    void drivesChanged();

public Q_SLOTS:
    void mountChanged();
    void updateIcon(QString unused);
    void clicked();

private:
    explicit UsbStatus(QWidget *parent);

    static UsbStatus *s_instance;

    // The service shown; it may go before the button at the end.
    QPointer<UsbDrives> m_drives;
    // The picture shown, one of the three.
    const char *m_picture = nullptr;
};
