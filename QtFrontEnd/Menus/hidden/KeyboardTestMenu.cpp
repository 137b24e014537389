#include "KeyboardTestMenu.h"

KeyboardTestMenu::KeyboardTestMenu() : SoftKeyBar(true)
{
}
