#include "DevelopmentResetMenu.h"

#include "CpfLog.h"

DevelopmentResetMenu::DevelopmentResetMenu() : SoftKeyBar(true)
{
}

void DevelopmentResetMenu::resetDatabase()
{
    CPF_LOG(INFO, "DevelopmentResetMenu") << "database reset requested; not available on this build";
}

void DevelopmentResetMenu::resetSystem()
{
    CPF_LOG(INFO, "DevelopmentResetMenu") << "factory reset requested; not available on this build";
}
