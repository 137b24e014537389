#pragma once

#include "MultiPageSoftKeyBar.h"

// The paged menu of annotation texts.
class AnnotateMenu : public MultiPageSoftKeyBar
{
    Q_OBJECT

public:
    AnnotateMenu();
};
