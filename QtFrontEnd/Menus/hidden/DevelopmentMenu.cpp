#include "DevelopmentMenu.h"

#include "HardwareTestMenu.h"
#include "MenuSoftKey.h"

DevelopmentMenu::DevelopmentMenu() : SoftKeyBar(true)
{
    insertSoftKey(5, new MenuSoftKey<HardwareTestMenu>(QStringLiteral("Hardware")));
}
