#include "WelcomeDialog.h"

#include "OemConfig.h"

WelcomeDialog::WelcomeDialog(bool firstRun)
    : SmartDialog(firstRun ? OemConfig::Instance()->getWelcomeTitle() : OemConfig::Instance()->getSetupTitle(),
                  DialogField::OPAQUE, false, !firstRun)
{
}
