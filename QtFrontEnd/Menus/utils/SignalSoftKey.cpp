#include "SignalSoftKey.h"

#include "SoftKeyBar.h"

SignalSoftKey::SignalSoftKey(const QString &name, SoftKeyBar *bar, const char *slot) : SoftKey(name, SoftKey::PLAIN_KEY)
{
    connect(this, SIGNAL(click(int, QString, SoftKey *)), bar, slot);
}

// The work is done by the connection to the menu's slot.
void SignalSoftKey::clicked()
{
}
