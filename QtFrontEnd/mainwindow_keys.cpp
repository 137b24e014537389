// The main window's key dispatcher and the actions of the device keys: the
// last stop of every key press that no soft-key handler took.

#include "mainwindow.h"

#include "AnnotateMenu.h"
#include "AviFreezeMenu.h"
#include "BMModeMenu.h"
#include "BaseWorkflow.h"
#include "ButtonBar.h"
#include "CaliperMenu.h"
#include "CineMenu.h"
#include "ColorDopplerMenu.h"
#include "CpfLog.h"
#include "Cpf_Trace.h"
#include "Ctl_MgrIf.h"
#include "DevelopmentMenu.h"
#include "FrozenImage.h"
#include "GiveWay.h"
#include "HelpDialog.h"
#include "HomeMenu.h"
#include "KeyContainer.h"
#include "LoadFileDialog.h"
#include "LumoMenuBar.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "PatientDialog.h"
#include "ReviewDialog.h"
#include "ReviewMenu.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "SideBar.h"
#include "SmallUiCineDialog.h"
#include "SmallUiMenu.h"
#include "SmartDialog.h"
#include "SuperMenu.h"
#include "TGCDialog.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "VideoPane.h"
#include "Workflows.h"
#include "ZoomDrawing.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QSlider>

#include <algorithm>

#include <deque>

namespace {
using S = Cfg_Settings;

// A recalled source shows where the live image would be.
constexpr int kRecalledLocation = 3;
constexpr int kCaliperFreezeDelayMs = 50;

void errorBeep()
{
    VeltrinApplication::setAudio(AUDIO_ERROR);
}

void errorMessage(const QString &text)
{
    MessageDialog::createError(text, QStringLiteral("ERROR!"));
}

bool lidClosedMode()
{
    return ButtonBar::Instance()->mode() == ButtonBar::TAB_MODE;
}

bool settingEnabled(S::SettingId id)
{
    return Settings::limits(id).enabled();
}

int settingStep(S::SettingId id)
{
    return Settings::limits(id).step();
}

int intSetting(S::SettingId id)
{
    return Settings::value(id).toInt();
}

// The last arrows pressed on the home menu, as letters; only the last four
// count when Select ends a sequence.
std::deque<char> &hiddenQueue()
{
    static std::deque<char> queue;
    return queue;
}

constexpr std::size_t kSequenceLength = 4;

char arrowLetter(int key)
{
    switch (key) {
    case Qt::Key_Left: return 'L';
    case Qt::Key_Up: return 'U';
    case Qt::Key_Right: return 'R';
    case Qt::Key_Down: return 'D';
    default: return 0;
    }
}

enum class SequenceEffect { InfoMenu, LogMenu, ToggleFullscreen, DevelopmentMenu, Nothing };

struct HiddenSequence {
    const char *letters;
    SequenceEffect effect;
};

constexpr HiddenSequence kHiddenSequences[] = {
    {"LRUD", SequenceEffect::InfoMenu},
    {"UDRL", SequenceEffect::LogMenu},
    {"RLUD", SequenceEffect::ToggleFullscreen},
    {"DULR", SequenceEffect::DevelopmentMenu},
    {"LDUR", SequenceEffect::Nothing},
};

bool isRemoteKey(int key)
{
    return key >= KeyContainer::Key_Bluetooth1 && key <= KeyContainer::Key_Bluetooth10;
}

bool isDigitOrLetter(int key)
{
    // The keypad types letters with lower-case codes, other sources with
    // Qt's upper-case ones.
    return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z');
}

struct GainKey {
    int key;
    S::SettingId setting;
    int sign;
};

constexpr GainKey kGainKeys[] = {
    {KeyContainer::Key_GainPlus, S::GAIN, +1},
    {KeyContainer::Key_GainMinus, S::GAIN, -1},
    {KeyContainer::Key_NearPlus, S::NEAR_GAIN, +1},
    {KeyContainer::Key_NearMinus, S::NEAR_GAIN, -1},
    {KeyContainer::Key_FarPlus, S::FAR_GAIN, +1},
    {KeyContainer::Key_FarMinus, S::FAR_GAIN, -1},
};

QObject *keyTarget(QWidget *receiver)
{
    if (receiver)
        return receiver;
    if (QWidget *focus = QApplication::focusWidget())
        return focus;
    return MainWindow::Instance();
}
} // namespace

MenuButtonHandler *MainWindow::activeHandler()
{
    return ButtonBar::Instance()->ActiveHandler();
}

namespace {
// The top handler's answer to one of the dispatcher's questions; without a
// handler, the answer of one that says nothing of its own.
bool topHandler(bool (MenuButtonHandler::*question)() const)
{
    const MenuButtonHandler *active = ButtonBar::Instance()->ActiveHandler();
    return active && (active->*question)();
}

// Whether some handler on the stack answers the question with yes.
bool anyHandler(bool (MenuButtonHandler::*question)() const)
{
    const QList<MenuButtonHandler *> handlers = ButtonBar::Instance()->FindAll<MenuButtonHandler>();
    return std::any_of(
        handlers.cbegin(), handlers.cend(), [question](const MenuButtonHandler *h) { return (h->*question)(); });
}
} // namespace

bool MainWindow::HandleKeyPresses(QWidget *receiver, QKeyEvent *event, int step)
{
    if (!s_started)
        return false;
    const int key = event->key();

    // A blocking box answers its own keys (the arrows between its buttons,
    // Select on the one chosen); whatever lies beneath it waits for the
    // answer, which the caller waits for too. A remote's key stands for the
    // keypad's key it is assigned, which then goes to the box.
    if (ButtonBar::blockingWindow()) {
        keyboardActivated();
        return isRemoteKey(key) && bluetoothRemoteKey(KeyPress{receiver, event, key, step, false});
    }

    if (m_keyModes.help())
        return helpModeKey(key);

    keyboardActivated();

    if (key == Qt::Key_Shift || key == Qt::Key_CapsLock) {
        m_keyModes.setCaps(!m_keyModes.caps());
        return true;
    }
    if (m_keyModes.caps() && postCapital(receiver, event))
        return true;

    bool defaultResult = false;
    if (hiddenSequenceKey(key, defaultResult))
        return true;

    // Drawings and workflows get no keys while a dialog or the cine loop has
    // them, workflows none while a message waits for its answer either.
    if (!topHandler(&MenuButtonHandler::takesDrawingKeys) && VideoPane::Instance()->drawing.keyPress(key, step))
        return true;
    if (!topHandler(&MenuButtonHandler::takesWorkflowKeys) && !anyHandler(&MenuButtonHandler::holdsWorkflowKeys)
        && m_workflows) {
        BaseWorkflow *workflow = m_workflows->getCurrentWorkflow();
        if (workflow && workflow->isEnabled() && workflow->handleKeyEvent(event))
            return true;
    }

    if (const KeyAction action = deviceKeyAction(key))
        return (this->*action)(KeyPress{receiver, event, key, step, defaultResult});
    return defaultResult;
}

bool MainWindow::helpModeKey(int key)
{
    if (!isDigitOrLetter(key)) {
        ButtonBar *bar = ButtonBar::Instance();
        bar->DeleteHandlers<HelpDialog>(true);
        QString topic;
        const int softKey = key - Qt::Key_F1;
        if (softKey >= 0 && softKey < Veltrin::SoftKeyCount()) {
            // A soft key's page is named after its menu and its label.
            if (MenuButtonHandler *active = bar->ActiveHandler()) {
                const QString candidate = active->className() + QLatin1Char('_') + active->getButtonName(softKey);
                if (HelpDialog::FileExists(candidate))
                    topic = candidate;
            }
        } else {
            topic = KeyContainer::Name(key);
        }
        if (!topic.isEmpty()) {
            auto *opened = new HelpDialog(topic, QString());
            if (!opened->Install(-1, true))
                opened->deleteLater();
        }
    }
    m_keyModes.setHelp(false);
    return true;
}

bool MainWindow::postCapital(QWidget *receiver, QKeyEvent *event)
{
    const int key = event->key();
    const QString text = event->text();
    // Only a letter whose text can become a capital: the posted capital
    // itself, or a letter without text, must pass, or it would be posted
    // again for ever.
    if (key < 'A' || key > 'Z' || text != text.toLower() || text == text.toUpper())
        return false;
    QCoreApplication::postEvent(keyTarget(receiver),
        new QKeyEvent(event->type(), key, event->modifiers(), text.toUpper(), event->isAutoRepeat(), event->count()));
    return true;
}

bool MainWindow::hiddenSequenceKey(int key, bool &defaultResult)
{
    std::deque<char> &queue = hiddenQueue();
    MenuButtonHandler *active = activeHandler();
    if (active && !active->acceptsHiddenSequences()) {
        queue.clear();
        return false;
    }
    while (queue.size() > kSequenceLength)
        queue.pop_front();

    if (const char letter = arrowLetter(key)) {
        // The arrow still does its own work on the way.
        queue.push_back(letter);
        defaultResult = true;
        return false;
    }
    if (isRemoteKey(key))
        return false;
    if (key != KeyContainer::Key_Select) {
        queue.clear();
        return false;
    }

    QByteArray letters;
    while (letters.size() < qsizetype(kSequenceLength) && !queue.empty()) {
        letters.append(queue.front());
        queue.pop_front();
    }
    queue.clear();
    for (const HiddenSequence &sequence : kHiddenSequences) {
        if (letters != sequence.letters)
            continue;
        switch (sequence.effect) {
        case SequenceEffect::InfoMenu: cpf_trace(0, "TRACE: 3-key sequence: bring up info menu\n\n"); return true;
        case SequenceEffect::LogMenu: cpf_trace(0, "TRACE: 3-key sequence: bring up log menu\n\n"); return true;
        case SequenceEffect::ToggleFullscreen: {
            GiveWay way(QStringLiteral("Closed for full screen"));
            way.forDialog();
            Settings::setViewMode(Qdm_ViewMode_t(Settings::viewMode()), !Settings::fullscreen(), true);
            return false; // Select goes on
        }
        case SequenceEffect::DevelopmentMenu: (new DevelopmentMenu)->Install(-1, true); return true;
        case SequenceEffect::Nothing: return true;
        }
    }
    return false;
}

MainWindow::KeyAction MainWindow::deviceKeyAction(int key)
{
    struct Row {
        int key;
        KeyAction action;
    };
    using K = KeyContainer;
    using W = MainWindow;
    static constexpr Row kDeviceKeys[] = {
        {K::Key_Zoom, &W::zoomKey},
        {K::Key_Review, &W::reviewKey},
        {K::Key_DepthMinus, &W::depthKey},
        {K::Key_DepthPlus, &W::depthKey},
        {K::Key_B_BplusM, &W::bModeKey},
        {K::Key_Save, &W::saveKey},
        {K::Key_Record, &W::recordKey},
        {K::Key_Caliper, &W::caliperKey},
        {K::Key_Select, &W::selectKey},
        {K::Key_Annotate, &W::annotateKey},
        {K::Key_Auto, &W::autoKey},
        {K::Key_Super, &W::superKey},
        {K::Key_Fullscreen, &W::fullscreenKey},
        {Qt::Key_Left, &W::leftRightKey},
        {Qt::Key_Right, &W::leftRightKey},
        {Qt::Key_Up, &W::upDownKey},
        {Qt::Key_Down, &W::upDownKey},
        {K::Key_GainPlus, &W::gainKey},
        {K::Key_GainMinus, &W::gainKey},
        {K::Key_NearPlus, &W::gainKey},
        {K::Key_NearMinus, &W::gainKey},
        {K::Key_FarPlus, &W::gainKey},
        {K::Key_FarMinus, &W::gainKey},
        {K::Key_Help, &W::helpKey},
        {K::Key_Patient, &W::patientKey},
        {K::Key_Doppler, &W::dopplerKey},
        {K::Key_Freeze, &W::freezeKey},
    };
    if (isRemoteKey(key))
        return &W::bluetoothRemoteKey;
    for (const Row &row : kDeviceKeys) {
        if (row.key == key)
            return row.action;
    }
    return nullptr;
}

bool MainWindow::zoomKey(const KeyPress &)
{
    if (Settings::value(S::SCAN_MODE).toString() != QLatin1String("B")) {
        errorMessage(QStringLiteral("Can't zoom unless in B Mode!\n"));
    } else if (Settings::scanningVisible() && Settings::ultrasoundFrozen()) {
        errorMessage(QStringLiteral("Can't zoom on frozen image!\n"));
    } else if (ZoomDrawing *zoom = VideoPane::Instance()->drawing.findDrawing<ZoomDrawing>()) {
        if (zoom->visible() || zoom->currentlyZoomed())
            zoom->disable(false);
        else
            zoom->enable();
    }
    return true;
}

bool MainWindow::reviewKey(const KeyPress &)
{
    ButtonBar *bar = ButtonBar::Instance();
    QPointer<LoadFileDialog> opened;
    // The key closes what it opened (the review search, the menu over a
    // stored file, the browser), or the patient search it opens in place
    // of, with what lies over it, through the one door: a message or work
    // under way over it stays, and what the vet typed there is named.
    const auto from = [](auto isIt) { return [isIt](const MenuButtonHandler &h) { return isIt(&h); }; };
    if (bar->AlreadyThere<ReviewDialog>()) {
        GiveWay(QStringLiteral("Closed with the review search")).forDialog(from([](const MenuButtonHandler *h) {
            return dynamic_cast<const ReviewDialog *>(h);
        }));
        QCoreApplication::processEvents();
    } else if (bar->AlreadyThere<ReviewMenu>()) {
        // The review menu hid the dialog under it while a file showed.
        if (SmartDialog *dialog = bar->Find<SmartDialog>();
            dialog && dialog->dialogWindow() && dialog->dialogWindow()->isHidden())
            dialog->dialogWindow()->show();
        GiveWay(QStringLiteral("Closed with the stored file")).forDialog(from([](const MenuButtonHandler *h) {
            return dynamic_cast<const ReviewMenu *>(h);
        }));
        QCoreApplication::processEvents();
    } else if (bar->AlreadyThere<LoadFileDialog>()) {
        {
            GiveWay way(QStringLiteral("Closed with the review browser"));
            way.forDialog(from([](const MenuButtonHandler *h) { return dynamic_cast<const LoadFileDialog *>(h); }));
            way.forDialog(from([](const MenuButtonHandler *h) { return dynamic_cast<const CineMenu *>(h); }));
        }
        QCoreApplication::processEvents();
    } else {
        if (bar->AlreadyThere<PatientDialog>()) {
            GiveWay(QStringLiteral("Closed for the review browser")).forDialog(from([](const MenuButtonHandler *h) {
                return dynamic_cast<const PatientDialog *>(h);
            }));
            QCoreApplication::processEvents();
        }
        const Qdm_ScreenLocation_t location = Settings::viewMode() == QDM_VIEW_MODE_DUAL
            ? VideoPane::Instance()->focusLocation()
            : QDM_SCREEN_LOCATION_WHOLE;
        if (LumoMenuBar *thumbnails = getMenuBarLumo())
            thumbnails->hide();
        if (QWidget *central = centralWidget())
            central->repaint();
        QCoreApplication::processEvents();
        opened = new LoadFileDialog(location);
        if (!opened->Install(-1, true)) {
            opened->deleteLater();
            opened = nullptr;
        }
    }
    Settings::setScanningFreeze(0);
    // A browser opened over the frozen image's menus leaves them under live
    // scanning: they close, and the browser just opened stays though it lies
    // over a measurement that closes with everything above it.
    FrozenImage::released(opened);
    return true;
}

bool MainWindow::adjustDepth(bool deeper)
{
    if (topHandler(&MenuButtonHandler::takesDepthKeys))
        return false;
    if (!settingEnabled(S::DEPTH_INDEX) || Settings::ultrasoundFrozen()) {
        errorBeep();
        return true;
    }
    // One step of the setting whatever the key's repeat: a held key must not
    // jump across depths.
    const int step = settingStep(S::DEPTH_INDEX);
    Settings::adjustValue(S::DEPTH_INDEX, deeper ? step : -step);
    return true;
}

bool MainWindow::depthKey(const KeyPress &press)
{
    return adjustDepth(press.key == KeyContainer::Key_DepthMinus);
}

bool MainWindow::bModeKey(const KeyPress &)
{
    const Cfg_Settings::SettingLimits mMode = Settings::limits(S::M_MODE);
    if (mMode.minimum() == 0 && mMode.maximum() == 0) {
        errorBeep(); // the probe has no M mode
        return true;
    }
    const bool fromHome = topHandler(&MenuButtonHandler::isScanHome);
    GiveWay way(fromHome ? QStringLiteral("Closed for the B+M menu") : QStringLiteral("Closed for the home menu"));
    way.clearAll();
    if (!fromHome) {
        resetView();
        return true;
    }
    Settings::setValue(S::DOPPLER_AUDIO, false, Ctl_MsgPayload::APPLY_NORMAL);
    Settings::setValue(S::CFM, 0, Ctl_MsgPayload::APPLY_STORE);
    Settings::setValue(S::PWD, 0, Ctl_MsgPayload::APPLY_STORE);
    auto *opened = new BMModeMenu;
    if (!opened->Install(-1, true))
        opened->deleteLater();
    Settings::setViewMode(QDM_VIEW_MODE_SINGLE, Settings::fullscreen(), false);
    Ctl_MgrIf::Instance()->setSource(QDM_SCREEN_LOCATION_WHOLE, QDM_SOURCE_LIVE, nullptr, false, false, true);
    Settings::setScanningFreeze(0);
    return true;
}

bool MainWindow::saveKey(const KeyPress &)
{
    VideoPane::Instance()->repaint();
    handleSave();
    return true;
}

bool MainWindow::recordKey(const KeyPress &)
{
    ButtonBar *bar = ButtonBar::Instance();
    const int videoLocation = intSetting(S::VIDEO_SCREEN_LOCATION);
    const bool recalledVideo = videoLocation == kRecalledLocation;
    for (const MenuButtonHandler *handler : bar->FindAll<MenuButtonHandler>()) {
        if (handler->blocksRecording(recalledVideo))
            return true;
    }
    if (Settings::fullscreen()) {
        errorMessage(QStringLiteral("Can not record video while in fullscreen.\n"));
        return true;
    }
    if (Settings::ultrasoundFrozen() && videoLocation == kRecalledLocation) {
        errorMessage(QStringLiteral("Can not record video while frozen.\n"));
        return true;
    }
    if (m_sideBar->playMode() == SideBar::RECORDING) {
        stopRecording(true);
        return true;
    }
    if (SaveFileDialog::checkFileSystemSize(SaveFileDialog::rootDir(), false) >= 100) {
        errorMessage(QStringLiteral("Error: Internal file system is full. Not starting recording!\n"));
        errorBeep();
        return true;
    }
    // Drawings are not recorded: they would hide part of every frame.
    VideoPane::Instance()->drawing.clearAllDrawings();
    if (LumoMenuBar *thumbnails = getMenuBarLumo())
        thumbnails->hide();
    if (m_lumoSideBar)
        m_lumoSideBar->hide();
    VideoPane::Instance()->repaint();
    QCoreApplication::processEvents();
    m_sideBar->startRecording(-1);
    return true;
}

bool MainWindow::stopRecording(bool keep)
{
    bool stopped = false;
    if (keep) {
        if (m_sideBar->playMode() != SideBar::RECORDING)
            return false;
        m_sideBar->stopRecording();
        stopped = true;
    } else {
        // A clip not kept ends its recording for good: between two segments
        // nothing records, but the next segment does not come (its restart
        // goes with the exam), so the bars the recording hid come back all
        // the same.
        stopped = m_sideBar->discardRecording();
    }
    if (LumoMenuBar *thumbnails = getMenuBarLumo())
        thumbnails->show();
    if (m_lumoSideBar)
        m_lumoSideBar->show();
    return stopped;
}

bool MainWindow::caliperKey(const KeyPress &)
{
    if (!topHandler(&MenuButtonHandler::takesCaliperKey))
        toggleCaliperMenu();
    return true;
}

bool MainWindow::selectKey(const KeyPress &press)
{
    if (!lidClosedMode())
        return press.defaultResult;
    Settings::setViewMode(Qdm_ViewMode_t(Settings::viewMode()), false, true);
    if (activeHandler())
        return press.defaultResult;
    if (Settings::ultrasoundFrozen() && intSetting(S::ULTRASOUND_SCREEN_LOCATION) == kRecalledLocation) {
        auto *opened = new SmallUiCineDialog;
        if (!opened->Install(-1, true))
            opened->deleteLater();
    } else {
        auto *opened = new SmallUiMenu;
        if (!opened->Install(-1, true))
            opened->deleteLater();
    }
    return true;
}

bool MainWindow::annotateKey(const KeyPress &)
{
    ButtonBar *bar = ButtonBar::Instance();
    if (dynamic_cast<AnnotateMenu *>(bar->ActiveHandler()))
        return false;
    if (bar->AlreadyThere<AnnotateMenu>()) {
        bar->RevealHandler<AnnotateMenu>();
        return true;
    }
    // Annotations go on a frozen image, as measurements do.
    if (!bar->AlreadyThere<CaliperMenu>())
        toggleCaliperMenu();
    // A refused menu is nobody's: it must not stay behind with the text it
    // began.
    auto *menu = new AnnotateMenu;
    if (!menu->Install(-1, true))
        menu->deleteLater();
    return true;
}

bool MainWindow::autoKey(const KeyPress &)
{
    if (!settingEnabled(S::GAIN) || Settings::ultrasoundFrozen())
        errorBeep();
    else
        Settings::setValue(S::AUTO, true);
    return true;
}

bool MainWindow::superKey(const KeyPress &)
{
    resetView();
    return true;
}

bool MainWindow::fullscreenKey(const KeyPress &)
{
    if (Settings::scanningVisible() && Settings::ultrasoundFrozen()) {
        errorMessage(QStringLiteral("Can't switch fullscreen/live mode on frozen image!\n"));
    } else if (m_sideBar->playMode() == SideBar::RECORDING) {
        errorMessage(QStringLiteral("Can not enter fullscreen while recording video."));
    } else if (intSetting(S::ULTRASOUND_SCREEN_LOCATION) == kRecalledLocation) {
        errorMessage(QStringLiteral("Fullscreen mode is not available with recalled sources.\n\n"
                                    "Please switch to live mode to use fullscreen."));
    } else {
        GiveWay way(QStringLiteral("Closed for full screen"));
        way.forDialog();
        Settings::setViewMode(Qdm_ViewMode_t(Settings::viewMode()), !Settings::fullscreen(), true);
    }
    return true;
}

bool MainWindow::leftRightKey(const KeyPress &press)
{
    const int direction = press.key == Qt::Key_Left ? -1 : 1;
    const bool liveFrozen = Settings::scanningVisible() && Settings::ultrasoundFrozen();
    const bool clipFrozen = Settings::videoFrozen();
    if (liveFrozen || clipFrozen) {
        // The arrows step frames unless a dialog uses them; a frozen clip
        // is stepped regardless.
        const bool lidClosed = lidClosedMode();
        const MenuButtonHandler *active = activeHandler();
        const bool framesHaveTheArrows = active ? active->leavesArrowsToFrames(lidClosed) : !lidClosed;
        if (framesHaveTheArrows || clipFrozen) {
            stepFrame(direction * press.step);
            return true;
        }
    }
    if (auto *slider = qobject_cast<QSlider *>(press.receiver)) {
        slider->setValue(slider->value() + direction * press.step * slider->singleStep());
        return true;
    }
    return press.defaultResult;
}

bool MainWindow::upDownKey(const KeyPress &press)
{
    MenuButtonHandler *active = activeHandler();
    if (lidClosedMode()) {
        if (active)
            return press.defaultResult; // the tab rows take the arrows
        return adjustDepth(press.key == Qt::Key_Down);
    }
    if (active && active->takesUpDownKeys())
        return press.defaultResult;
    const int step = settingStep(S::TX_FOCUS);
    Settings::adjustValue(S::TX_FOCUS, press.key == Qt::Key_Up ? -step : step);
    return true;
}

bool MainWindow::gainKey(const KeyPress &press)
{
    const auto row = std::find_if(
        std::begin(kGainKeys), std::end(kGainKeys), [&press](const GainKey &gain) { return gain.key == press.key; });
    // Any manual gain ends automatic gain, even when the step is refused.
    Settings::setValue(S::AUTO, false);
    if (!settingEnabled(row->setting) || Settings::ultrasoundFrozen()) {
        errorBeep();
        return true;
    }
    if (lidClosedMode()) {
        ButtonBar *bar = ButtonBar::Instance();
        if (bar->AlreadyThere<TGCDialog>()) {
            GiveWay(QStringLiteral("Closed with the gain controls")).forDialog([](const MenuButtonHandler &h) {
                return dynamic_cast<const TGCDialog *>(&h) != nullptr;
            });
        } else {
            Settings::setViewMode(Qdm_ViewMode_t(Settings::viewMode()), false, true);
            GiveWay way(QStringLiteral("Closed for the gain controls"));
            way.forDialog();
            auto *opened = new TGCDialog;
            if (!opened->Install(-1, true))
                opened->deleteLater();
        }
        return true;
    }
    Settings::adjustValue(row->setting, row->sign * press.step * settingStep(row->setting));
    return true;
}

bool MainWindow::helpKey(const KeyPress &)
{
    ButtonBar *bar = ButtonBar::Instance();
    const MenuButtonHandler *active = bar->ActiveHandler();
    QString topic;
    QString anchor;
    if (!active || bar->AlreadyThere<HelpDialog>() || !active->helpPage(topic, anchor)) {
        m_keyModes.setHelp(true);
        return true;
    }
    auto *opened = new HelpDialog(topic, anchor);
    if (!opened->Install(-1, true))
        opened->deleteLater();
    return true;
}

bool MainWindow::patientKey(const KeyPress &press)
{
    if (topHandler(&MenuButtonHandler::refusesPatientDialog))
        return press.defaultResult;
    auto *opened = new PatientDialog;
    if (!opened->Install(-1, true))
        opened->deleteLater();
    return true;
}

bool MainWindow::dopplerKey(const KeyPress &)
{
    const Cfg_Settings::SettingLimits cfm = Settings::limits(S::CFM);
    if (cfm.minimum() == 0 && cfm.maximum() == 0) {
        errorBeep();
        MessageDialog::createInfo(
            QStringLiteral("Doppler is not supported for this probe."), QStringLiteral("Information"));
        return true;
    }
    Settings::setViewMode(QDM_VIEW_MODE_SINGLE, false, false);
    Ctl_MgrIf::Instance()->setSource(QDM_SCREEN_LOCATION_WHOLE, QDM_SOURCE_LIVE, nullptr, false, false, true);
    Settings::setScanningFreeze(0);
    ButtonBar *bar = ButtonBar::Instance();
    if (bar->AlreadyThere<ColorDopplerMenu>()) {
        resetView();
    } else {
        GiveWay way(QStringLiteral("Closed for the Doppler menu"));
        way.clearAll();
        auto *opened = new ColorDopplerMenu(false);
        if (!opened->Install(-1, true))
            opened->deleteLater();
    }
    // Frozen in the dual view, the image had no cine menu to take the freeze
    // key's setting with it.
    FrozenImage::releasedToLive();
    return true;
}

bool MainWindow::freezeDeclined()
{
    ZoomDrawing *zoom = VideoPane::Instance()->drawing.findDrawing<ZoomDrawing>();
    if (zoom && zoom->visible())
        return true;
    const QList<MenuButtonHandler *> handlers = ButtonBar::Instance()->FindAll<MenuButtonHandler>();
    return std::any_of(
        handlers.cbegin(), handlers.cend(), [](const MenuButtonHandler *h) { return h->holdsFrozenImage(); });
}

bool MainWindow::freezeKey(const KeyPress &)
{
    if (m_sideBar->playMode() == SideBar::RECORDING) {
        errorMessage(QStringLiteral("Cannot freeze video while recording!"));
        return true;
    }
    // A press the window would turn down changes nothing: toggled all the
    // same, the setting would no longer match the image, and the first press
    // once the refusal is over would only set it back.
    if (freezeDeclined()) {
        errorBeep();
        return true;
    }
    // The window follows the setting with handleFreezeButtonPress.
    Settings::setValue(S::FREEZE_BUTTON, !Settings::value(S::FREEZE_BUTTON).toBool());
    return true;
}

bool MainWindow::bluetoothRemoteKey(const KeyPress &press)
{
    const int index = press.key - KeyContainer::Key_Bluetooth1;
    const QString remote = Settings::value(S::BLUETOOTH_REMOTE_TYPE).toString().toLower();
    S::SettingId keySetting;
    if (remote.startsWith(QLatin1String("gismart"))) {
        keySetting = S::SettingId(S::BLUETOOTH_GISMART_KEY_ID_1 + index);
    } else if (remote.startsWith(QLatin1String("zol"))) {
        if (index > 7) {
            CPF_LOG(ERROR, "mainwindow") << "Invalid Bluetooth Key for ZOL remote " << index << " is out of range 0..7";
            return true;
        }
        keySetting = S::SettingId(S::BLUETOOTH_ZOL_KEY_ID_1 + index);
    } else {
        return true;
    }
    bool ok = false;
    const int code = Settings::value(keySetting).toInt(&ok);
    // A remote key mapped to a remote key would be posted back here for ever.
    if (!ok || code <= 0 || isRemoteKey(code)) {
        CPF_LOG(ERROR, "mainwindow") << "Bluetooth remote key " << index + 1
                                     << " maps to no device key: " << Settings::value(keySetting).toString();
        return true;
    }
    QCoreApplication::postEvent(keyTarget(press.receiver),
        new QKeyEvent(press.event->type(), code, Qt::NoModifier, KeyContainer::Text(code), false, 1));
    return true;
}

void MainWindow::toggleCaliperMenu()
{
    if (m_lumoSideBar && m_lumoSideBar->isHidden())
        m_lumoSideBar->show();
    ButtonBar *bar = ButtonBar::Instance();
    if (auto *caliper = dynamic_cast<CaliperMenu *>(bar->ActiveHandler())) {
        Settings::setScanningFreeze(0);
        bar->ReleaseButtons(caliper);
        ButtonBar::Dispose(caliper);
        // The image it measured is live now: the cine controls under it go.
        FrozenImage::released();
        return;
    }
    if (bar->AlreadyThere<CaliperMenu>()) {
        bar->RevealHandler<CaliperMenu>();
        return;
    }
    // Measurements are made on a frozen image. Leaving full screen takes the
    // control manager a moment: the freeze follows it.
    if (!Settings::ultrasoundFrozen()) {
        if (Settings::fullscreen()) {
            Settings::setViewMode(Qdm_ViewMode_t(Settings::viewMode()), false, true);
            startDelayedFreezeTimer(kCaliperFreezeDelayMs);
        } else {
            Settings::setScanningFreeze(1);
        }
    }
    auto *opened = new CaliperMenu;
    if (!opened->Install(-1, true))
        opened->deleteLater();
}

bool MainWindow::handleFreezeButtonPress(int freeze)
{
    // The zoom box has the image, or a clip is being made of the frozen one.
    // A value pushed meanwhile is turned down like the key's press, and the
    // key's setting is made to say what the image is again: left as pushed,
    // the key's first press once the refusal is over would only set it back.
    if (freezeDeclined()) {
        FrozenImage::keyFollowsScanning();
        return false;
    }
    VideoPane *pane = VideoPane::Instance();
    pane->HideCursor();

    ButtonBar *bar = ButtonBar::Instance();
    const bool calipersStay =
        Settings::value(S::CALIPER_AFTER_FREEZE_ENABLED).toString().toLower() != QLatin1String("off");
    if (!calipersStay) {
        // The measurements go with what was opened over them, through the
        // one door: a message over them stays, what the vet made is named.
        GiveWay(QStringLiteral("Closed as the image went live")).closeWhere([](const MenuButtonHandler &h) {
            const bool measurement = dynamic_cast<const AnnotateMenu *>(&h) || dynamic_cast<const CaliperMenu *>(&h);
            return measurement ? MenuButtonHandler::Closing::ClosesWithAbove : MenuButtonHandler::Closing::Stays;
        });
        if (bar->AlreadyThere<SmallUiCineDialog>())
            SmallUiCineDialog::clearAll();
    }

    const bool frozen = Settings::ultrasoundFrozen();
    if (scanningVisibleAndFocused()) {
        bool result = false;
        if (freeze == 1) {
            Settings::setScanningFreeze(2);
            if (Settings::viewMode() == QDM_VIEW_MODE_SINGLE) {
                MenuButtonHandler *active = bar->ActiveHandler();
                const bool lidClosed = lidClosedMode();
                const bool cineOnTop = active && active->showsCineLoop(lidClosed);
                if (lidClosed) {
                    if (!cineOnTop) {
                        GiveWay way(QStringLiteral("Closed for the cine controls"));
                        way.forDialog();
                        Settings::setViewMode(Qdm_ViewMode_t(Settings::viewMode()), false, true);
                        auto *opened = new SmallUiCineDialog;
                        if (!opened->Install(-1, true))
                            opened->deleteLater();
                    }
                } else if (!cineOnTop) {
                    (new CineMenu)->Install(-1, false);
                }
            }
            result = true;
        } else if (freeze == 0 && frozen) {
            const bool sent = Settings::setScanningFreeze(0);
            if (!sent)
                errorBeep();
            GiveWay(QStringLiteral("Closed as the image went live"))
                .closeWhere(
                    [calipersStay](const MenuButtonHandler &h) { return h.closesWithFrozenImage(calipersStay); });
        }
        pane->update();
        return result;
    }

    const int videoLocation = intSetting(S::VIDEO_SCREEN_LOCATION);
    const int viewMode = Settings::viewMode();
    const bool clipInFocus = (viewMode == QDM_VIEW_MODE_SINGLE && videoLocation == QDM_SCREEN_LOCATION_WHOLE)
        || (viewMode == QDM_VIEW_MODE_DUAL && videoLocation == pane->focusLocation());
    if (clipInFocus) {
        cpf_trace(2, "TRACE: %s, %d, freezeAppliesToVideo = true\n", __FILE__, __LINE__);
        if (Settings::videoFrozen() && freeze == 0) {
            cpf_trace(2, "TRACE: %s, %d, Settings::setVideoFreeze(false)\n", __FILE__, __LINE__);
            Settings::setVideoFreeze(false);
            if (MenuButtonHandler *stepping = bar->ActiveHandler(); stepping && stepping->stepsClipFrames())
                stepping->deleteLater();
        } else if (freeze == 1) {
            cpf_trace(2, "TRACE: %s, %d, Settings::setVideoFreeze(true)\n", __FILE__, __LINE__);
            Settings::setVideoFreeze(true);
            if (!topHandler(&MenuButtonHandler::stepsClipFrames))
                (new AviFreezeMenu)->Install(-1, false);
        }
        return false;
    }

    if (viewMode == QDM_VIEW_MODE_DUAL) {
        if (frozen && freeze == 0) {
            Ctl_MgrIf::Instance()->setSource(pane->focusLocation(), QDM_SOURCE_LIVE, nullptr, true, true, true);
            Settings::setScanningFreeze(0);
        } else if (freeze == 1) {
            Settings::setScanningFreeze(2);
        }
        return false;
    }

    cpf_trace(2, "TRACE: %s, %d: ViewMode %d, Focus %d, VideoLocation %d, ScanningLocation %d\n", __FILE__, __LINE__,
        viewMode, int(pane->focusLocation()), videoLocation, intSetting(S::ULTRASOUND_SCREEN_LOCATION));
    return false;
}

void MainWindow::resetView()
{
    if (topHandler(&MenuButtonHandler::isScanHome) && !Settings::fullscreen()) {
        auto *opened = new SuperMenu;
        if (!opened->Install(-1, true))
            opened->deleteLater();
    } else {
        GiveWay way(QStringLiteral("Closed for the home menu"));
        way.clearAll();
        auto *opened = new HomeMenu;
        if (!opened->Install(-1, true))
            opened->deleteLater();
    }
    Ctl_MgrIf *controlManager = Ctl_MgrIf::Instance();
    controlManager->requestFPGAFullUpdate();

    const bool viewRequested = Settings::setViewMode(QDM_VIEW_MODE_SINGLE, false, false);
    const int sourceStatus =
        controlManager->setSource(QDM_SCREEN_LOCATION_WHOLE, QDM_SOURCE_LIVE, nullptr, false, false, true);

    // Live B mode: the changes are staged and applied together by the last
    // write, which applies at once only when something changed.
    const auto stage = Ctl_MsgPayload::APPLY_STORE;
    bool changed = false;
    changed |= Settings::setValue(S::DOPPLER_AUDIO, false, stage);
    changed |= Settings::setValue(S::PWD_UPDATE, 0, stage);
    changed |= Settings::setValue(S::SCAN_MODE, QStringLiteral("B"), stage);
    changed |= Settings::setValue(S::M_MODE, 0, stage);
    changed |= Settings::setValue(S::CFM, 0, stage);
    const bool applyNow = changed || viewRequested || sourceStatus != CPF_OK;
    Settings::setValue(S::PWD, 0, applyNow ? Ctl_MsgPayload::APPLY_NOW : Ctl_MsgPayload::APPLY_NORMAL);

    Settings::setValue(S::FREEZE_BUTTON, false);
    Settings::setScanningFreeze(0);
    VideoPane *pane = VideoPane::Instance();
    if (ZoomDrawing *zoom = pane->drawing.findDrawing<ZoomDrawing>())
        zoom->disable(false);
    pane->drawing.clearAllDrawings();
}
