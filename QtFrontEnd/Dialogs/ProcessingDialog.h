#pragma once

#include "SmartDialog.h"

// The modal progress dialog of long operations.
class ProcessingDialog : public SmartDialog
{
    Q_OBJECT
};
