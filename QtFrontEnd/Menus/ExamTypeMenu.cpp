#include "ExamTypeMenu.h"

ExamTypeMenu::ExamTypeMenu() : SoftKeyBar(true)
{
}
