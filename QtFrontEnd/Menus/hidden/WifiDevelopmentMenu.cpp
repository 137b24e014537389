#include "WifiDevelopmentMenu.h"

WifiDevelopmentMenu::WifiDevelopmentMenu() : SoftKeyBar(true)
{
}
