#include "AviFreezeMenu.h"

#include "ButtonBar.h"
#include "Ctl_MgrIf.h"
#include "Settings.h"
#include "SignalSoftKey.h"
#include "Veltrin.h"

namespace {
// Frames one press of Jump steps ahead.
constexpr int kJumpFrames = 29;
} // namespace

AviFreezeMenu::AviFreezeMenu() : SoftKeyBar(true)
{
    auto *back = new SignalSoftKey(QStringLiteral("%1 Back").arg(QChar(0x21B6)), this, SLOT(back()));
    auto *jump = new SignalSoftKey(QStringLiteral("Jump %1").arg(QChar(0x21B7)), this, SLOT(forward()));
    auto *next = new SignalSoftKey(QStringLiteral("Next %1").arg(QChar(0x21AA)), this, SLOT(next()));
    // One row reads back, next, jump from the left; two rows put back and
    // next side by side on top with jump under back.
    add(back);
    if (Veltrin::SoftKeyRows() == 1) {
        add(next);
        add(jump);
    } else {
        add(jump);
        add(next);
    }
}

AviFreezeMenu::~AviFreezeMenu()
{
    // Off the stack before the freeze key's setting is written: whoever
    // follows that setting may close handlers, and must not meet this one.
    ButtonBar::Instance()->ReleaseButtons(this);
    Settings::setVideoFreeze(false);
    // The key toggles its setting. Left at "frozen" over the clip playing
    // on, its next press would only clear it and the clip would play on.
    Settings::setValue(Cfg_Settings::FREEZE_BUTTON, false);
}

void AviFreezeMenu::back()
{
    Ctl_MgrIf::Instance()->stepFrame(-1);
}

void AviFreezeMenu::forward()
{
    Ctl_MgrIf::Instance()->stepFrame(kJumpFrames);
}

void AviFreezeMenu::next()
{
    Ctl_MgrIf::Instance()->stepFrame(1);
}
