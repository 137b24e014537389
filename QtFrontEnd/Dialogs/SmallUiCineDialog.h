#pragma once

#include "SmartDialog.h"

// The "Cineloop" dialog of the lid-closed interface, over a frozen image.
class SmallUiCineDialog : public SmartDialog
{
    Q_OBJECT

public:
    SmallUiCineDialog();

    // With the lid closed the arrows step the frozen loop under it.
    bool leavesArrowsToFrames(bool lidClosed) const override { return lidClosed; }
    bool showsCineLoop(bool lidClosed) const override { return lidClosed; }

    // Deletes every user drawing of the video pane.
    static void clearAll();
};
