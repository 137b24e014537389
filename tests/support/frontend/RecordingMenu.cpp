/*
 * Notes each offered key and each click before calling the test's callback, which therefore finds
 * its own event already listed.
 */
#include "RecordingMenu.h"

RecordingMenu::RecordingMenu(const QStringList &names, bool withBackKey) : SoftKeyBar(withBackKey, -1)
{
    for (int i = 0; i < names.size(); ++i)
        insertSoftKey(i, new SignalSoftKey(names.at(i), this, SLOT(pressed(int))));
}

bool RecordingMenu::keyPress(int key, int step)
{
    keys << key;
    steps << step;
    // Without onKey, keys are declined.
    return onKey ? onKey(key) : false;
}

void RecordingMenu::pressed(int index)
{
    clicks << index;
    if (onClick)
        onClick(index);
}
