#pragma once

#include "SmartDialog.h"

// The codec's mixer, recording and playback checks.
// So far only the dialog itself.
class AudioTestDialog : public SmartDialog
{
    Q_OBJECT

public:
    AudioTestDialog();
};
