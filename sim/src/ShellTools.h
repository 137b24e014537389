#pragma once

#include <QString>

namespace sim {

// The outside tools that the screen frame runs, as recording stubs under a
// device root: "/bin/date" and "/sbin/hwclock" for the clock, "/sbin/shutdown"
// for the power-off, "/sbin/rmmod" and "/sbin/insmod" for the charger
// driver. Each succeeds without output; sim::StubTool::calls tells what ran.
//
// The file tools "/bin/mv" and "/bin/cp" that stored files are moved and
// copied with are wrappers instead: they record their arguments the same way
// and run the machine's own mv and cp, so files really move; a test makes
// them fail with sim::StubTool::failFrom.
class ShellTools
{
public:
    static bool install(const QString &root);
    static bool installFileTools(const QString &root);

    static const char *const kDate;
    static const char *const kHwclock;
    static const char *const kShutdown;
    static const char *const kRmmod;
    static const char *const kInsmod;
    static const char *const kMv;
    static const char *const kCp;
};

} // namespace sim
