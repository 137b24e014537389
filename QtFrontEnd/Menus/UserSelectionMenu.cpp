#include "UserSelectionMenu.h"

UserSelectionMenu::UserSelectionMenu() : SoftKeyBar(true)
{
}
