#include "DevelopmentMenu.h"

#include "DevelopmentResetMenu.h"
#include "DialogSoftKey.h"
#include "EffectsTestDialog.h"
#include "HardwareTestMenu.h"
#include "LuaDialog.h"
#include "MenuSoftKey.h"
#include "TestingDialog.h"
#include "UBootEnvSetupDialog.h"

DevelopmentMenu::DevelopmentMenu() : SoftKeyBar(true)
{
    add(new DialogSoftKey<EffectsTestDialog>(QStringLiteral("GUI Effects")));
    add(new DialogSoftKey<LuaDialog>(QStringLiteral("Lua")));
    add(new DialogSoftKey<TestingDialog>(QStringLiteral("Testing")));
    add(new DialogSoftKey<UBootEnvSetupDialog>(QStringLiteral("U-Boot Env")));
    add(new MenuSoftKey<DevelopmentResetMenu>(QStringLiteral("Reset")));
    add(new MenuSoftKey<HardwareTestMenu>(QStringLiteral("Hardware")));
}

bool DevelopmentMenu::helpPage(QString &topic, QString &anchor) const
{
    topic = QStringLiteral("DevelopmentMenu");
    anchor.clear();
    return true;
}
