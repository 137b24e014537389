#include "Samba.h"

#include "CommandRunner.h"

namespace {
void runInitScript(const char *action)
{
    CommandRunner::startDetached(QStringLiteral("/etc/init.d/smb.sh"), {QString::fromLatin1(action)});
}
} // namespace

void Samba::Start()
{
    runInitScript("start");
}

void Samba::Stop()
{
    runInitScript("stop");
}
