#include "DevelopmentMenu.h"

DevelopmentMenu::DevelopmentMenu() : SoftKeyBar(true)
{
}
