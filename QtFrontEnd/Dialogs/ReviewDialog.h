#pragma once

#include "SmartDialog.h"

// The patient search of the review browser.
class ReviewDialog : public SmartDialog
{
    Q_OBJECT

public:
    ReviewDialog();
};
