#include "SuperMenu.h"

SuperMenu::SuperMenu() : SoftKeyBar(true)
{
}
