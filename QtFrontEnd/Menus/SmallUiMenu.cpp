#include "SmallUiMenu.h"

SmallUiMenu::SmallUiMenu() : SoftKeyBar(false)
{
}
