#pragma once

#include "SoftKey.h"
#include "SoftKeyBar.h"

// A key that opens the menu T in place of its own menu (or above it, when
// the menu says doNotDelete()). T is made with its default constructor.
template <class T>
class MenuSoftKey : public SoftKey
{
public:
    explicit MenuSoftKey(const QString &name) : SoftKey(name, SoftKey::MENU_KEY) { }

    void clicked() override
    {
        SoftKeyBar *bar = getSoftKeyBar();
        const int index = getIndex();
        // The old menu goes even when the new one is refused.
        if (bar && !bar->doNotDelete())
            bar->deleteLater();
        T *menu = new T;
        // Nobody else holds a refused menu: it must not be left behind.
        if (!menu->Install(index, true))
            menu->deleteLater();
    }
};
