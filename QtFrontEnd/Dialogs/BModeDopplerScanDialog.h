#pragma once

#include "BScanDialog.h"

// "B-Mode Scan Options" of the colour and power Doppler menus: the B-mode
// rows of "Scan Options" with the colour flow's line density in place of the
// B image's, and the Doppler keys that matter while the B image is adjusted:
// the gain of the Doppler menu on the stack, the PRF scale, and on two
// soft-key rows steering and scan size.
class BModeDopplerScanDialog : public BScanDialog
{
    Q_OBJECT

public:
    BModeDopplerScanDialog();

    // The B-mode rows' hook: the line-density row becomes the colour flow's.
    DialogField *AddField(DialogField *field, bool sameRow) override;
};
