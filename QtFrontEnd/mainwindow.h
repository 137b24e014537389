#pragma once

#include "Cpf_IpcMbox.h"
#include "KeyModes.h"
#include "MainWindowWithKeypad.h"

#include <QBrush>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QTimer>

#include <csignal>

class ButtonBar;
class InterruptMonitor;
class IpcServer;
class LumoMenuBar;
class OverlayExport;
class MenuButtonHandler;
class QHBoxLayout;
class QVBoxLayout;
class SideBar;
class SystemManagerMailbox;
class TopBar;
class UsbDrives;
class VeltrinFbScreen;
class VideoPane;
class Workflows;

// The single top-level window of the front end. It answers the system
// manager through its mailbox (SystemManagerMailbox: INIT, START, PING,
// SHUTDOWN), builds the screen once on the first START (top bar, video pane,
// side bar, soft-key bar with the home menu) and starts the services that
// hang off it (the USB drives, UsbDrives, among them). It exports what it
// draws on the LCD to the video pipeline (OverlayExport) and shows what the
// power-button driver's interrupts and alarm lines report (InterruptMonitor).
class MainWindow : public MainWindowWithKeypad
{
    Q_OBJECT

public:
    ~MainWindow() override;

    // The first call makes the window with the system manager's mailbox
    // port (0: none), the control manager's address (already handed to the
    // settings facade at start-up) and whether the unit runs in
    // hardware-failure mode; later arguments have no effect.
    static MainWindow *Instance(
        unsigned short port = 0, unsigned int address = CPF_LOOPBACK_HOST, bool hardwareFailure = false);

    // Builds the screen and starts its services on the first call; false,
    // doing nothing, on every later one.
    bool start();
    // The port the command server started by start() listens on: the unit's
    // fixed one unless told; 0 lets the system choose (a test's window, which
    // must not take the unit's port from a front end running beside it).
    static void setCommandServerPort(quint16 port);
    bool init() { return true; }
    void cleanup();

    TopBar *getTopBar() const { return m_topBar; }
    // The small-screen thumbnail bar; none on the models built so far.
    LumoMenuBar *getMenuBarLumo() const { return nullptr; }
    // While help mode is armed the next key opens its help page.
    bool helpPressed() const { return m_keyModes.help(); }
    // Caps mode: letters are taken as capitals.
    bool keyIsCaps() const { return m_keyModes.caps(); }
    void setKeyIsCaps(bool caps) { m_keyModes.setCaps(caps); }
    bool hardwareFailure() const { return m_hardwareFailure; }
    // Stops the running recording: with keep its clip goes to the save
    // dialog, else it is not kept. The bars the recording hid come back
    // (without keep also between two segments, when nothing records).
    // False when nothing was recording.
    bool stopRecording(bool keep);
    // Whether a probe-button press is held towards its save.
    bool probeSavePending() const { return m_probeSaveTimer.isActive(); }

    // Whether live scanning shows, and in the dual view has the focus.
    bool scanningVisibleAndFocused() const;
    // What the image area shows: 1 a clip in the single view, 2 or 3 a clip
    // on the left or right of the dual view, 0 otherwise.
    int videoPaneStatus() const;
    void stepFrame(int frames);
    void showProbeStatus();
    void hideProbeStatus();
    // The picture behind everything while nothing else is drawn (the
    // loading picture of the model until the probe reports).
    void setScreenBackground(const QBrush &brush);
    // Sends value as one datagram to the hardware monitor's local socket
    // (through the keypad window's hardware-monitor link).
    void msgToHWMon(int value);

    void handleSave() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The SIGUSR1 handler (the interrupt monitor's): passes the interrupt
    // word that comes with the signal into the event loop through the
    // self-pipe, nothing else.
    static void sig_handler(int signal, siginfo_t *info, void *context);
    // The caliper key: opens the caliper menu over a frozen image, brings it
    // to the top, or closes it and unfreezes.
    void toggleCaliperMenu();

public Q_SLOTS:
    void irqSave();
    // Handles the interrupt word waiting in the self-pipe (through the
    // interrupt monitor); the argument is not used.
    void handleIrq(int socket);
    void setLidOpen(int open);
    void changeUser(int user);
    void changeUserName(QString name);
    void changeDefaultUser(int user);
    void showLuaErr(QString text);
    bool handleFreezeButtonPress(int freeze) override;
    bool HandleKeyPresses(QWidget *target, QKeyEvent *event, int step) override;
    void changetoDualMode(int mode);
    // Handles the datagrams waiting in the system manager's mailbox.
    void readMailBox();
    void setGuiStyle(QString name);
    void setKeyboardBacklightTimeout(QString value);
    void keyboardTimeout();
    void keyboardActivated();
    void sambaAfterTimeout();
    void wifiAfterTimeout();
    void newRfidTag(QString tag);
    void probeNameChanged(QString name);
    void clinicNameChanged(QString name);
    void executeFreeze();
    void delayedStartup();
    void newFullscreen(int full);
    // Reads the alarm lines (every 4096 ms unless in hardware-failure mode).
    void monitorGPIO();
    void resetView() override;
    void hideNoProbe();
    void resetButtonBar();
    void disableKeyIsCaps() { m_keyModes.setCaps(false); }
    void startDelayedFreezeTimer(int ms);

protected:
    void paintEvent(QPaintEvent *event) override;

private Q_SLOTS:
    // The overlay export's, for the LCD screen's redrawn regions and the
    // setting UPDATE_YUVA_BUFFERS.
    void updatedFrameBuffer(QRegion region);
    void enableFrameBufferUpdate(bool enable);

private:
    MainWindow(unsigned short port, unsigned int address, bool hardwareFailure);

    void findLcdScreen();
    // Where the overlay export hangs on the LCD screen's redrawn regions.
    void attachOverlayExport(VeltrinFbScreen *lcd);
    // The interrupt monitor (the self-pipe, the SIGUSR1 handler and the
    // power-button driver) and what the window does with its reports.
    void registerInterrupts();
    void handleInterruptWord(uint32_t word);
    void handleFpgaInterrupt();
    void lidInterrupt(bool open);
    void fanFailureAlarm();
    void processorTemperatureNotice();
    void frontEndTemperatureNotice();
    // The system manager's mailbox; none for port 0.
    void openMailbox(unsigned short port);
    // START from the system manager: answered once the screen was built.
    void startRequested();
    void buildScreen();

    // The key dispatcher's stages and the device-key actions; each action
    // returns whether the key was taken.
    struct KeyPress {
        QWidget *receiver;
        QKeyEvent *event;
        int key;
        int step;
        // The result when no stage takes the key.
        bool defaultResult;
    };
    using KeyAction = bool (MainWindow::*)(const KeyPress &press);
    static KeyAction deviceKeyAction(int key);
    bool helpModeKey(int key);
    bool postCapital(QWidget *receiver, QKeyEvent *event);
    // The hidden arrow-key sequences; true when the key is taken here.
    bool hiddenSequenceKey(int key, bool &defaultResult);
    bool zoomKey(const KeyPress &press);
    bool reviewKey(const KeyPress &press);
    bool depthKey(const KeyPress &press);
    bool bModeKey(const KeyPress &press);
    bool saveKey(const KeyPress &press);
    bool recordKey(const KeyPress &press);
    bool caliperKey(const KeyPress &press);
    bool selectKey(const KeyPress &press);
    bool annotateKey(const KeyPress &press);
    bool autoKey(const KeyPress &press);
    bool superKey(const KeyPress &press);
    bool fullscreenKey(const KeyPress &press);
    bool leftRightKey(const KeyPress &press);
    bool upDownKey(const KeyPress &press);
    bool gainKey(const KeyPress &press);
    bool helpKey(const KeyPress &press);
    bool patientKey(const KeyPress &press);
    bool dopplerKey(const KeyPress &press);
    bool freezeKey(const KeyPress &press);
    bool bluetoothRemoteKey(const KeyPress &press);
    bool adjustDepth(bool deeper);
    // Whether the freeze key would be turned down now: the zoom box has the
    // image, or a handler holds the frozen image.
    static bool freezeDeclined();
    static MenuButtonHandler *activeHandler();

    bool m_hardwareFailure;
    QVBoxLayout *m_centralLayout = nullptr;
    TopBar *m_topBar = nullptr;
    SideBar *m_sideBar = nullptr;
    QWidget *m_lumoSideBar = nullptr;
    ButtonBar *m_buttonBar = nullptr;
    VideoPane *m_videoPane = nullptr;
    QTimer *m_keyboardBacklightTimer = nullptr;
    // Help and caps mode, shared with the soft-key bar.
    KeyModes &m_keyModes = KeyModes::shared();
    QString m_probeName;
    int m_lidState = -1;
    bool m_overrideCursor = false;
    Workflows *m_workflows = nullptr;
    QPointer<IpcServer> m_ipcServer;
    VeltrinFbScreen *m_lcdScreen = nullptr;
    int m_lcdWidth = 0;
    int m_lcdHeight = 0;
    QTimer m_delayedFreezeTimer;
    SystemManagerMailbox *m_mailbox = nullptr;
    QBrush m_background;
    OverlayExport *m_overlay = nullptr;
    InterruptMonitor *m_interrupts = nullptr;
    // The USB drives, made with the screen.
    UsbDrives *m_drives = nullptr;
    QTimer m_probeSaveTimer;

    static bool s_started;
    static quint16 s_commandServerPort;
};
