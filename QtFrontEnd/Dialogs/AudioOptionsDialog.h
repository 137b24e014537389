#pragma once

#include "SmartDialog.h"

// The "Audio Options" dialog: the speaker, key-click and system-sound
// volumes over their live limits, each stored as it moves.
class AudioOptionsDialog : public SmartDialog
{
    Q_OBJECT

public:
    AudioOptionsDialog();
};
