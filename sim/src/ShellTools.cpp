/*
 * Puts recording scripts in place of outside tools under a device root, in two independent sets:
 * silent stubs that run nothing, and wrappers that hand their arguments on to the host's own mv
 * and cp.
 */
#include "ShellTools.h"

#include "StubTool.h"

namespace sim {

const char *const ShellTools::kDate = "/bin/date";
const char *const ShellTools::kHwclock = "/sbin/hwclock";
const char *const ShellTools::kShutdown = "/sbin/shutdown";
const char *const ShellTools::kRmmod = "/sbin/rmmod";
const char *const ShellTools::kInsmod = "/sbin/insmod";
const char *const ShellTools::kMv = "/bin/mv";
const char *const ShellTools::kCp = "/bin/cp";

bool ShellTools::install(const QString &root)
{
    // Stops at the first tool that cannot be written; stubs already written stay in place.
    for (const char *tool : {kDate, kHwclock, kShutdown, kRmmod, kInsmod}) {
        if (!StubTool::install(root, QLatin1String(tool)))
            return false;
    }
    return true;
}

bool ShellTools::installFileTools(const QString &root)
{
    // Debian's own tools, whatever the device root holds.
    return StubTool::installWrapper(root, QLatin1String(kMv), QStringLiteral("/bin/mv"))
        && StubTool::installWrapper(root, QLatin1String(kCp), QStringLiteral("/bin/cp"));
}

} // namespace sim
