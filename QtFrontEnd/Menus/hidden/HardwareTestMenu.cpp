#include "HardwareTestMenu.h"

HardwareTestMenu::HardwareTestMenu() : SoftKeyBar(true)
{
}
