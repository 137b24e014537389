#include "HomeMenu.h"

HomeMenu::HomeMenu() : SoftKeyBar(false)
{
}
