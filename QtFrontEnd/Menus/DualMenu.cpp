/*
 * Splits the image area into two halves and steers whether the focused one shows live scanning, a
 * frozen picture or a stored file. The constructor sets the view mode, then the live source, then
 * unfreezes; the destructor returns to one whole live image in the same order. In between, the
 * keys act on the half that has the pane's focus, asked for again at each press. The pane is
 * watched, so the slots cope with its being gone.
 */
#include "DualMenu.h"

#include "ButtonBar.h"
#include "Ctl_MgrIf.h"
#include "FrozenImage.h"
#include "LoadFileDialog.h"
#include "Settings.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "VideoPane.h"
#include "mainwindow.h"

namespace {
using S = Cfg_Settings;

// What MainWindow::videoPaneStatus() answers in the dual view while a stored
// clip plays on the left or on the right half.
constexpr int kClipOnLeft = 2;
constexpr int kClipOnRight = 3;

// SCANNING_FROZEN: frozen by the user, and showing a stored file.
constexpr int kFrozen = 1;
constexpr int kShowingFile = 3;

// Any text other than these two counts as a connected probe, even an empty one.
bool probeConnected()
{
    const QString probe = Settings::value(S::PROBE_TYPE).toString();
    return probe != QLatin1String("No Probe") && probe != QLatin1String("Probe Err");
}
} // namespace

DualMenu::DualMenu() : SoftKeyBar(true), m_pane(VideoPane::Instance())
{
    Settings::setViewMode(QDM_VIEW_MODE_DUAL, Settings::fullscreen(), true);
    Ctl_MgrIf::Instance()->setSource(QDM_SCREEN_LOCATION_LEFT, QDM_SOURCE_LIVE, nullptr, true, false, true);
    Settings::setScanningFreeze(0);

    const bool probe = probeConnected();
    insertSoftKey(0, 0, new SignalSoftKey(QStringLiteral("Side"), this, SLOT(switchSide())));
    // Without a probe the Live key is left out and Review moves from column 2 to column 1, so no
    // gap remains.
    if (probe)
        insertSoftKey(0, 1, new SignalSoftKey(QStringLiteral("Live"), this, SLOT(live())));
    insertSoftKey(0, probe ? 2 : 1, new SignalSoftKey(QStringLiteral("Review"), this, SLOT(review(int))));
    // On a single row Memo takes the slot before the last: with 8 columns, column 6.
    auto *memo = new DuKey_Memo(QStringLiteral("Memo"), this, SLOT(playAudioTag()));
    if (Veltrin::SoftKeyRows() > 1)
        insertSoftKey(1, 0, memo);
    else
        insertSoftKey(0, Veltrin::SoftKeyColumns() - 2, memo);
}

DualMenu::~DualMenu()
{
    // Off the stack before what follows the live image closes handlers.
    ButtonBar::Instance()->ReleaseButtons(this);
    Settings::setViewMode(QDM_VIEW_MODE_SINGLE, Settings::fullscreen(), true);
    Ctl_MgrIf::Instance()->setSource(QDM_SCREEN_LOCATION_WHOLE, QDM_SOURCE_LIVE, nullptr, true, false, true);
    if (Settings::ultrasoundFrozen()) {
        Settings::setScanningFreeze(0);
        FrozenImage::releasedToLive();
    }
    if (m_pane)
        m_pane->update();
}

bool DualMenu::helpPage(QString &topic, QString &anchor) const
{
    topic = QStringLiteral("DualMenu");
    anchor.clear();
    return true;
}

void DualMenu::startLive()
{
    if (!m_pane)
        return;
    Ctl_MgrIf::Instance()->setSource(m_pane->focusLocation(), QDM_SOURCE_LIVE, nullptr, true, true, true);
    if (Settings::ultrasoundFrozen()) {
        Settings::setScanningFreeze(0);
        // The unit reports where live scanning shows only after the request:
        // after Side, still on the half the focus left.
        FrozenImage::releasedToLive();
    }
}

void DualMenu::switchSide()
{
    if (!m_pane)
        return;
    // Read before the focus moves, then compared with the half being entered.
    const int status = MainWindow::Instance()->videoPaneStatus();
    bool fresh = false;
    bool clip = false;
    switch (m_pane->focusLocation()) {
    case QDM_SCREEN_LOCATION_RIGHT:
        m_pane->setFocusLocation(QDM_SCREEN_LOCATION_LEFT);
        // Must be worked out before m_lastSide is overwritten. From NoSide, a first switch to the
        // right is fresh; arriving there again with no switch to the left in between is not.
        fresh = m_lastSide != LeftSide;
        m_lastSide = LeftSide;
        clip = status == kClipOnLeft;
        break;
    case QDM_SCREEN_LOCATION_LEFT:
        m_pane->setFocusLocation(QDM_SCREEN_LOCATION_RIGHT);
        fresh = m_lastSide != RightSide;
        m_lastSide = RightSide;
        clip = status == kClipOnRight;
        break;
    default:
        // Focus on neither half: it stays where it is.
        break;
    }
    refresh();
    Ctl_MgrIf::Instance()->setFocus(m_pane->focusLocation(), true);
    // A clip playing on the entered half wins over the other two cases. Otherwise a fresh side
    // goes live and a repeated one is set to frozen.
    if (clip)
        Settings::setScanningFreeze(kShowingFile);
    else if (!fresh)
        Settings::setScanningFreeze(kFrozen);
    else
        startLive();
}

void DualMenu::live()
{
    startLive();
}

void DualMenu::review(int index)
{
    const Qdm_ScreenLocation_t location = m_pane ? m_pane->focusLocation() : QDM_SCREEN_LOCATION_LEFT;
    auto *browser = new LoadFileDialog(location);
    // A browser that does not install is given up here, its deletion left to the event loop.
    if (!browser->Install(index, true))
        browser->deleteLater();
}

bool DualMenu::hasAudioTag() const
{
    if (!m_pane)
        return false;
    bool tagged = false;
    // A failed query counts as no memo, which keeps the key blank and disabled.
    if (Ctl_MgrIf::Instance()->sourceHasAudioTag(m_pane->focusLocation(), tagged) != CPF_OK)
        return false;
    return tagged;
}

void DualMenu::playAudioTag()
{
    if (m_pane)
        Ctl_MgrIf::Instance()->playAudioTag(m_pane->focusLocation());
    // The memo is the sound of this press: no key click over it.
    VeltrinApplication::setAudio(AUDIO_INVALID);
}

DuKey_Memo::DuKey_Memo(QString name, DualMenu *menu, const char *slot) : SignalSoftKey(name, menu, slot), m_menu(menu)
{
}

QString DuKey_Memo::getName() const
{
    // The label rests on the same query as the enabled state, so the two change together when the
    // focus moves.
    return isEnabled() ? SignalSoftKey::getName() : QString();
}

bool DuKey_Memo::isEnabled() const
{
    return m_menu && m_menu->hasAudioTag();
}
