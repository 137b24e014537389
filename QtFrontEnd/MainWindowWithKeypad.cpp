#include "MainWindowWithKeypad.h"

#include "BatteryWidget.h"
#include "BluetoothStatus.h"
#include "ButtonBar.h"
#include "CpfLog.h"
#include "Ctl_MgrIf.h"
#include "ExportFilesDialog.h"
#include "FrozenImage.h"
#include "KeyContainer.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "OnscreenKeyboard.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "SharedPaletteStyle.h"
#include "SideBar.h"
#include "SmartDialog.h"
#include "Veltrin.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QStyleFactory>
#include <QThread>

#include <csignal>

namespace {
constexpr int kProbeSaveHoldMs = 1500;
constexpr int kPowerOffPauseMs = 500;

QStringList powerDownRefusal(const QString &reason)
{
    return {reason, QStringLiteral("Please wait for this operation to complete before you power down"), QString()};
}
} // namespace

quint16 MainWindowWithKeypad::s_hardwareMonitorPort = MainWindowWithKeypad::HARDWARE_MONITOR_PORT;

void MainWindowWithKeypad::setHardwareMonitorPort(quint16 port)
{
    s_hardwareMonitorPort = port;
}

MainWindowWithKeypad::MainWindowWithKeypad() : QMainWindow(nullptr, Qt::FramelessWindowHint)
{
    setWindowState(windowState() | Qt::WindowFullScreen);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(Veltrin::getScreenWidth(), Veltrin::getScreenHeight());
    // The window is the screen: nothing it shows may resize it. A part that
    // asks for more room than the screen has for a moment (a workflow's side
    // panel before the scales make way for it) is laid out within the screen,
    // where it gets its room a moment later; a window grown past the screen
    // would keep the side bar's foot and the soft keys off it for good.
    layout()->setSizeConstraint(QLayout::SetNoConstraint);

    qApp->installEventFilter(this);

    const QString styleKey = QStyleFactory::keys().contains(QStringLiteral("Cleanlooks"))
        ? QStringLiteral("Cleanlooks")
        : QApplication::style()->name();
    QApplication::setStyle(new SharedPaletteStyle(styleKey));
    qApp->setStyleSheet(QStringLiteral(" QWidget { font: Arial; }"));

    using W = MainWindowWithKeypad;
    using L = HardwareMonitorLink;
    m_hardwareMonitor = new HardwareMonitorLink(s_hardwareMonitorPort, this);
    connect(m_hardwareMonitor, &L::keyCodeReceived, this, &W::virtualKeypadButtonClick);
    connect(m_hardwareMonitor, &L::lidChanged, this, &W::lidRecord);
    connect(m_hardwareMonitor, &L::batteryLevelChanged, this, &W::batteryLevelRecord);
    connect(m_hardwareMonitor, &L::chargingChanged, this, &W::chargingRecord);
    connect(m_hardwareMonitor, &L::batteryPresentChanged, this, &W::batteryPresentRecord);
    connect(m_hardwareMonitor, &L::mainsPresentChanged, this, &W::mainsPresentRecord);
    connect(m_hardwareMonitor, &L::powerButtonPressed, this, &W::powerButtonRecord);
    connect(m_hardwareMonitor, &L::batteryVoltageChanged, this, &W::batteryVoltageRecord);
    connect(m_hardwareMonitor, &L::bluetoothChanged, this, &W::bluetoothRecord);
    connect(m_hardwareMonitor, &L::probeInterrupt, this, &W::probeInterruptRecord);
    connect(m_hardwareMonitor, &L::temperatureAlarmChanged, this, &W::temperatureAlarmRecord);
    connect(m_hardwareMonitor, &L::fanAlarmChanged, this, &W::fanAlarmRecord);

    m_keyboard = new OnscreenKeyboard(this);

    show();

    m_saveTimer.setSingleShot(true);
    connect(&m_saveTimer, &QTimer::timeout, this, &MainWindowWithKeypad::probeSaveImage);
}

MainWindowWithKeypad::~MainWindowWithKeypad() = default;

void MainWindowWithKeypad::handleSave()
{
}

void MainWindowWithKeypad::resetView()
{
}

bool MainWindowWithKeypad::handleFreezeButtonPress(int)
{
    return false;
}

bool MainWindowWithKeypad::probeButtonFreeze()
{
    const bool froze = handleFreezeButtonPress(Settings::ultrasoundFrozen() ? 0 : 1);
    // The button does not toggle the key's setting as the key does: left as
    // it was, the key's next press would only set it to what the image is.
    FrozenImage::keyFollowsScanning();
    return froze;
}

bool MainWindowWithKeypad::eventFilter(QObject *watched, QEvent *event)
{
    // Qt hands a key first to the window and then, from inside that
    // delivery, to its focus widget: only the widget's delivery is a press.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *keyEvent = static_cast<QKeyEvent *>(event);

    // The on-screen keyboard takes every key but Home, which closes it.
    if (m_keyboard && m_keyboard->isVisible()) {
        if (keyEvent->key() != KeyContainer::Key_Super)
            return false;
        m_keyboard->updatePosition(nullptr);
    }

    return HandleKeyPresses(static_cast<QWidget *>(watched), keyEvent, m_heldKey.press(keyEvent->isAutoRepeat()));
}

void MainWindowWithKeypad::virtualKeypadButtonClick(int key)
{
    QWidget *target = QApplication::focusWidget();
    // The window of a dialog just opened becomes active only once the window
    // system gets to it; a key pressed before then belongs to the dialog all
    // the same, not to the widget that had the focus under it. A blocking
    // box has every key, also when a dialog came up beside it meanwhile (a
    // tag read opens one).
    if (QWidget *box = ButtonBar::blockingWindow()) {
        target = box->focusWidget() ? box->focusWidget() : box;
    } else if (auto *dialog = dynamic_cast<SmartDialog *>(ButtonBar::Instance()->ActiveHandler());
               dialog && !(m_keyboard && m_keyboard->isVisible())) {
        QWidget *window = dialog->dialogWindow();
        if (window && window->isVisible() && target != window && !(target && window->isAncestorOf(target)))
            target = window->focusWidget() ? window->focusWidget() : window;
    }
    if (!target) {
        activateWindow();
        target = this;
    }
    const QString text = KeyContainer::Text(key).toLower();
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text, false, 1));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text, false, 1));
}

void MainWindowWithKeypad::readVirtualKeys()
{
    m_hardwareMonitor->readDatagrams();
}

void MainWindowWithKeypad::handleDatagram(const QByteArray &datagram)
{
    m_hardwareMonitor->handleDatagram(datagram);
}

void MainWindowWithKeypad::lidRecord(bool open)
{
    Settings::setValue(Cfg_Settings::LID_OPEN, open);
}

void MainWindowWithKeypad::batteryLevelRecord(int percent)
{
    SideBar::Instance(nullptr)->getBattery()->setLevel(float(percent / 100.0));
}

void MainWindowWithKeypad::chargingRecord(bool charging)
{
    SideBar::Instance(nullptr)->getBattery()->setCharging(charging);
}

void MainWindowWithKeypad::batteryPresentRecord(bool present)
{
    SideBar::Instance(nullptr)->getBattery()->setPresent(present);
}

void MainWindowWithKeypad::mainsPresentRecord(bool present)
{
    SideBar::Instance(nullptr)->getBattery()->setACPresent(present);
}

void MainWindowWithKeypad::batteryVoltageRecord(int value)
{
    SideBar::Instance(nullptr)->getBattery()->setVoltage(value);
}

void MainWindowWithKeypad::bluetoothRecord(int enabled, int paired)
{
    BluetoothStatus::Instance(nullptr)->setConnected(enabled, paired);
}

void MainWindowWithKeypad::temperatureAlarmRecord(bool alarm)
{
    SideBar::Instance(nullptr)->setTempAlarm(alarm);
}

void MainWindowWithKeypad::fanAlarmRecord(bool alarm)
{
    SideBar::Instance(nullptr)->setFanAlarm(alarm);
}

void MainWindowWithKeypad::powerButtonRecord()
{
    Ctl_MgrIf *controlManager = Ctl_MgrIf::Instance();
    bool recording = false;
    unsigned int frames = 0;
    if (controlManager->recordStatus(recording, frames) != CPF_OK)
        recording = false;

    // A control manager that cannot say how far a save is must not keep the
    // unit from powering off for good: an unanswered question counts as no
    // save running.
    bool saving = false;
    int percent = 0;
    const int status = controlManager->saveComplete(percent);
    if (status != CPF_OK)
        CPF_LOG(WARN, "MainWindowWithKeypad")
            << "power button: the save completion is unknown (" << status << "), powering off regardless";
    else
        saving = percent != 100;

    if (ButtonBar::Instance()->AlreadyThere<SaveFileDialog>() || recording || saving) {
        MessageDialog::createError(
            powerDownRefusal(QStringLiteral("A recording is in progress.")), QStringLiteral("ERROR!"));
        return;
    }
    if (ExportFilesDialog::isExportRunning()) {
        MessageDialog::createError(
            powerDownRefusal(QStringLiteral("A File export is in progress.")), QStringLiteral("ERROR!"));
        return;
    }

    CPF_LOG(DEBUG, "MainWindowWithKeypad") << "Power button pressed, shutting down!";
    CPF_LOG(DEBUG, "MainWindowWithKeypad") << "Freezing FPGA";
    auto *opened = new SmartDialog(QStringLiteral("Freezing Probe"), DialogField::OPAQUE, false, true);
    if (!opened->Install(-1, true))
        opened->deleteLater();
    shutdownFreezeProbe(1);
}

void MainWindowWithKeypad::shutdownFreezeProbe(int flag)
{
    if (flag != 1)
        return;
    (new SmartDialog(QStringLiteral("power off"), DialogField::OPAQUE, true, true))->Install(-1, true);
    // Draw the notice now: nothing is handled after the pause.
    update();
    QCoreApplication::processEvents();
    shutdownAfterTimeout();
}

void MainWindowWithKeypad::shutdownAfterTimeout()
{
    CPF_LOG(DEBUG, "MainWindowWithKeypad") << "QT: Shutdown";
    QThread::msleep(kPowerOffPauseMs);
    std::raise(SIGTERM);
}

void MainWindowWithKeypad::probeInterruptRecord()
{
    int reg = 0;
    int interrupt = 0;
    Ctl_MgrIf::Instance()->checkProbeInterrupts(reg, interrupt);
    CPF_LOG(DEBUG, "MainWindowWithKeypad") << "UDP_SENDER_FPGA_INTERRUPT fired ... register : " << CpfLog::toHex(reg)
                                           << " interrupt: " << CpfLog::toHex(interrupt);

    if ((interrupt & 2) && !Settings::ultrasoundFrozen()) {
        MessageDialog::createError(
            QStringList{QStringLiteral("Please do not disconnect a probe from a running system!"), QString(),
                QStringLiteral("Please power down the system or at least freeze"),
                QStringLiteral("the probe before disconnecting to avoid problems.")},
            QStringLiteral("ERROR!"));
    }
    if (interrupt & 1) {
        CPF_LOG(DEBUG, "MainWindowWithKeypad") << "Probe connection interrupt received. Resetting view.";
        resetView();
    }

    // The probe's own button freezes, and held on saves, unless it is
    // switched off.
    if (!Settings::value(Cfg_Settings::PROBE_FREEZE_DISABLE).toString().toLower().contains(u"off"))
        return;
    const bool pressed = (reg & 3) == 3 && (interrupt & 7) == 4;
    if (pressed) {
        if (m_probeButtonLatched)
            return;
        m_probeButtonLatched = true;
        if (probeButtonFreeze())
            m_saveTimer.start(kProbeSaveHoldMs);
    } else if (interrupt & 8) {
        m_probeButtonLatched = false;
        m_saveTimer.stop();
    }
}

void MainWindowWithKeypad::probeSaveImage()
{
    CPF_LOG(DEBUG, "MainWindowWithKeypad") << "Probe is triggering save image";
    handleSave();
}
