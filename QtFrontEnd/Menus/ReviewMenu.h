#pragma once

#include "SoftKeyBar.h"

// The menu over a recalled image or clip; the review key closes it.
class ReviewMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    ReviewMenu();
};
