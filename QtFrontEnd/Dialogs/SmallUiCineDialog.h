#pragma once

#include "SmartDialog.h"

// The "Cineloop" dialog of the lid-closed interface, over a frozen image: it
// measures on the image, opens the caliper table, clears the measurements,
// saves the cine loop (its progress, then the save dialog for the clip) and
// goes back to live scanning.
class SmallUiCineDialog : public SmartDialog
{
    Q_OBJECT

public:
    SmallUiCineDialog();

    // With the lid closed the arrows step the frozen loop under it.
    bool leavesArrowsToFrames(bool lidClosed) const override { return lidClosed; }
    bool showsCineLoop(bool lidClosed) const override { return lidClosed; }
    // Goes with the frozen image, with what it opened over itself.
    Closing closesWithFrozenImage(bool) const override { return Closing::ClosesWithAbove; }

    // Deletes every user drawing of the video pane.
    static void clearAll();

public Q_SLOTS:
    // Has the control manager flush the loop to disk; once that is complete,
    // the save dialog for the clip opens.
    void saveCine();
    // Freezes and opens the cursor-key distance caliper above the dialog.
    void measure();
    // Replaces the dialog with the caliper table.
    void table();
    // Live scanning again, unfrozen; closes the dialog.
    void back();
    void processingDialogClosed();
};
