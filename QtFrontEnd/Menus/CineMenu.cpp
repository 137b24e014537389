#include "CineMenu.h"

CineMenu::CineMenu() : SoftKeyBar(true)
{
}
