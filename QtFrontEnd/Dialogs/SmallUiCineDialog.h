#pragma once

#include "SmartDialog.h"

// The "Cineloop" dialog of the lid-closed interface, over a frozen image.
class SmallUiCineDialog : public SmartDialog
{
    Q_OBJECT

public:
    SmallUiCineDialog();

    // Deletes every user drawing of the video pane.
    static void clearAll();
};
