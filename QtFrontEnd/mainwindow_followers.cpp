// What the main window does after START: it follows settings (users, lid,
// probe, clinic, style, keyboard backlight, full screen, RFID tags) and
// brings up the services that wait a few seconds after the screen exists.

#include "mainwindow.h"

#include "BT_MgrIf.h"
#include "BasePatientDialog.h"
#include "BaseWorkflow.h"
#include "ButtonBar.h"
#include "ClinicDrawing.h"
#include "Cpf_Trace.h"
#include "Ctl_MgrIf.h"
#include "DialogField.h"
#include "GiveWay.h"
#include "HomeMenu.h"
#include "MessageDialog.h"
#include "OemConfig.h"
#include "OnscreenKeyboard.h"
#include "PatientDialog.h"
#include "ProbeDrawing.h"
#include "Samba.h"
#include "Settings.h"
#include "SideBar.h"
#include "SmallUiMenu.h"
#include "TopBar.h"
#include "VideoPane.h"
#include "WifiSettings.h"
#include "Workflows.h"

#include <QRegularExpression>

namespace {
using S = Cfg_Settings;

constexpr int kNoProbeBannerMs = 3000;
constexpr int kUsers = 6;

QString lowerText(S::SettingId id)
{
    return Settings::value(id).toString().toLower();
}

bool isUser(int user)
{
    return user >= 0 && user < kUsers;
}

// The probe banner for a probe state: the first row whose text the reported
// name contains; any other name is a probe's and hides the banner.
struct ProbeState {
    const char *contains;
    const char *banner;
    bool noProbe;
};

constexpr ProbeState kProbeStates[] = {
    {"Startup", "Initializing Probe", false},
    {"No Probe", "No Probe Detected", true},
    {"Probe Err", "Unrecognized Probe Detected.", false},
    {"Uninit", "Uninitialized Probe Detected.", false},
    {"Bad Conn", "Bad Probe Connection", false},
};

constexpr int kBannerWidth = 600;
constexpr int kBannerHeight = 120;
} // namespace

void MainWindow::setLidOpen(int open)
{
    if (open == m_lidState)
        return;
    m_lidState = open;
    Settings::setViewMode(Qdm_ViewMode_t(Settings::viewMode()), false, true);
    ButtonBar *bar = ButtonBar::Instance();
    GiveWay way(open ? QStringLiteral("The lid opened") : QStringLiteral("The lid closed"));
    way.clearAll();
    if (open) {
        bar->setMode(ButtonBar::BUTTON_MODE);
        auto *opened = new HomeMenu;
        if (!opened->Install(-1, true))
            opened->deleteLater();
    } else {
        // The lid covers the keys of the base: the small interface takes over.
        bar->setMode(ButtonBar::TAB_MODE);
        auto *opened = new SmallUiMenu;
        if (!opened->Install(-1, true))
            opened->deleteLater();
        if (OnscreenKeyboard *keyboard = onscreenKeyboard(); keyboard && keyboard->isVisible())
            keyboard->updatePosition(nullptr);
    }
    Ctl_MgrIf::Instance()->lcdBacklightSet(open != 0);
}

void MainWindow::changeUser(int user)
{
    if (!isUser(user))
        return;
    Settings::changeUser(user);
    SideBar::Instance(nullptr)->setUsername(Settings::value(S::SettingId(S::PRESET_0 + user)).toString());
}

void MainWindow::changeUserName(QString)
{
    const int user = Settings::value(S::CURRENT_USER).toInt();
    // Another number would name some other setting, not a user.
    if (isUser(user))
        SideBar::Instance(nullptr)->setUsername(Settings::value(S::SettingId(S::PRESET_0 + user)).toString());
}

void MainWindow::changeDefaultUser(int user)
{
    // 6 is "the last user": the current one stays.
    if (isUser(user))
        Settings::setValue(S::CURRENT_USER, user);
}

void MainWindow::showLuaErr(QString text)
{
    if (!text.isEmpty())
        MessageDialog::createError(text, QStringLiteral("ERROR!"));
}

void MainWindow::setGuiStyle(QString name)
{
    const OemConfig::GuiStyle style = OemConfig::Instance()->getGuiStyle(name);
    DialogField::s_translucentBackgroundColor = style.getTranslucentBackgroundColor();
    DialogField::s_backgroundColor = style.getBackgroundColor();
    DialogField::s_textBold = style.textBold();
    if (OnscreenKeyboard *keyboard = onscreenKeyboard())
        keyboard->styleChanged();
    ButtonBar::Instance()->styleChanged();
}

void MainWindow::setKeyboardBacklightTimeout(QString value)
{
    if (value.toLower().contains(QLatin1String("off"))) {
        Settings::setValue(S::KEYBOARD_BACKLIGHT, 0);
        m_keyboardBacklightTimer->stop();
        m_keyboardBacklightTimer->setInterval(0);
        return;
    }
    // The digits of "30 sec" and the like; a plain filter, since this runs at
    // every start and a pattern would load the regular-expression engine.
    const int seconds = value.removeIf([](QChar c) { return !c.isDigit(); }).toInt();
    m_keyboardBacklightTimer->setInterval(seconds * 1000);
    m_keyboardBacklightTimer->start();
}

void MainWindow::keyboardActivated()
{
    if (lowerText(S::KEYBOARD_BACKLIGHT_TIMEOUT).contains(QLatin1String("off"))) {
        Settings::setValue(S::KEYBOARD_BACKLIGHT, 0);
        return;
    }
    Settings::setValue(S::KEYBOARD_BACKLIGHT, 1);
    if (m_keyboardBacklightTimer && m_keyboardBacklightTimer->interval() != 0)
        m_keyboardBacklightTimer->start();
}

void MainWindow::keyboardTimeout()
{
    Settings::setValue(S::KEYBOARD_BACKLIGHT, 0);
}

void MainWindow::sambaAfterTimeout()
{
    if (lowerText(S::SAMBA_ENABLED) == QLatin1String("on"))
        Samba::Start();
    else
        Samba::Stop();
}

void MainWindow::wifiAfterTimeout()
{
    const QString mode = lowerText(S::WIFI_STARTUPRECONNECT);
    const auto set = [](S::SettingId id) { return !Settings::value(id).toString().isEmpty(); };
    bool reconnect = false;
    if (mode == QLatin1String("wifi"))
        reconnect = set(S::WIFI_STARTUPRECONNECT_SSID);
    else if (mode == QLatin1String("direct"))
        reconnect = set(S::WIFI_DIRECT_SSID) && set(S::WIFI_DIRECT_PASSPHRASE) && set(S::WIFI_DIRECT_IP);
    if (reconnect)
        WifiSettings::Instance()->startupReconnect();
}

void MainWindow::delayedStartup()
{
    BT_MgrIf *bluetooth = BT_MgrIf::Instance();
    connect(bluetooth, &BT_MgrIf::RFID, this, &MainWindow::newRfidTag, Qt::UniqueConnection);
    const QString remote = Settings::value(S::BLUETOOTH_REMOTE_TYPE).toString();
    if (!remote.isEmpty())
        bluetooth->updateRemoteType(remote);
    if (lowerText(S::BT_ENABLED).contains(QLatin1String("on")))
        bluetooth->enableBluetooth(true);
    Settings::monitor(S::NEW_RFID_TEMP, this, SLOT(newRfidTag(QString)), false);
}

void MainWindow::newRfidTag(QString tag)
{
    static const QRegularExpression foreign(QStringLiteral("[^a-zA-Z\\d\\s]"));
    tag.remove(foreign);
    if (tag.isEmpty()) {
        MessageDialog::createError(
            QStringLiteral("Invalid Empty RFID Tag received.\n\nPlease ensure the tag is programmed."),
            QStringLiteral("ERROR!"));
        return;
    }
    if (BaseWorkflow *workflow = m_workflows ? m_workflows->getCurrentWorkflow() : nullptr;
        workflow && workflow->setRfidTag(tag)) {
        Settings::setValue(S::NEW_RFID_TAG, tag);
        return;
    }
    ButtonBar *bar = ButtonBar::Instance();
    if (bar->AlreadyThere<PatientDialog>())
        return; // the open search has the user's attention
    if (BasePatientDialog::setPatientAttributes(tag))
        return;
    // An unknown animal: search for it, or create it, with its tag. The
    // exam goes on until the vet starts or creates another animal there
    // (which ends it by its own road, ExamEnd), so the search opens over
    // whatever is up and closes nothing: after Back everything is as before
    // the read. The search is handed the tag itself: the setting drops a tag
    // equal to the last one, and the search takes no tag read before it
    // opened.
    Settings::setValue(S::NEW_RFID_TAG, tag);
    auto *opened = new PatientDialog(tag);
    if (!opened->Install(-1, true))
        opened->deleteLater();
}

void MainWindow::probeNameChanged(QString name)
{
    VideoPane *pane = VideoPane::Instance();
    ProbeDrawing *banner = pane->drawing.findDrawing<ProbeDrawing>();
    if (banner)
        pane->drawing.selectDrawing(banner);
    pane->SetActiveCursor(Qt::ArrowCursor);
    pane->HideCursor();
    cpf_trace(0, "TRACE: Probe name change received. %s\n", qPrintable(name));

    const ProbeState *state = nullptr;
    for (const ProbeState &row : kProbeStates) {
        if (name.contains(QLatin1String(row.contains))) {
            state = &row;
            break;
        }
    }
    if (banner) {
        banner->setText(state ? QString::fromLatin1(state->banner) : QString());
        banner->setSize(state ? kBannerWidth : 0, state ? kBannerHeight : 0);
        banner->setVisible(state != nullptr);
        pane->update();
    }
    if (state && state->noProbe)
        QTimer::singleShot(kNoProbeBannerMs, this, &MainWindow::hideNoProbe);

    // Once the probe has reported, the image shows through: the loading
    // picture of start-up goes.
    setScreenBackground(QBrush(Qt::transparent));
    m_probeName = name;
}

void MainWindow::clinicNameChanged(QString name)
{
    if (ClinicDrawing *banner = VideoPane::Instance()->drawing.findDrawing<ClinicDrawing>()) {
        banner->setText(name);
        banner->flushToFile(name);
    }
    Ctl_MgrIf::Instance()->refreshClinicImage();
}

void MainWindow::newFullscreen(int full)
{
    const bool visible = full == 0;
    SideBar::Instance(nullptr)->setVisible(visible);
    if (m_topBar)
        m_topBar->setVisible(visible);
    ButtonBar::Instance()->setVisible(visible);
}

void MainWindow::hideNoProbe()
{
    // A probe came while the banner showed: the menus come back.
    if (!Settings::value(S::SYSTEM_INITIALIZED).toBool()
        || Settings::value(S::PROBE_TYPE).toString() == QLatin1String("No Probe"))
        return;
    ButtonBar *bar = ButtonBar::Instance();
    GiveWay way(QStringLiteral("Closed for the home menu"));
    way.clearAll();
    bar->setMode(ButtonBar::BUTTON_MODE);
    auto *opened = new HomeMenu;
    if (!opened->Install(-1, true))
        opened->deleteLater();
}

void MainWindow::resetButtonBar()
{
    VideoPane *pane = VideoPane::Instance();
    if (ProbeDrawing *banner = pane->drawing.findDrawing<ProbeDrawing>()) {
        pane->drawing.selectDrawing(banner);
        banner->setVisible(false);
        pane->update();
    }
    ButtonBar *bar = ButtonBar::Instance();
    GiveWay way(QStringLiteral("Closed for the home menu"));
    way.clearAll();
    bar->setMode(ButtonBar::BUTTON_MODE);
    auto *opened = new HomeMenu;
    if (!opened->Install(-1, true))
        opened->deleteLater();
}
