#pragma once

#include "SoftKeyBar.h"

// The root menu of the lid-closed interface: six tabs, with no Back key, that
// stays under the menus and dialogs opened from it. "Freq" and "Depth" step
// their setting forward and wrap on Up or Return; Down on either lowers it by
// one instead of closing anything.
class SmallUiMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    SmallUiMenu();

    bool keyPress(int key, int step) override;
    bool doNotDelete() const override { return true; }
    bool helpPage(QString &topic, QString &anchor) const override;

    // A root menu: the next exam starts from it.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    // Plain live B-mode in a single view, unfrozen, without user drawings.
    void backToBMode();
    // Full screen on; never off.
    void fullscreen();
    // Freezes and opens the cursor-key distance caliper from slot index.
    void showDistanceMenu(int index);

private:
    int m_freqSlot = -1;
    int m_depthSlot = -1;
};
