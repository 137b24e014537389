#pragma once

#include "SoftKeyBar.h"

// The menu over frozen live scanning with the lid open: plays, pauses and saves the cine loop.
class CineMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    CineMenu();

    // The cine loop has the keys of the image.
    bool takesDrawingKeys() const override { return true; }
    bool showsCineLoop(bool lidClosed) const override { return !lidClosed; }
};
