#include "DualMenu.h"

DualMenu::DualMenu() : SoftKeyBar(true)
{
}
