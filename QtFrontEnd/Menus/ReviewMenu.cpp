#include "ReviewMenu.h"

ReviewMenu::ReviewMenu() : SoftKeyBar(true)
{
}
