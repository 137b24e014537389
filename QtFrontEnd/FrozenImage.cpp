#include "FrozenImage.h"

#include "ButtonBar.h"
#include "GiveWay.h"
#include "MenuButtonHandler.h"
#include "Settings.h"
#include "VideoPane.h"

namespace {
using S = Cfg_Settings;
} // namespace

bool FrozenImage::scanningInFocus()
{
    const int location = Settings::value(S::ULTRASOUND_SCREEN_LOCATION).toInt();
    switch (Settings::viewMode()) {
    case QDM_VIEW_MODE_SINGLE: return location == QDM_SCREEN_LOCATION_WHOLE;
    case QDM_VIEW_MODE_DUAL: return location == VideoPane::Instance()->focusLocation();
    default: return false;
    }
}

void FrozenImage::released(const MenuButtonHandler *opened)
{
    // A clip in focus keeps the freeze key.
    if (!scanningInFocus())
        return;
    releasedToLive(opened);
}

void FrozenImage::releasedToLive(const MenuButtonHandler *opened)
{
    // An unfreeze that was not taken leaves the image frozen, and its
    // controls with it.
    if (Settings::ultrasoundFrozen())
        return;
    const bool measurementsStay =
        Settings::value(S::CALIPER_AFTER_FREEZE_ENABLED).toString().toLower() != QLatin1String("off");
    GiveWay(QStringLiteral("Closed as the image went live"))
        .closeWhere(
            [measurementsStay](const MenuButtonHandler &h) { return h.closesWithFrozenImage(measurementsStay); },
            opened);
    // The key toggles this setting: left at "frozen" over live scanning, its
    // next press would only clear it and the image would stay live.
    if (Settings::value(S::FREEZE_BUTTON).toBool())
        Settings::setValue(S::FREEZE_BUTTON, false);
}

void FrozenImage::keyFollowsScanning()
{
    if (!scanningInFocus())
        return;
    const bool frozen = Settings::ultrasoundFrozen();
    if (Settings::value(S::FREEZE_BUTTON).toBool() != frozen)
        Settings::setValue(S::FREEZE_BUTTON, frozen);
}

void FrozenImage::examEnded()
{
    // What no closing menu took with it: texts typed over a live image,
    // measurements kept after an earlier unfreeze, the drawings over a
    // stored file that was reviewed.
    VideoPane *pane = VideoPane::Instance();
    pane->drawing.clearAllDrawings();
    pane->DropCursor();
    if (Settings::scanningVisible()) {
        if (Settings::ultrasoundFrozen())
            Settings::setScanningFreeze(0);
        releasedToLive();
    }
    pane->update();
}
