/*
 * Brings the front end up in two stages and then turns hardware reports into screen changes. The
 * constructor finds the LCD screen, hooks up the interrupt monitor and opens the system manager's
 * mailbox. The widgets, and the settings that drive them, wait until start() runs on the first
 * START. Afterwards interrupts are mostly not acted on directly: they write a setting, and the
 * slot monitoring that setting changes the screen. Widget pointers such as m_sideBar stay null
 * until buildScreen(), so code that can run earlier checks them or goes through the Instance()
 * functions.
 */
#include "mainwindow.h"

#include "ButtonBar.h"
#include "ClinicDrawing.h"
#include "CommandRunner.h"
#include "CpfLog.h"
#include "Cpf_IpcMsg.h"
#include "Cpf_Trace.h"
#include "Ctl_MgrIf.h"
#include "DeviceRoot.h"
#include "DialogField.h"
#include "ExamEnd.h"
#include "Fpga.h"
#include "FrozenImage.h"
#include "GuideDrawing.h"
#include "HardwareFailureDialog.h"
#include "HomeMenu.h"
#include "InterruptMonitor.h"
#include "IpcServer.h"
#include "LumoSideBar.h"
#include "MessageDialog.h"
#include "OemConfig.h"
#include "OnscreenKeyboard.h"
#include "OverlayExport.h"
#include "PatientDatabase.h"
#include "ProbeDrawing.h"
#include "SaveFileDialog.h"
#include "SaveTarget.h"
#include "ScreenFrame.h"
#include "Settings.h"
#include "SideBar.h"
#include "SystemManagerMailbox.h"
#include "TopBar.h"
#include "TrainingScreen.h"
#include "UsbDrives.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "VeltrinFbScreen.h"
#include "VideoPane.h"
#include "WelcomeDialog.h"
#include "Workflows.h"
#include "ZoomDrawing.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
using S = Cfg_Settings;

constexpr quint16 kCommandServerPort = 0xC000; // 49152
constexpr int kDelayedStartupMs = 5000;
constexpr int kSambaDelayMs = 10000;
constexpr int kWifiDelayMs = 10000;
constexpr int kKeyboardBacklightMs = 1000;
constexpr int kSideBarWidth = 80;
constexpr int kLumoSideBarWidth = 144;
// Pixels from the right or bottom edge where the pointer shows as a cross
// while the lid is closed.
constexpr int kCursorEdge = 3;

// Holding the probe button this long saves the image its press froze.
constexpr int kProbeSaveHoldMs = 2000;

// The FPGA's interrupt register bits.
constexpr unsigned short kProbeConnected = 1 << 0;
constexpr unsigned short kProbeRemoved = 1 << 1;
// Several bits can arrive in one word: 0x0C reports a press and a release together, and
// handleFpgaInterrupt() then starts the save timer and stops it in the same pass.
constexpr unsigned short kProbeButtonPressed = 1 << 2;
constexpr unsigned short kProbeButtonReleased = 1 << 3;
} // namespace

// Belongs to the process, not to the window, and nothing here sets it back to false.
bool MainWindow::s_started = false;
quint16 MainWindow::s_commandServerPort = kCommandServerPort;

void MainWindow::setCommandServerPort(quint16 port)
{
    // Read once, when start() makes the IpcServer, so a call after that changes nothing.
    s_commandServerPort = port;
}

MainWindow *MainWindow::Instance(unsigned short port, unsigned int address, bool hardwareFailure)
{
    // The static is the pointer, not the window: the first call constructs it, and static teardown
    // at exit does not run its destructor.
    static MainWindow *const window = new MainWindow(port, address, hardwareFailure);
    return window;
}

MainWindow::MainWindow(unsigned short port, unsigned int, bool hardwareFailure) : m_hardwareFailure(hardwareFailure)
{
    // Dialogs and the soft-key bar find the screen through the frame.
    ScreenFrame::attach(this, onscreenKeyboard(), getMenuBarLumo());

    // The control manager's address went to the settings facade before any
    // setting was read; nothing to hand over here.
    m_delayedFreezeTimer.setSingleShot(true);
    connect(&m_delayedFreezeTimer, &QTimer::timeout, this, &MainWindow::executeFreeze);

    // After an early return in here m_lcdScreen stays null and the sizes stay 0, and the window
    // carries on without an overlay export.
    findLcdScreen();
    // Has to come before the alarm-line polling below, which uses the m_interrupts made here.
    registerInterrupts();
    openMailbox(port);
    Ctl_MgrIf::Instance()->setAudioFtn(&VeltrinApplication::setAudio);

    // Without the FPGA (hardware-failure mode) the lines are not watched.
    if (!m_hardwareFailure) {
        m_interrupts->startAlarmLinePolling();
        m_probeSaveTimer.setSingleShot(true);
        connect(&m_probeSaveTimer, &QTimer::timeout, this, &MainWindow::irqSave);
    }
}

MainWindow::~MainWindow()
{
    // The overlay export (a child) unmaps and closes the shared buffers; the
    // interrupt monitor (a child) closes the self-pipe and the driver.
}

void MainWindow::findLcdScreen()
{
    VeltrinFbScreen *screen = VeltrinFbScreen::primary();
    if (!screen) {
        CPF_LOG(ERROR, "mainwindow") << "Invalid screen class " << QGuiApplication::platformName();
        return;
    }
    if (screen->deviceName() != QLatin1String("/dev/fb1")) {
        CPF_LOG(FATAL, "mainwindow") << "Wrong screen! " << screen->deviceName();
        return;
    }
    CPF_LOG(DEBUG, "mainwindow") << "LCD screen found";
    m_lcdScreen = screen;
    m_lcdWidth = screen->geometry().width();
    m_lcdHeight = screen->geometry().height();
    CPF_LOG(DEBUG, "mainwindow") << "LCD screen " << screen->deviceName() << " " << m_lcdWidth << "x" << m_lcdHeight;
    attachOverlayExport(screen);
}

void MainWindow::attachOverlayExport(VeltrinFbScreen *lcd)
{
    auto *overlay = new OverlayExport(this);
    // constBits() does not detach, so the export is given the address of the image's shared pixels
    // rather than of a fresh copy. The address holds only as long as that buffer is neither
    // reallocated nor freed.
    const QImage &image = lcd->image();
    if (!overlay->setUp(lcd->deviceName().toLocal8Bit().constData(), image.constBits(), m_lcdWidth, m_lcdHeight,
            image.bytesPerLine(), image.format())) {
        // Logged; the overlay stays off for the whole run.
        delete overlay;
        return;
    }
    m_overlay = overlay;
    // Direct: each region is exported right after it was drawn, before the
    // next drawing.
    connect(lcd, &VeltrinFbScreen::frameBufferUpdated, this, &MainWindow::updatedFrameBuffer, Qt::DirectConnection);
}

void MainWindow::updatedFrameBuffer(QRegion region)
{
    // m_overlay is null when there was no usable LCD screen or the set-up failed; redraws and the
    // enable switch are then ignored.
    if (m_overlay)
        m_overlay->updatedFrameBuffer(region);
}

void MainWindow::enableFrameBufferUpdate(bool enable)
{
    if (m_overlay)
        m_overlay->enableFrameBufferUpdate(enable);
}

void MainWindow::registerInterrupts()
{
    using M = InterruptMonitor;
    m_interrupts = new InterruptMonitor(this);
    connect(m_interrupts, &M::fpgaInterrupt, this, &MainWindow::handleFpgaInterrupt);
    connect(m_interrupts, &M::lidChanged, this, &MainWindow::lidInterrupt);
    connect(m_interrupts, &M::fanFailure, this, &MainWindow::fanFailureAlarm);
    connect(m_interrupts, &M::processorOverTemperature, this, &MainWindow::processorTemperatureNotice);
    connect(m_interrupts, &M::frontEndOverTemperature, this, &MainWindow::frontEndTemperatureNotice);
}

void MainWindow::sig_handler(int signal, siginfo_t *info, void *context)
{
    InterruptMonitor::signalHandler(signal, info, context);
}

void MainWindow::openMailbox(unsigned short port)
{
    // With no mailbox there is no START message either, so whoever made the window has to call
    // start() directly.
    if (port == 0)
        return;
    m_mailbox = new SystemManagerMailbox(port, this);
    connect(m_mailbox, &SystemManagerMailbox::startRequested, this, &MainWindow::startRequested);
    connect(m_mailbox, &SystemManagerMailbox::shutdownRequested, this, [this] { shutdownFreezeProbe(1); });
}

void MainWindow::readMailBox()
{
    if (m_mailbox)
        m_mailbox->readDatagrams();
}

void MainWindow::startRequested()
{
    // start() returns true only once, so a repeated START is not confirmed again from here.
    // m_mailbox needs no check, because its own signal is what leads to this call.
    if (start())
        m_mailbox->confirmStart();
}

bool MainWindow::start()
{
    if (s_started)
        return false;
    // Set before any building, so a second call that arrives while the first is still at work also
    // returns false.
    s_started = true;

    // The drive service first: the side bar, which the user's settings
    // below already build, shows it on its USB button, and the dialogs that
    // offer drives ask it. One made later would run a second scanner beside
    // the button's, each listing the drives on its own time.
    m_drives = new UsbDrives(this);
    Settings::monitor(S::CURRENT_USER, this, SLOT(changeUser(int)), true);
    // All six presets lead to one slot, which ignores the name it is passed and reads the current
    // user's preset again. With CURRENT_USER at 2, a change to PRESET_4 just sets the side bar to
    // PRESET_2 once more.
    for (int preset = S::PRESET_0; preset <= S::PRESET_5; ++preset)
        Settings::monitor(S::SettingId(preset), this, SLOT(changeUserName(QString)), true);
    Settings::monitor(S::DEFAULT_USER, this, SLOT(changeDefaultUser(int)), true);
    QTimer::singleShot(kDelayedStartupMs, this, &MainWindow::delayedStartup);
    // The window already filters the application's events (its base
    // installed it); installing it again would put it ahead of the soft-key
    // bar, which must see every key first.

    buildScreen();

    // Must exist before KEYBOARD_BACKLIGHT_TIMEOUT is monitored below, because
    // setKeyboardBacklightTimeout() uses the timer without a null check. The one-second interval
    // is only a starting value: a setting of "30 sec" replaces it with 30 * 1000 = 30000 ms, and
    // one containing "off" with 0.
    m_keyboardBacklightTimer = new QTimer(this);
    m_keyboardBacklightTimer->setSingleShot(true);
    m_keyboardBacklightTimer->setInterval(kKeyboardBacklightMs);
    connect(m_keyboardBacklightTimer, &QTimer::timeout, this, &MainWindow::keyboardTimeout);
    QTimer::singleShot(kSambaDelayMs, this, &MainWindow::sambaAfterTimeout);

    setWindowTitle(QStringLiteral("Quendal Veltrin"));
    Settings::monitor(S::KEYBOARD_BACKLIGHT_TIMEOUT, this, SLOT(setKeyboardBacklightTimeout(QString)), true);
    Settings::monitor(S::GUI_STYLE, this, SLOT(setGuiStyle(QString)), true);

    (new HomeMenu)->Install(-1, false);

    // The three bars come from buildScreen(), so their sizes can be fixed only after it.
    m_topBar->setFixedHeight(Veltrin::getTopBorderHeight());
    m_sideBar->setFixedWidth(kSideBarWidth);
    m_buttonBar->setFixedHeight(Veltrin::getBottomMenuBarHeight());

    Settings::monitor(S::LUA_ERROR_MESSAGE, this, SLOT(showLuaErr(QString)), false);

    // Live single view on the whole image area, unfrozen.
    Settings::setViewMode(QDM_VIEW_MODE_SINGLE, false, true);
    Ctl_MgrIf::Instance()->setSource(QDM_SCREEN_LOCATION_WHOLE, QDM_SOURCE_LIVE, nullptr, false, false, true);
    Settings::setScanningFreeze(0);

    // m_lidState starts at -1, so the first report, whether 0 or 1, counts as a change and
    // setLidOpen() runs in full: it clears what is open and installs the home menu or, for a
    // closed lid, the small interface.
    Settings::monitor(S::LID_OPEN, this, SLOT(setLidOpen(int)), true);
    PatientDatabase::Instance();
    show();

    // Monitored only now because probeNameChanged() and clinicNameChanged() look for the drawings
    // that buildScreen() began.
    Settings::monitor(S::PROBE_TYPE, this, SLOT(probeNameChanged(QString)), true);
    Settings::monitor(S::CLINIC_NAME, this, SLOT(clinicNameChanged(QString)), true);
    Settings::monitor(S::FULLSCREEN, this, SLOT(newFullscreen(int)), true);
    Settings::monitor(S::VIEW_MODE, this, SLOT(changetoDualMode(int)), true);

    if (!Settings::value(S::SYSTEM_INITIALIZED).toBool()) {
        auto *opened = new WelcomeDialog(true);
        // Install() can turn the dialog down; it is then disposed of here, as nothing else would
        // delete it.
        if (!opened->Install(-1, true))
            opened->deleteLater();
    }

    QTimer::singleShot(kWifiDelayMs, this, &MainWindow::wifiAfterTimeout);
    SaveFileDialog::checkFileSystemSize(SaveFileDialog::rootDir(), true);

    // The charger's controller answers on the I2C bus unless it failed.
    if (CommandRunner::run(QStringLiteral("i2cget"), {"-y", "4", "0x5B", "0x19", "w"}).exitCode != 0)
        m_sideBar->setLtcAlarm(true);

    // Cleared before it is monitored, so that a value left in the setting is not taken for a fresh
    // press.
    Settings::setValue(S::FREEZE_BUTTON, 0, Ctl_MsgPayload::APPLY_NORMAL);
    Settings::monitor(S::FREEZE_BUTTON, this, SLOT(handleFreezeButtonPress(int)), true);

    if (m_hardwareFailure) {
        auto *opened = new HardwareFailureDialog;
        if (!opened->Install(-1, true))
            opened->deleteLater();
    }

    m_ipcServer = new IpcServer(Ipv4Address::localHost(), s_commandServerPort, this);
    // Failing to listen does not fail the start: the window runs on without a command server.
    // m_ipcServer is a QPointer, so it turns null by itself after the delete.
    if (!m_ipcServer->isListening())
        delete m_ipcServer;
    return true;
}

void MainWindow::buildScreen()
{
    auto *central = new QFrame;
    m_centralLayout = new QVBoxLayout(central);
    m_centralLayout->setContentsMargins(0, 0, 0, 0);
    m_centralLayout->setSpacing(0);
    // Has no parent until addLayout() below hands it to m_centralLayout, which then owns it.
    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    setCentralWidget(central);

    m_topBar = new TopBar;
    // Slots called for the user's settings may already have made the side bar through Instance(),
    // so this picks up the shared one instead of constructing another.
    m_sideBar = SideBar::Instance(nullptr);
    m_buttonBar = ButtonBar::Instance();
    m_workflows = new Workflows(this);
    m_sideBar->addWorkflows(m_workflows);
    // What an exam made (its frozen picture, report, review, recording, the
    // dialogs over them) ends with it.
    connect(SaveTarget::events(), &SaveTargetEvents::examEnded, this,
        [this](const QString &exam) { ExamEnd::ended(exam, *this); });
    m_videoPane = VideoPane::Instance();
    // A pointer move over the image keeps the keyboard backlit, as a key does.
    connect(m_videoPane, &VideoPane::pointerActive, this, &MainWindow::keyboardActivated);
    // The probe and clinic drawings have to be begun here: the slots that fill them find them by
    // type and skip the banner when there is none.
    VideoPaneDrawing &drawing = m_videoPane->drawing;
    drawing.beginDrawing<GuideDrawing>(true);
    drawing.beginDrawing<ZoomDrawing>(true);
    drawing.beginDrawing<ProbeDrawing>(true);
    drawing.beginDrawing<ClinicDrawing>(true);

    m_centralLayout->addWidget(m_topBar);
    middle->addWidget(m_videoPane);
    // When present, this bar stands between the image and the side bar; on other models
    // m_lumoSideBar stays null.
    if (OemConfig::Instance()->hasLumoSideBar()) {
        m_lumoSideBar = LumoSideBar::Instance(nullptr);
        m_lumoSideBar->setFixedWidth(kLumoSideBarWidth);
        middle->addWidget(m_lumoSideBar);
    }
    middle->addWidget(m_sideBar);
    m_centralLayout->addLayout(middle);
    m_centralLayout->addWidget(m_buttonBar);
}

void MainWindow::cleanup()
{
    // Null when cleanup comes before any START. The interrupt monitor needs no such check, since
    // the constructor makes it.
    if (m_sideBar)
        m_sideBar->close();
    m_interrupts->closeDevice();
}

bool MainWindow::scanningVisibleAndFocused() const
{
    return FrozenImage::scanningInFocus();
}

int MainWindow::videoPaneStatus() const
{
    // The location counts only together with the view mode: RIGHT gives 3 in the dual view but 0
    // in the single view, and WHOLE gives 1 in the single view but 0 in the dual one.
    const int location = Settings::value(S::VIDEO_SCREEN_LOCATION).toInt();
    switch (Settings::viewMode()) {
    case QDM_VIEW_MODE_SINGLE: return location == QDM_SCREEN_LOCATION_WHOLE ? 1 : 0;
    case QDM_VIEW_MODE_DUAL:
        if (location == QDM_SCREEN_LOCATION_LEFT)
            return 2;
        return location == QDM_SCREEN_LOCATION_RIGHT ? 3 : 0;
    default: return 0;
    }
}

void MainWindow::stepFrame(int frames)
{
    Ctl_MgrIf::Instance()->stepFrame(frames);
}

void MainWindow::showProbeStatus()
{
    // Replays the last reported name, so the banner returns if that name stands for a probe state
    // and stays hidden for a real probe's name or before any report. Replaying "No Probe" also
    // starts the hideNoProbe() delay again.
    probeNameChanged(m_probeName);
}

void MainWindow::hideProbeStatus()
{
    // Only the drawing is emptied; m_probeName is kept, which is what lets showProbeStatus() bring
    // the banner back.
    if (ProbeDrawing *banner = VideoPane::Instance()->drawing.findDrawing<ProbeDrawing>()) {
        banner->setText(QString());
        banner->setSize(0, 0);
        banner->setVisible(false);
    }
    setScreenBackground(QBrush(Qt::transparent));
}

void MainWindow::setScreenBackground(const QBrush &brush)
{
    m_background = brush;
    update();
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    // A default-constructed brush has the style NoBrush, so nothing is painted until a background
    // is set. QBrush(Qt::transparent) is a solid brush and does get past this test.
    if (m_background.style() == Qt::NoBrush)
        return;
    QPainter painter(this);
    // Source mode overwrites the pixels, alpha included. With the default mode a transparent brush
    // would change nothing and the old loading picture would stay.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), m_background);
}

void MainWindow::msgToHWMon(int value)
{
    hardwareMonitorLink()->sendToMonitor(value);
}

void MainWindow::handleSave()
{
    // Saving is ignored while a recording runs. m_sideBar is null before START.
    if (m_sideBar && m_sideBar->playMode() == SideBar::RECORDING)
        return;
    ButtonBar *bar = ButtonBar::Instance();
    if (bar->AlreadyThere<TrainingScreen>() && Settings::value(S::VIDEO_SCREEN_LOCATION).toInt() != 3)
        return;
    // The first save request opens the dialog, and the next one, with the dialog in front, carries
    // out the save.
    if (!bar->AlreadyThere<SaveFileDialog>()) {
        auto *opened = new SaveFileDialog(SaveFileDialog::SAVE_IMAGE);
        if (!opened->Install(-1, true))
            opened->deleteLater();
        return;
    }
    // If another handler lies over the save dialog, the cast gives null and the request does
    // nothing.
    if (auto *dialog = dynamic_cast<SaveFileDialog *>(bar->ActiveHandler()))
        dialog->save();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // With the lid closed the pointer is hidden except at the screen's right
    // and bottom edges, where a cross shows where it is.
    if (m_lidState == 0 && event->type() == QEvent::MouseMove) {
        // The event may be meant for a child widget, so the global position is mapped into the
        // window's own coordinates before it is compared with the edges.
        const QPoint at = mapFromGlobal(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        // In a window 1280 wide, x from 1277 upwards counts as the edge.
        const bool atEdge = at.x() >= width() - kCursorEdge || at.y() >= height() - kCursorEdge;
        // Override cursors form a stack in Qt, so m_overrideCursor makes sure one is pushed only
        // on entering the edge and popped only on leaving it.
        if (atEdge && !m_overrideCursor) {
            QApplication::setOverrideCursor(Qt::CrossCursor);
            m_overrideCursor = true;
        } else if (!atEdge && m_overrideCursor) {
            QApplication::restoreOverrideCursor();
            m_overrideCursor = false;
        }
    }
    return MainWindowWithKeypad::eventFilter(watched, event);
}

void MainWindow::irqSave()
{
    // The image may have been unfrozen during the hold; then there is nothing to save.
    if (Settings::ultrasoundFrozen())
        handleSave();
}

void MainWindow::handleIrq(int)
{
    m_interrupts->readPendingWord();
}

void MainWindow::handleInterruptWord(uint32_t word)
{
    m_interrupts->handleWord(word);
}

void MainWindow::lidInterrupt(bool open)
{
    // Only the setting is written. setLidOpen() monitors it and does the visible work, so any
    // other writer of LID_OPEN takes the same path.
    Settings::setValue(S::LID_OPEN, open, Ctl_MsgPayload::APPLY_NORMAL);
}

void MainWindow::handleFpgaInterrupt()
{
    unsigned short pending = 0;
    // The word read here is used for every test below and is also what gets acknowledged at the
    // end.
    Fpga::readReg(Fpga::REG_INTERRUPT_STATUS, &pending, 1);
    cpf_trace(0, "TRACE: FPGA_INTERRUPT fired ... interrupt: 0x%02x\n", pending);

    int probeRegister = 0;
    int probeInterrupt = 0;
    if (pending & kProbeConnected) {
        Ctl_MgrIf::Instance()->checkProbeInterrupts(probeRegister, probeInterrupt);
        cpf_trace(0, "TRACE: Probe connect interrupt received. Resetting view.\n\n");
        resetView();
    } else if (pending & kProbeRemoved) {
        Ctl_MgrIf::Instance()->checkProbeInterrupts(probeRegister, probeInterrupt);
        // This setting also reaches probeNameChanged(), which shows the "No Probe Detected"
        // banner.
        Settings::setValue(S::PROBE_TYPE, QStringLiteral("No Probe"), Ctl_MsgPayload::APPLY_NORMAL);
        cpf_trace(0, "TRACE: Probe disconnect interrupt received. Resetting view.\n\n");
        resetView();
    }
    // The setting names the disabling, so "off" means that the probe button works.
    if ((pending & kProbeButtonPressed)
        && Settings::value(S::PROBE_FREEZE_DISABLE).toString().toLower().contains(QLatin1String("off"))) {
        probeButtonFreeze();
        // A further press report during the hold does not restart the count, so the save comes
        // 2000 ms after the first one.
        if (!m_probeSaveTimer.isActive())
            m_probeSaveTimer.start(kProbeSaveHoldMs);
    }
    // Letting go before the 2000 ms are over cancels the save, but the freeze from the press
    // stays.
    if (pending & kProbeButtonReleased)
        m_probeSaveTimer.stop();
    // Writes back just the bits that were read, so an interrupt raised since then is not
    // acknowledged unhandled.
    Fpga::writeReg(Fpga::REG_INTERRUPT_ACK, &pending, 1);
}

void MainWindow::monitorGPIO()
{
    m_interrupts->pollAlarmLines();
}

void MainWindow::fanFailureAlarm()
{
    // Goes through Instance() because alarm polling starts in the constructor, when m_sideBar is
    // still null.
    SideBar::Instance(nullptr)->setFanAlarm(true);
}

void MainWindow::processorTemperatureNotice()
{
    MessageDialog::createNotify(QStringLiteral("The processor is experiencing high temperature!\n Please turn off "
                                               "the machine, or find a cooler area."),
        QStringLiteral("Processor Over Temperature!"), 5000);
}

void MainWindow::frontEndTemperatureNotice()
{
    MessageDialog::createNotify(QStringLiteral("The front end is experiencing high temperature!\n Please turn off "
                                               "the machine, or find a cooler area."),
        QStringLiteral("Front End Over Temperature!"), 5000);
}

void MainWindow::executeFreeze()
{
    Settings::setScanningFreeze(1);
}

void MainWindow::startDelayedFreezeTimer(int ms)
{
    // Starting a running timer restarts it: calls with 500 at 0 ms and again at 300 ms give one
    // freeze, at 800 ms.
    m_delayedFreezeTimer.start(ms);
}

void MainWindow::changetoDualMode(int)
{
}
