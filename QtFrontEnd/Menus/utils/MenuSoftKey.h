#pragma once

#include "ButtonBar.h"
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
        // The old menu goes even when the new one is refused. It leaves the
        // stack at once, so that a key leading to a fresh menu of the same
        // kind is not refused as a second one.
        if (bar && !bar->doNotDelete())
            ButtonBar::Instance()->RemoveLater(bar);
        T *menu = new T;
        // Nobody else holds a refused menu: it must not be left behind.
        if (!menu->Install(index, true))
            menu->deleteLater();
    }
};
