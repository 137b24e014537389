#include "GuideMenu.h"

GuideMenu::GuideMenu() : SoftKeyBar(true)
{
}
