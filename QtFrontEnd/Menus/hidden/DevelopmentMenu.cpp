#include "DevelopmentMenu.h"

#include "DevelopmentResetMenu.h"
#include "DialogSoftKey.h"
#include "MenuSoftKey.h"
#include "UBootEnvSetupDialog.h"

DevelopmentMenu::DevelopmentMenu() : SoftKeyBar(true)
{
    insertSoftKey(3, new DialogSoftKey<UBootEnvSetupDialog>(QStringLiteral("U-Boot Env")));
    insertSoftKey(4, new MenuSoftKey<DevelopmentResetMenu>(QStringLiteral("Reset")));
}
