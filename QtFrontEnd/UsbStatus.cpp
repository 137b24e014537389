/*
 * A push button mirrors the state of the drive service as one of three icons and toggles the USB
 * dialog. Each finished scan arrives as drivesChanged, which is first relayed to the button's own
 * listeners and then redraws the icon from anyMounted(). The object queries go to the service the
 * button holds, while the static helpers ask the process-wide one and so need no button.
 */
#include "UsbStatus.h"

#include "ButtonBar.h"
#include "EnumField.h"
#include "GiveWay.h"
#include "SmartDialog.h"
#include "StoredFiles.h"
#include "UsbDialog.h"
#include "UsbDrives.h"

UsbStatus *UsbStatus::s_instance = nullptr;

namespace {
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

UsbStatus::UsbStatus(QWidget *parent) : QPushButton(parent), m_drives(UsbDrives::instance())
{
    s_instance = this;
    // With no service running, the button makes one as its child, so it goes when the button does.
    if (!m_drives)
        m_drives = new UsbDrives(this);
    setStyleSheet(QStringLiteral("background: transparent; border: none"));
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, &UsbStatus::clicked);
    connect(m_drives, &UsbDrives::drivesChanged, this, &UsbStatus::drivesChanged);
    connect(m_drives, &UsbDrives::drivesChanged, this, [this] { updateIcon(QString()); });
    // A scan can already have ended before the connections above were made, so the list held now
    // is read once here.
    updateIcon(QString());
}

UsbStatus::~UsbStatus()
{
    // The service's scan must not report to a half-destroyed button.
    if (m_drives)
        m_drives->disconnect(this);
    if (s_instance == this)
        s_instance = nullptr;
}

QString UsbStatus::internalDir()
{
    return StoredFiles::rootDir();
}

QString UsbStatus::rootDir()
{
    return StoredFiles::rootDir();
}

QList<DriveInfo> UsbStatus::drives() const
{
    return m_drives ? m_drives->drives() : QList<DriveInfo>();
}

bool UsbStatus::isScanning() const
{
    return m_drives && m_drives->isScanning();
}

void UsbStatus::mountChanged()
{
    if (m_drives)
        m_drives->mountChanged();
}

void UsbStatus::updateIcon(QString)
{
    setConnected(m_drives && m_drives->anyMounted(), true);
}

void UsbStatus::setConnected(bool connected, bool mounted)
{
    // Without a connection the second flag is ignored: (false, true) gives kNoDrive, (true, false)
    // kNotMounted. Comparing addresses is enough below, as the pointer comes from these three
    // constants; the initial null matches none.
    const char *picture = !connected ? kNoDrive : mounted ? kMounted : kNotMounted;
    // The same picture again keeps the one shown (see BluetoothStatus).
    if (picture == m_picture)
        return;
    m_picture = picture;
    setIcon(QIcon(QPixmap(QLatin1String(picture)).scaledToWidth(kIconWidth, Qt::SmoothTransformation)));
    setIconSize(QSize(kIconWidth, kIconWidth));
}

void UsbStatus::clicked()
{
    ButtonBar *bar = ButtonBar::Instance();
    if (bar->AlreadyThere<UsbDialog>()) {
        GiveWay(QStringLiteral("Closed with the USB dialog")).forDialog([](const MenuButtonHandler &h) {
            return dynamic_cast<const UsbDialog *>(&h) != nullptr;
        });
        return;
    }
    GiveWay way(QStringLiteral("Closed for the USB dialog"));
    way.forDialog();
    auto *opened = new UsbDialog;
    // A dialog that could not be installed is deleted from the event loop.
    if (!opened->Install(-1, true))
        opened->deleteLater();
}

QString UsbStatus::usbDir(QString name)
{
    return UsbDrives::currentUsbDir(name);
}

QStringList UsbStatus::setupDriveButtons(EnumField *field, bool skipFirst)
{
    const QStringList names = UsbDrives::currentDriveNames();
    // A null field is allowed: the caller then just gets the names.
    if (field)
        field->setButtonTexts(names, skipFirst);
    return names;
}
