#include "FrontEndTest.h"

#include "BT_MgrIf.h"
#include "ButtonBar.h"
#include "ButtonField.h"
#include "Catchup.h"
#include "Ctl_MgrIf.h"
#include "HomeMenu.h"
#include "KeyContainer.h"
#include "InternalStoreSim.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "OnscreenKeyboard.h"
#include "ProcessingDialog.h"
#include "RequestText.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "SharedPaletteStyle.h"
#include "SmartDialog.h"
#include "UsbDrives.h"
#include "Veltrin.h"
#include "VideoPane.h"
#include "WifiSettings.h"
#include "Workflows.h"
#include "BaseWorkflow.h"
#include "mainwindow.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QUdpSocket>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <memory>

// Defined here and not in the header, where QUdpSocket is only declared: the unique_ptr member
// needs the complete type to delete it.
FrontEndTest::FrontEndTest() = default;

FrontEndTest::~FrontEndTest() = default;

bool FrontEndTest::start(quint16 bluetoothPort)
{
    m_root = std::make_unique<TestDeviceRoot>();
    const sim::BootEnvironment env(m_root->path());
    // modelName() gives lower case for file names, while the boot environment takes upper case:
    // "zol3" becomes "ZOL3".
    if (!env.install() || !env.set(QStringLiteral("modelId"), modelName().toUpper()))
        return false;
    // The internal store, mounted and about 10 % used.
    if (!sim::InternalStoreSim(m_root->path()).install())
        return false;
    m_cm = std::make_unique<sim::ControlManagerSim>(0);
    if (m_cm->start() != CPF_OK)
        return false;
    m_cm->setPushAfterSet(false);
    // The keypad's light stays as it is: with an idle time-out the main
    // window writes KEYBOARD_BACKLIGHT on its own clock (off after the idle
    // time, on at the next key), which a loaded machine puts anywhere in a
    // test's count of writes. A test of the light sets a time-out itself.
    m_cm->setValue(Cfg_Settings::KEYBOARD_BACKLIGHT_TIMEOUT, "Off");
    // The clients are made here, on the stand-ins' ports; one made earlier
    // would talk to the unit's ports, where nobody of this test listens.
    if (!Settings::setHost(CPF_LOOPBACK_HOST, m_cm->port()))
        return false;
    if (bluetoothPort == 0) {
        // The socket stays a member so that its port remains taken for the whole test; what the
        // client sends there is never read.
        m_noBluetoothDaemon = std::make_unique<QUdpSocket>();
        if (!m_noBluetoothDaemon->bind(QHostAddress::LocalHost, 0))
            return false;
        bluetoothPort = m_noBluetoothDaemon->localPort();
    }
    // Fails the start when the client in use sends to another port than the one chosen above.
    if (BT_MgrIf::Instance(CPF_LOOPBACK_HOST, bluetoothPort)->daemonPort() != bluetoothPort)
        return false;
    MainWindowWithKeypad::setHardwareMonitorPort(0);
    MainWindow::setCommandServerPort(0);
    return true;
}

void FrontEndTest::sync()
{
    // The user number is thrown away. Only the wait for the answer counts, as it comes after the
    // messages sent earlier have been handled.
    int user = 0;
    Ctl_MgrIf::Instance()->getUser(user);
}

bool waitForDrives(const std::function<bool()> &listed)
{
    UsbDrives *drives = UsbDrives::instance();
    if (!drives)
        return false;
    QSignalSpy scanned(drives, &UsbDrives::drivesChanged);
    // One limit shared by all scans: if the first ends after 50 s without the drive, 70 s are left
    // for the next. The floor of 1 ms keeps an expired limit from giving a zero wait.
    const QDeadlineTimer hang(120000);
    while (!listed()) {
        // A wait that ran out still asks listed() a last time, so a state reached without a signal
        // counts.
        if (!scanned.wait(int(qMax<qint64>(hang.remainingTime(), 1))))
            return listed();
    }
    return true;
}

QList<int> FrontEndTest::sounds()
{
    sync();
    QList<int> sounds;
    for (const Ctl_Msg &message : m_cm->received()) {
        if (message.type == Ctl_MsgTypes::CTL_MSG_AUDIO_USER_NOTIFICATION)
            sounds << Ctl_Args::decode<Ctl_Args::Sound>(message).sound;
    }
    return sounds;
}

int FrontEndTest::writesOf(int id)
{
    sync();
    int writes = 0;
    // Adds 1 or 0 for each message. The type is tested first, so only setting writes are decoded
    // as such.
    for (const Ctl_Msg &message : m_cm->received())
        writes +=
            message.type == Ctl_MsgTypes::CFG_MSG_SET && Ctl_Args::decode<Ctl_Args::SettingWrite>(message).id == id;
    return writes;
}

bool FrontEndTest::pushValue(int id, const QByteArray &value)
{
    // The stand-in answers a request (and pushes what it changes) on its own
    // thread, maybe later than this push, which comes from the test's: what
    // the front end asked before goes first, so that a push can mark that
    // everything before it has arrived.
    sync();
    m_cm->setValue(id, value, true);
    const auto id_ = static_cast<Cfg_Settings::SettingId>(id);
    // Also true at once when the facade held this value already, so it proves the push arrived
    // only if the value is new. awaitPushes() counts up its marker for that reason.
    return QTest::qWaitFor([&] { return Settings::value(id_).toByteArray() == value; });
}

bool FrontEndTest::pushLimits(int id, int minimum, int maximum, int step, bool enabled)
{
    sync(); // as pushValue

    Cfg_Settings::SettingLimits limits = m_cm->limits(id);
    limits.setMinimum(minimum);
    limits.setMaximum(maximum);
    limits.setStep(step);
    limits.setEnabled(enabled);
    m_cm->setLimits(id, limits, true);
    const auto id_ = static_cast<Cfg_Settings::SettingId>(id);
    return QTest::qWaitFor([&] {
        const Cfg_Settings::SettingLimits live = Settings::limits(id_);
        return live.minimum() == minimum && live.maximum() == maximum && live.step() == step
            && live.enabled() == enabled;
    });
}

QList<QByteArray> FrontEndTest::writtenValues(int id)
{
    sync();
    QList<QByteArray> values;
    for (const Ctl_Msg &message : m_cm->received()) {
        if (message.type != Ctl_MsgTypes::CFG_MSG_SET)
            continue;
        const Ctl_Args::SettingWrite write = Ctl_Args::decode<Ctl_Args::SettingWrite>(message);
        // A write that carries no value is listed as an empty array, so the list stays as long as
        // writesOf(id) counts.
        if (write.id == id)
            values << write.value.value_or(QByteArray());
    }
    return values;
}

QStringList FrontEndTest::settingWrites(bool withRegions)
{
    sync();
    QList<int> kinds{Ctl_MsgTypes::CFG_MSG_SET};
    if (withRegions)
        kinds << Ctl_MsgTypes::CTL_MSG_SET_ROI;
    return requestLog(m_cm->received(), kinds);
}

bool FrontEndTest::pushChange(int id, const QByteArray &value)
{
    // With "Off" already in the facade, pushing "Off" sends nothing and gives true straight away.
    return Settings::value(Cfg_Settings::SettingId(id)).toByteArray() == value || pushValue(id, value);
}

void FrontEndTest::clearReceived()
{
    // Without this, a request still on its way would land in the emptied log and be counted for
    // the next step of the test.
    sync();
    m_cm->clearReceived();
}

void pressKey(int key, const QString &text, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    QWindow *window = QGuiApplication::focusWindow();
    // On failure this marks the test failed and leaves only this function; the calling test goes
    // on unless it checks for that.
    QVERIFY2(window, "no window has the keyboard focus");
    // The press may close and delete the window, for example when the key ends a dialog. The guard
    // is then null and the release is left out.
    const QPointer<QWindow> guard(window);
    qt_handleKeyEvent(window, QEvent::KeyPress, key, modifiers, text, autoRepeat, 1);
    if (guard)
        qt_handleKeyEvent(window, QEvent::KeyRelease, key, modifiers, text, autoRepeat, 1);
    QCoreApplication::processEvents();
}

void keypadKey(int key)
{
    MainWindow::Instance()->virtualKeypadButtonClick(key);
    // Events go first, since handling them may ask for further deletes; those are then run too
    // before the caller looks.
    drainEvents();
    drainDeletes();
}

void typeOnKeypad(const QString &text)
{
    // '7' gives Key_0 + 7, and 'c' or 'C' gives Key_A + 2. The text may hold only digits and the
    // letters a to z, as the letter sum has no meaning for other characters.
    for (const QChar c : text)
        keypadKey(c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A + (c.toLower().unicode() - u'a'));
}

bool pressSoftKey(const QString &name)
{
    // Slot 0 is F1 and slot 2 is F3. The first slot with the name wins, and the loop is left right
    // after the press, because the key may have closed the handler.
    MenuButtonHandler *handler = ButtonBar::Instance()->ActiveHandler();
    for (int slot = 0; handler && slot < Veltrin::SoftKeyCount(); ++slot) {
        if (handler->getButtonName(slot) == name) {
            keypadKey(Qt::Key_F1 + slot);
            return true;
        }
    }
    return false;
}

QString saveOnKeypad(FrontEndTest &unit)
{
    // Only stops a hang: a loaded machine runs the event loop late.
    constexpr int kSaveWaitMs = 20000;
    sim::ControlManagerSim &cm = unit.controlManager();
    ButtonBar *bar = ButtonBar::Instance();
    // Compared after the save: if nothing new was stored, lastSavePath() could still give the path
    // of an earlier save.
    const qsizetype before = cm.savePaths().size();
    keypadKey(KeyContainer::Key_Save);
    if (!bar->AlreadyThere<SaveFileDialog>())
        return QStringLiteral("<no save dialog>");
    keypadKey(Qt::Key_F6); // Save, in the same slot on both layouts
    // Both dialogs must be off the stack, since the save dialog may be gone while the processing
    // dialog is still up.
    if (!QTest::qWaitFor(
            [&] { return !bar->AlreadyThere<SaveFileDialog>() && !bar->AlreadyThere<ProcessingDialog>(); },
            kSaveWaitMs)) {
        QStringList stack;
        for (const MenuButtonHandler *handler : bar->FindAll<MenuButtonHandler>()) {
            stack << QString::fromLatin1(handler->metaObject()->className());
            if (const auto *message = dynamic_cast<const MessageDialog *>(handler))
                stack.last() += QStringLiteral(" \"%1\"").arg(message->field(0)->label());
        }
        return QStringLiteral("<save never ended: %1>").arg(stack.join(QLatin1Char(',')));
    }
    if (cm.savePaths().size() == before)
        return QStringLiteral("<nothing saved>");
    cm.waitForSave();
    return QString::fromUtf8(cm.lastSavePath());
}

void backToHomeMenu()
{
    ButtonBar *bar = ButtonBar::Instance();
    bar->DeleteHandlers<MessageDialog>();
    bar->DeleteHandlers<SmartDialog>();
    bar->DeleteAllMenuHandlers();
    // The closed handlers are really deleted before the new home menu goes on the stack.
    drainDeletes();
    auto *home = new HomeMenu;
    // A menu that was not installed is not on the stack, so it is deleted here.
    if (!home->Install(-1, false))
        home->deleteLater();
    drainEvents();
}

bool focusOnKeypad(QWidget *widget, int most)
{
    // The focus is tested before each press, so a widget that has it already costs no key. The
    // return tests once more, which counts the last of the presses.
    for (int i = 0; i < most && QApplication::focusWidget() != widget; ++i)
        keypadKey(Qt::Key_Down);
    return QApplication::focusWidget() == widget;
}

QWidget *showScreen()
{
    MainWindow *screen = MainWindow::Instance();
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch takes all spare height and so pushes the bar to the bottom. Adding the bar moves
    // it out of any earlier central widget before setCentralWidget() disposes of that one.
    layout->addStretch(1);
    layout->addWidget(ButtonBar::Instance());
    screen->setCentralWidget(central);
    placeOnModelScreen(screen);
    showActive(screen);
    return screen;
}

void placeOnModelScreen(QWidget *window)
{
    // The platform's report of the window's first state comes through the
    // event loop: take it first.
    QCoreApplication::processEvents();
    // Clears only the full-screen flag and keeps the other states; a window left full screen would
    // not hold the geometry set next.
    window->setWindowState(window->windowState() & ~Qt::WindowFullScreen);
    window->setGeometry(0, 0, Veltrin::getScreenWidth(), Veltrin::getScreenHeight());
}

QString modelName()
{
    // A variable set to nothing counts as unset.
    const QString model = qEnvironmentVariable("VELTRIN_TEST_MODEL_ID");
    return model.isEmpty() ? QStringLiteral("zol3") : model.toLower();
}

bool showActive(QWidget *widget)
{
    widget->show();
    widget->activateWindow();
    return QTest::qWaitForWindowActive(widget);
}

QImage screenPicture(QWidget *screen)
{
    // The picture is built bottom up: scan, screen widgets, dialog windows, keyboard. Each layer
    // covers those painted before it, so the order matters.
    QImage image(Veltrin::getScreenWidth(), Veltrin::getScreenHeight(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient scan(0, 0, image.width(), image.height());
    scan.setColorAt(0, QColor(20, 20, 20));
    scan.setColorAt(0.5, QColor(150, 150, 150));
    scan.setColorAt(1, QColor(20, 20, 20));
    painter.fillRect(image.rect(), scan);
    // The image area is clear on the unit: the scan shows through it.
    const auto *window = qobject_cast<QMainWindow *>(screen);
    if (window && window->centralWidget()) {
        // Paints the central widget's direct children one by one (their own children come along
        // through DrawChildren), so that no background of the window or the central widget hides
        // the scan. The image pane is left out here; screenWithImageArea() adds it.
        for (QWidget *part : window->centralWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (part->isVisible() && part != VideoPane::Instance())
                part->render(&painter, part->mapTo(screen, QPoint(0, 0)), QRegion(), QWidget::DrawChildren);
        }
    } else {
        screen->render(&painter, QPoint(0, 0), QRegion(), QWidget::DrawChildren);
    }
    // Dialogs have windows of their own and are not reached through the screen's children. Their
    // pos() serves as the place in the picture because placeOnModelScreen() puts the screen at 0,
    // 0.
    for (SmartDialog *dialog : ButtonBar::Instance()->FindAll<SmartDialog>()) {
        if (MyDialog *window = dialog->dialogWindow(); window && window->isVisible())
            window->render(&painter, window->pos(), QRegion(), QWidget::DrawChildren);
    }
    if (OnscreenKeyboard *keyboard = MainWindow::Instance()->onscreenKeyboard(); keyboard && keyboard->isVisible())
        keyboard->render(&painter, keyboard->pos(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool savePicture(const QImage &image, const QString &folder, const QString &name)
{
    QDir().mkpath(folder);
    // The model in the name keeps runs for different models from overwriting each other. A folder
    // that could not be made shows as a failed save.
    return image.save(QStringLiteral("%1/%2-%3.png").arg(folder, name, modelName()));
}

QImage screenWithImageArea(QWidget *screen)
{
    QImage image = screenPicture(screen);
    QPainter painter(&image);
    VideoPane *pane = VideoPane::Instance();
    pane->render(&painter, pane->mapTo(screen, QPoint(0, 0)), QRegion(), QWidget::DrawChildren);
    return image;
}

QStringList messageTexts(const QString &title)
{
    QStringList texts;
    for (MessageDialog *dialog : ButtonBar::Instance()->FindAll<MessageDialog>())
        if (dialog->title() == title)
            texts << dialog->field(0)->label();
    return texts;
}

QString stackAndFocus()
{
    QStringList names;
    for (const MenuButtonHandler *handler : ButtonBar::Instance()->FindAll<MenuButtonHandler>()) {
        names << QString::fromLatin1(handler->metaObject()->className());
        if (const auto *message = dynamic_cast<const MessageDialog *>(handler))
            names.last() += QStringLiteral(" \"%1\"").arg(message->field(0)->label());
    }
    const QWidget *focus = QApplication::focusWidget();
    return names.join(QLatin1Char(',')) + QStringLiteral("; focus ")
        + (focus ? QString::fromLatin1(focus->metaObject()->className()) + QLatin1Char(' ') + focus->objectName()
                 : QStringLiteral("none"));
}

namespace {
bool click(MessageDialog *message, const QString &text)
{
    if (!message || !message->buttonField())
        return false;
    // The text must match exactly as the button holds it, including any "&" of a shortcut. The
    // loop ends at the click, since the click may close the message and take its buttons along.
    for (QPushButton *button : message->buttonField()->buttons()) {
        if (button->text() == text) {
            button->click();
            drainDeletes();
            return true;
        }
    }
    return false;
}
} // namespace

bool answerQuestion(const QString &text)
{
    MessageDialog *question = ButtonBar::Instance()->Find<MessageDialog>();
    // Evaluated left to right: a message of another kind is never clicked, even if it has a button
    // of that name.
    return question && question->messageType() == MessageDialog::MSG_QUESTION && click(question, text);
}

bool answerQuestion(const QString &title, const QString &text)
{
    const QList<MessageDialog *> messages = ButtonBar::Instance()->FindAll<MessageDialog>();
    // Goes from the newest back. The first with the title decides: if it lacks the button the
    // answer is false, and older messages of the same title are not tried.
    for (auto it = messages.crbegin(); it != messages.crend(); ++it)
        if ((*it)->title() == title)
            return click(*it, text);
    return false;
}

ScopedStyle::ScopedStyle(const QString &base)
{
    // Keeps the name of the base and not a pointer, because setStyle() deletes the style it
    // replaces. For a proxy the name beneath it is taken, so that the destructor can wrap it anew.
    const auto *proxy = qobject_cast<const QProxyStyle *>(QApplication::style());
    m_before = proxy ? proxy->baseStyle()->name() : QApplication::style()->name();
    QApplication::setStyle(new SharedPaletteStyle(base));
}

ScopedStyle::~ScopedStyle()
{
    QApplication::setStyle(new SharedPaletteStyle(m_before));
}

bool switchWorkflow(FrontEndTest &unit, const QByteArray &name)
{
    using S = Cfg_Settings;
    // Each push is waited for before the next, and a failed one stops the rest. A named workflow
    // is made active last, once it is among those supported; for "Sheep" the repro setting goes to
    // "Off", for "Repro" to "On".
    const bool pushed = name.isEmpty()
        ? unit.pushChange(S::REPRO_WORKFLOW_ENABLED, "Off") && unit.pushChange(S::SUPPORTED_WORKFLOWS, "")
            && unit.pushChange(S::ACTIVE_WORKFLOW, "")
        : unit.pushChange(S::SUPPORTED_WORKFLOWS, "Carcass,Repro,Sheep")
            && unit.pushChange(S::REPRO_WORKFLOW_ENABLED, name == "Repro" ? "On" : "Off")
            && unit.pushChange(S::ACTIVE_WORKFLOW, name);
    return pushed && QTest::qWaitFor([&] {
        // Looked up anew at each poll, so a registry made while waiting is found. With an empty
        // name, having no registry counts as having no workflow.
        auto *registry = MainWindow::Instance()->findChild<Workflows *>();
        BaseWorkflow *current = registry ? registry->getCurrentWorkflow() : nullptr;
        return name.isEmpty() ? !current : current && current->getName() == QLatin1String(name);
    });
}

bool wifiManagerCaughtUp()
{
    // Shared with the queued call, which may still run after this function gave up at 30 s; a
    // reference to a local would then dangle. It is atomic because the manager may run on another
    // thread.
    auto reached = std::make_shared<std::atomic<bool>>(false);
    // Queued behind the calls already posted to the manager, so it runs after them.
    QMetaObject::invokeMethod(
        WifiSettings::Instance(), [reached] { *reached = true; }, Qt::QueuedConnection);
    if (!QTest::qWaitFor([&] { return reached->load(); }, 30000))
        return false;
    // Handles what the manager posted back to this thread before it set the flag.
    drainEvents();
    return true;
}
