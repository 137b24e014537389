/*
 * Offers the Lua dialog in slot 1 and puts no key in slot 0.
 */
#include "DevelopmentMenu.h"

#include "DialogSoftKey.h"
#include "LuaDialog.h"

DevelopmentMenu::DevelopmentMenu() : SoftKeyBar(true)
{
    insertSoftKey(1, new DialogSoftKey<LuaDialog>(QStringLiteral("Lua")));
}
