#include "CaliperMenu.h"

CaliperMenu::CaliperMenu() : SoftKeyBar(true)
{
}
