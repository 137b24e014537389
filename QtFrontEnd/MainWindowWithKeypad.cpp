#include "MainWindowWithKeypad.h"

#include "BatteryWidget.h"
#include "BluetoothStatus.h"
#include "ButtonBar.h"
#include "CpfLog.h"
#include "Ctl_MgrIf.h"
#include "ExportFilesDialog.h"
#include "KeyContainer.h"
#include "MessageDialog.h"
#include "OnscreenKeyboard.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "SideBar.h"
#include "SmartDialog.h"
#include "Veltrin.h"

#include <QApplication>
#include <QKeyEvent>
#include <QNetworkDatagram>
#include <QStyleFactory>
#include <QThread>
#include <QtEndian>
#include <QUdpSocket>

#include <array>
#include <csignal>

int MainWindowWithKeypad::s_repeatCount = 1;

namespace {
constexpr int kProbeSaveHoldMs = 1500;
constexpr int kPowerOffPauseMs = 500;

QStringList powerDownRefusal(const QString &reason)
{
    return {reason, QStringLiteral("Please wait for this operation to complete before you power down"), QString()};
}
} // namespace

MainWindowWithKeypad::MainWindowWithKeypad()
    : QMainWindow(nullptr, Qt::FramelessWindowHint)
{
    setWindowState(windowState() | Qt::WindowFullScreen);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(Veltrin::getScreenWidth(), Veltrin::getScreenHeight());

    qApp->installEventFilter(this);

    if (QStyleFactory::keys().contains(QStringLiteral("Cleanlooks")))
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Cleanlooks")));
    qApp->setStyleSheet(QStringLiteral(" QWidget { font: Arial; }"));

    // The hardware monitor runs on this unit: only local senders may press
    // keys or power the unit off.
    auto *socket = new QUdpSocket(this);
    if (!socket->bind(QHostAddress::LocalHost, HARDWARE_MONITOR_PORT, QUdpSocket::DontShareAddress))
        CPF_LOG(ERROR, "MainWindowWithKeypad") << "cannot listen to the hardware monitor on port "
                                               << int(HARDWARE_MONITOR_PORT) << ": " << socket->errorString();
    connect(socket, &QUdpSocket::readyRead, this, &MainWindowWithKeypad::readVirtualKeys);

    m_keyboard = new OnscreenKeyboard(this);

    show();

    m_saveTimer.setSingleShot(true);
    connect(&m_saveTimer, &QTimer::timeout, this, &MainWindowWithKeypad::probeSaveImage);
}

MainWindowWithKeypad::~MainWindowWithKeypad() = default;

void MainWindowWithKeypad::handleSave() {}

void MainWindowWithKeypad::resetView() {}

bool MainWindowWithKeypad::handleFreezeButtonPress(int) { return false; }

int MainWindowWithKeypad::repeatStep(int presses) { return qBound(1, presses / 5, 10); }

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

    if (!keyEvent->isAutoRepeat())
        s_repeatCount = 1;
    else if (s_repeatCount < 100)
        ++s_repeatCount;
    return HandleKeyPresses(static_cast<QWidget *>(watched), keyEvent, repeatStep(s_repeatCount));
}

void MainWindowWithKeypad::virtualKeypadButtonClick(int key)
{
    QWidget *target = QApplication::focusWidget();
    if (!target) {
        activateWindow();
        target = this;
    }
    const QString text = QString(QChar(char16_t(key & 0xFFFF))).toLower();
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text, false, 1));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text, false, 1));
}

void MainWindowWithKeypad::readVirtualKeys()
{
    auto *socket = qobject_cast<QUdpSocket *>(sender());
    if (!socket)
        return;
    while (socket->hasPendingDatagrams())
        handleDatagram(socket->receiveDatagram().data());
}

void MainWindowWithKeypad::handleDatagram(const QByteArray &datagram)
{
    // Words in the device's byte order, little endian.
    const auto word = [&datagram](int offset) {
        return qFromLittleEndian<qint32>(datagram.constData() + offset);
    };
    switch (datagram.size()) {
    case 4:
        virtualKeypadButtonClick(word(0));
        return;
    case 8: {
        const int id = word(0);
        const int value = word(4);
        if (const RecordHandler handler = recordHandler(id)) {
            (this->*handler)(value);
            return;
        }
        CPF_LOG(ERROR, "MainWindowWithKeypad")
            << "UDP DATA " << CpfLog::toHex(value) << " from unknown sender " << CpfLog::toHex(id);
        return;
    }
    default:
        CPF_LOG(ERROR, "MainWindowWithKeypad")
            << "udpSocket->readDatagram() returned " << int(datagram.size()) << " bytes, expected 4 or 8";
    }
}

MainWindowWithKeypad::RecordHandler MainWindowWithKeypad::recordHandler(int id)
{
    using W = MainWindowWithKeypad;
    // Indexed by record id; null for an id without meaning.
    static constexpr std::array<RecordHandler, 22> handlers = {
        &W::lidRecord,              // 0
        &W::batteryLevelRecord,     // 1
        &W::chargingRecord,         // 2
        &W::batteryPresentRecord,   // 3
        &W::mainsPresentRecord,     // 4
        &W::powerButtonRecord,      // 5
        nullptr,                    // 6
        &W::batteryVoltageRecord,   // 7
        &W::bluetoothRecord,        // 8
        &W::probeInterruptRecord,   // 9
        &W::reservedRecord,         // 10
        &W::reservedRecord,         // 11
        &W::reservedRecord,         // 12
        &W::reservedRecord,         // 13
        &W::reservedRecord,         // 14
        &W::reservedRecord,         // 15
        &W::reservedRecord,         // 16
        &W::reservedRecord,         // 17
        &W::reservedRecord,         // 18
        &W::reservedRecord,         // 19
        &W::temperatureAlarmRecord, // 20
        &W::fanAlarmRecord,         // 21
    };
    return id >= 0 && id < int(handlers.size()) ? handlers[size_t(id)] : nullptr;
}

void MainWindowWithKeypad::lidRecord(int value) { Settings::setValue(Cfg_Settings::LID_OPEN, value == 0); }

void MainWindowWithKeypad::batteryLevelRecord(int value)
{
    SideBar::Instance(nullptr)->getBattery()->setLevel(float(value / 100.0));
}

void MainWindowWithKeypad::chargingRecord(int value) { SideBar::Instance(nullptr)->getBattery()->setCharging(value != 0); }

void MainWindowWithKeypad::batteryPresentRecord(int value)
{
    SideBar::Instance(nullptr)->getBattery()->setPresent(value != 0);
}

void MainWindowWithKeypad::mainsPresentRecord(int value)
{
    SideBar::Instance(nullptr)->getBattery()->setACPresent(value != 0);
}

void MainWindowWithKeypad::batteryVoltageRecord(int value)
{
    SideBar::Instance(nullptr)->getBattery()->setVoltage(value);
}

void MainWindowWithKeypad::bluetoothRecord(int value)
{
    BluetoothStatus::Instance(nullptr)->setConnected(value & 1, value & 2);
}

void MainWindowWithKeypad::temperatureAlarmRecord(int value) { SideBar::Instance(nullptr)->setTempAlarm(value != 0); }

// The fan alarm line is active low.
void MainWindowWithKeypad::fanAlarmRecord(int value) { SideBar::Instance(nullptr)->setFanAlarm(value == 0); }

void MainWindowWithKeypad::reservedRecord(int) {}

void MainWindowWithKeypad::powerButtonRecord(int value)
{
    if (value == 0)
        return;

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
        MessageDialog::createError(powerDownRefusal(QStringLiteral("A recording is in progress.")),
                                   QStringLiteral("ERROR!"));
        return;
    }
    if (ExportFilesDialog::isExportRunning()) {
        MessageDialog::createError(powerDownRefusal(QStringLiteral("A File export is in progress.")),
                                   QStringLiteral("ERROR!"));
        return;
    }

    CPF_LOG(DEBUG, "MainWindowWithKeypad") << "Power button pressed, shutting down!";
    CPF_LOG(DEBUG, "MainWindowWithKeypad") << "Freezing FPGA";
    (new SmartDialog(QStringLiteral("Freezing Probe"), DialogField::OPAQUE, false, true))->Install(-1, true);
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

void MainWindowWithKeypad::probeInterruptRecord(int)
{
    int reg = 0;
    int interrupt = 0;
    Ctl_MgrIf::Instance()->checkProbeInterrupts(reg, interrupt);
    CPF_LOG(DEBUG, "MainWindowWithKeypad") << "UDP_SENDER_FPGA_INTERRUPT fired ... register : "
                                           << CpfLog::toHex(reg) << " interrupt: " << CpfLog::toHex(interrupt);

    if ((interrupt & 2) && !Settings::ultrasoundFrozen()) {
        MessageDialog::createError(QStringList{QStringLiteral("Please do not disconnect a probe from a running system!"),
                                               QString(), QStringLiteral("Please power down the system or at least freeze"),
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
        if (handleFreezeButtonPress(Settings::ultrasoundFrozen() ? 0 : 1))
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
