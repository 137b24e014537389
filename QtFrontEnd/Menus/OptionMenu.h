#pragma once

#include "SoftKeyBar.h"

// The five option dialogs: display, audio, measurement, image/video and
// miscellaneous. Its keys open dialogs only, which leave the menu below them.
class OptionMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    OptionMenu();

    // Works on settings, not on an exam's picture, patient or files.
    Closing closesWithExam() const override { return Closing::Stays; }
};
