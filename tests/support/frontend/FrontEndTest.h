#pragma once

#include "BootEnvironment.h"
#include "ControlManagerSim.h"
#include "TestDeviceRoot.h"

#include <QImage>
#include <QKeyEvent>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QUdpSocket;
class QWidget;

// The unit a widget test of the front end runs on: a device root whose boot
// environment names the model given in VELTRIN_TEST_MODEL_ID (ZOL3 when
// unset), and the control manager stand-in on a port the system chose,
// connected to the settings facade. The front end's own ports (the hardware
// monitor's, the command server's) are chosen by the system too, so that
// tests run side by side, and beside a front end on the unit's ports.
class FrontEndTest
{
public:
    FrontEndTest();
    ~FrontEndTest();

    // Call first in initTestCase, before anything talks to the control
    // manager or the Bluetooth daemon; false when the stand-in cannot start.
    // The stand-in holds the keypad light's idle time-out "Off", so that the
    // main window's light timer writes nothing during a test (a test of the
    // light sets its own time-out).
    // bluetoothPort: where the Bluetooth daemon's client sends (the port of
    // the test's own daemon stand-in); 0 gives it a port where nobody
    // answers.
    bool start(quint16 bluetoothPort = 0);

    sim::ControlManagerSim &controlManager() { return *m_cm; }
    // Every message sent before this call has reached the stand-in when it
    // returns (the answer of a request comes after them).
    void sync();
    // The sounds requested from the control manager so far, in order.
    QList<int> sounds();
    // How many writes of id the control manager received.
    int writesOf(int id);
    void clearReceived();
    // The control manager changes a value or the limits of a setting and
    // pushes them; true once the settings facade has them. Whatever the
    // front end asked before has been handled, and pushed, before the push.
    bool pushValue(int id, const QByteArray &value);
    bool pushLimits(int id, int minimum, int maximum, int step, bool enabled = true);
    // The values of the writes of id the control manager received, in order.
    QList<QByteArray> writtenValues(int id);
    // What reached the control manager since the last clearReceived(), in
    // order: each setting write as "NAME=value/format" and, with regions,
    // each region-of-interest request as "roi".
    QStringList settingWrites(bool withRegions = false);
    // Pushes value only when it is a change: the facade drops a push equal to
    // what it holds, and a push still on its way could land after a key's own
    // write. True once the facade has it.
    bool pushChange(int id, const QByteArray &value);

private:
    std::unique_ptr<TestDeviceRoot> m_root;
    std::unique_ptr<sim::ControlManagerSim> m_cm;
    std::unique_ptr<QUdpSocket> m_noBluetoothDaemon;
};

// Waits until a scan of the process's drive service (UsbDrives::instance();
// each scan ends with drivesChanged()) leaves listed() true: a stick plugged
// or pulled reaches the service by a file watch and a blkid run, which a
// loaded machine may take long over. The bound only stops a hang. Call it
// right after the change, before events run; false without a service.
bool waitForDrives(const std::function<bool()> &listed);

// Presses and releases key as the keypad does: through the focus window, the
// way the platform delivers it.
void pressKey(int key, const QString &text = QString(), Qt::KeyboardModifiers modifiers = Qt::NoModifier,
    bool autoRepeat = false);
// A key of the keypad as the keypad window delivers it (to the main window,
// which hands it on as the unit does), and all it set off handled.
void keypadKey(int key);
// Letters and digits typed on the keypad, each with keypadKey.
void typeOnKeypad(const QString &text);
// The soft key of the handler on top named name, pressed on the keypad;
// false when it shows none of that name.
bool pressSoftKey(const QString &name);
// The Save key and the save dialog's Save, pressed on the keypad: the file
// the control manager stored (a device path) once the save has ended, or,
// in angle brackets, what kept it from one (no save dialog, a save that
// never ended with the handlers then on the stack and the texts of the
// messages among them, nothing saved). unit: the unit saving.
QString saveOnKeypad(FrontEndTest &unit);
// Closes every message, dialog and menu and puts the home menu up, as the
// screen is after a start.
void backToHomeMenu();
// Down on the keypad until widget has the focus; false when it never does
// within most presses.
bool focusOnKeypad(QWidget *widget, int most = 30);
// The main window with the soft-key bar along its bottom, as the screen is
// laid out, shown and active.
QWidget *showScreen();
// Gives window the model's screen (800 x 600 or 1024 x 768): full screen on
// the offscreen platform is its own 800 x 800 screen, not the model's.
void placeOnModelScreen(QWidget *window);
// The model's name for file names ("zol3").
QString modelName();
// Shows widget as the active window; false when it never became active.
bool showActive(QWidget *widget);
// The screen as the user sees it, at the model's screen size: a stand-in scan,
// screen's widgets, and every visible dialog window and the on-screen
// keyboard over them.
QImage screenPicture(QWidget *screen);
// The same with the image area's drawings over the stand-in scan.
QImage screenWithImageArea(QWidget *screen);
// The texts of the messages titled title on the handler stack, oldest first.
QStringList messageTexts(const QString &title);
// The handlers on the stack, bottom first (a message with its text), and
// where the focus is: what a failure tells.
QString stackAndFocus();
// Clicks the button named text of the one question on the handler stack,
// then runs the deletes that asked for; false when there is no question or
// no such button.
bool answerQuestion(const QString &text);
// The same for the newest message titled title, of any kind.
bool answerQuestion(const QString &title, const QString &text);
// Writes image into folder (made when missing) as name-model.png.
bool savePicture(const QImage &image, const QString &folder, const QString &name);
// The workflow named made current as the control manager makes it (the
// sheep, repro or carcass merit workflow among those supported); none for
// an empty name. True once the registry has it.
bool switchWorkflow(FrontEndTest &unit, const QByteArray &name);
// Everything the WiFi manager was asked before this has run, and what it
// sent back on the way has been handled.
bool wifiManagerCaughtUp();

// While it lives the application draws with the keypad window's style over
// base (as MainWindow sets it), then again over the base it had. The
// device's screen platform names no style, so Qt takes its "Windows"
// (kDeviceStyle); the offscreen platform of the tests names "Fusion", which
// draws some widgets differently.
class ScopedStyle
{
public:
    static constexpr const char *kDeviceStyle = "Windows";

    explicit ScopedStyle(const QString &base);
    ~ScopedStyle();
    ScopedStyle(const ScopedStyle &) = delete;
    ScopedStyle &operator=(const ScopedStyle &) = delete;

private:
    QString m_before;
};
