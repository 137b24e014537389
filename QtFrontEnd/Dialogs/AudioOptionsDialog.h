#pragma once

#include "SmartDialog.h"

// The "Audio Options" dialog: the speaker, key-click and system-sound
// volumes over their live limits, each stored as it moves.
class AudioOptionsDialog : public SmartDialog
{
    Q_OBJECT

public:
    AudioOptionsDialog();

    // Works on settings, not on an exam's picture, patient or files.
    Closing closesWithExam() const override { return Closing::Stays; }
};
