#pragma once

#include "SoftKeyBar.h"

// The caliper menu that drives the distance, area and trace drawings over a frozen image.
class CaliperMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    CaliperMenu();
};
