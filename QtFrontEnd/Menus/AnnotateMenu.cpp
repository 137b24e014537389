#include "AnnotateMenu.h"

AnnotateMenu::AnnotateMenu() : MultiPageSoftKeyBar(1, false)
{
    addBackKey();
}
