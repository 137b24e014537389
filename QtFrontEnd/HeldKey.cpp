/*
 * Turns the length of an auto-repeat run into a step size.
 */
#include "HeldKey.h"

#include <QtGlobal>

namespace {
constexpr int kMaxPresses = 100;
constexpr int kPressesPerStep = 5;
constexpr int kMaxStep = 10;
} // namespace

int HeldKey::press(bool autoRepeat)
{
    m_presses = autoRepeat ? qMin(m_presses + 1, kMaxPresses) : 1;
    return step(m_presses);
}

int HeldKey::step(int presses)
{
    // Integer division: press 14 gives 2, press 15 gives 3; below 5 the lower bound lifts 0 to 1.
    return qBound(1, presses / kPressesPerStep, kMaxStep);
}
