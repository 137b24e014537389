#pragma once

#include <QString>

namespace sim {

// The outside tools that the screen frame runs, as recording stubs under a
// device root: "/bin/date" and "/sbin/hwclock" for the clock, "/sbin/shutdown"
// for the power-off, "/sbin/rmmod" and "/sbin/insmod" for the charger
// driver. Each succeeds without output; sim::StubTool::calls tells what ran.
class ShellTools
{
public:
    static bool install(const QString &root);

    static const char *const kDate;
    static const char *const kHwclock;
    static const char *const kShutdown;
    static const char *const kRmmod;
    static const char *const kInsmod;
};

} // namespace sim
