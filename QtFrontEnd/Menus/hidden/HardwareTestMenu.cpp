#include "HardwareTestMenu.h"

#include "KeyboardTestMenu.h"
#include "MenuSoftKey.h"

HardwareTestMenu::HardwareTestMenu() : SoftKeyBar(true)
{
    insertSoftKey(5, new MenuSoftKey<KeyboardTestMenu>(QStringLiteral("Keyboard")));
}
