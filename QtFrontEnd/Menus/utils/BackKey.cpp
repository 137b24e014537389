/*
 * A click schedules the referenced bar for deletion, so that bar must still exist then.
 */
#include "BackKey.h"

#include "SoftKeyBar.h"

BackKey::BackKey(SoftKeyBar &bar, const QString &name) : SoftKey(name, SoftKey::BACK_KEY), m_menu(bar)
{
}

void BackKey::clicked()
{
    m_menu.deleteLater();
}
