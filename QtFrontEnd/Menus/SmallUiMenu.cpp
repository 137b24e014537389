#include "SmallUiMenu.h"

#include "ButtonBar.h"
#include "Ctl_MgrIf.h"
#include "DialogSoftKey.h"
#include "FrozenImage.h"
#include "NavTabBar.h"
#include "Settings.h"
#include "SignalSoftKey.h"
#include "SmallUiDistanceMenu.h"
#include "SmallUiScanDialog.h"
#include "VideoPane.h"

namespace {
using S = Cfg_Settings;
} // namespace

SmallUiMenu::SmallUiMenu() : SoftKeyBar(false)
{
    // Slots 0 to 5 on either row layout: tab i is slot i, so the function key
    // a tab presses is its own.
    insertSoftKey(0, new SignalSoftKey(QStringLiteral("Super"), this, SLOT(backToBMode())));
    insertSoftKey(1, new SignalSoftKey(QStringLiteral("Fullscreen"), this, SLOT(fullscreen())));
    insertSoftKey(2, new DialogSoftKey<SmallUiScanDialog>(QStringLiteral("Scan")));
    insertSoftKey(3, new SignalSoftKey(QStringLiteral("Distance"), this, SLOT(showDistanceMenu(int))));
    // No value pop-up: with the lid closed there is no room above the tabs.
    auto *freq = new CfgSettingsKey(QStringLiteral("Freq"), S::FREQUENCY_INDEX, CfgSettingsKey::CIRCULAR_FORWARD);
    auto *depth = new CfgSettingsKey(QStringLiteral("Depth"), S::DEPTH_INDEX, CfgSettingsKey::CIRCULAR_FORWARD);
    insertSoftKey(4, freq);
    insertSoftKey(5, depth);
    m_freqSlot = freq->getIndex();
    m_depthSlot = depth->getIndex();
}

bool SmallUiMenu::helpPage(QString &topic, QString &anchor) const
{
    topic = QStringLiteral("SmallUiMenu");
    anchor.clear();
    return true;
}

bool SmallUiMenu::keyPress(int key, int)
{
    NavTabBar *tabs = tabBar();
    if (key != Qt::Key_Down || !tabs)
        return false;
    // Down lowers by exactly one, clamped with the error beep at the limit;
    // taken here, before the tab row could close a handler with it.
    const int current = tabs->currentIndex();
    if (current == m_freqSlot) {
        Settings::adjustValue(S::FREQUENCY_INDEX, -1);
        return true;
    }
    if (current == m_depthSlot) {
        Settings::adjustValue(S::DEPTH_INDEX, -1);
        return true;
    }
    return false;
}

void SmallUiMenu::backToBMode()
{
    VideoPane::Instance()->drawing.clearAllDrawings();
    const bool viewSent = Settings::setViewMode(QDM_VIEW_MODE_SINGLE, false, false);
    Ctl_MgrIf::Instance()->setSource(QDM_SCREEN_LOCATION_WHOLE, QDM_SOURCE_LIVE, nullptr, false, false, true);
    bool changed = Settings::setValue(S::SCAN_MODE, QStringLiteral("B"), Ctl_MsgPayload::APPLY_STORE);
    changed = Settings::setValue(S::M_MODE, 0, Ctl_MsgPayload::APPLY_STORE) || changed;
    changed = Settings::setValue(S::CFM, 0, Ctl_MsgPayload::APPLY_STORE) || changed;
    // The last write applies the staged ones; with nothing staged and no new
    // view it is an ordinary write, dropped when unchanged.
    Settings::setValue(S::PWD, 0, viewSent || changed ? Ctl_MsgPayload::APPLY_NOW : Ctl_MsgPayload::APPLY_NORMAL);
    Settings::setScanningFreeze(0);
    FrozenImage::released();
}

void SmallUiMenu::fullscreen()
{
    Settings::setViewMode(Qdm_ViewMode_t(Settings::viewMode()), true, true);
}

void SmallUiMenu::showDistanceMenu(int index)
{
    // The bar refuses to leave full screen for a menu over a frozen image.
    // Full screen is left here, while the image is still live, and the bar
    // is not asked again: it would still read full screen until the unit
    // confirms the new view.
    Settings::setViewMode(Qdm_ViewMode_t(Settings::viewMode()), false, true);
    Settings::setScanningFreeze(1);
    auto *menu = new SmallUiDistanceMenu;
    if (!menu->Install(index, false))
        menu->deleteLater();
}
