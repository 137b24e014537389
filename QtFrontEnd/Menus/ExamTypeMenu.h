#pragma once

#include "SoftKeyBar.h"

// The menu of the exam types the current probe offers.
class ExamTypeMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    ExamTypeMenu();
};
