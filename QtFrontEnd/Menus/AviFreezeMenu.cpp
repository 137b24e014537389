#include "AviFreezeMenu.h"

AviFreezeMenu::AviFreezeMenu() : SoftKeyBar(true)
{
}
