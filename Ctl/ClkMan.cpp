/*
 * Switches the clock chip between 80 and 100 MHz through its sysfs file, writing only when the
 * frequency read back differs from the request. The selector overload maps its argument to a
 * number and folds failures into one status code.
 */
#include "ClkMan.h"

#include "Cpf_Status.h"
#include "Cpf_Trace.h"
#include "devfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>

namespace {
constexpr const char *kClockChip = "/sys/si5332/frequency";
// The frequency is at most three digits.
constexpr int kFrequencyChars = 3;
} // namespace

ClkMan::~ClkMan() = default;

int ClkMan::setAfeClock(int mhz)
{
    const int fd = devfile_open(kClockChip, O_RDWR);
    if (fd < 0) {
        cpf_log("%s:: cannot open %s: %s", "setAfeClock", kClockChip, std::strerror(errno));
        return -1;
    }

    // The spare zero byte ends the string for atoi, so "80" and a newline parse as 80.
    char text[kFrequencyChars + 1] = {};
    const ssize_t n = devfile_read(fd, text, kFrequencyChars);
    // A failed or empty read counts as 0, so a request for 80 or 100 is still written.
    const int current = n > 0 ? std::atoi(text) : 0;
    cpf_trace(1, "TRACE: %s:: Current Frequency: %d\n", "setAfeClock", current);

    int result = 0;
    if (current == mhz) {
        // Already there: the chip is not touched.
    } else if (mhz == 100) {
        cpf_trace(1, "TRACE: %s:: Setting AFE Clock to 100MHz\n", "setAfeClock");
        [[maybe_unused]] const ssize_t written = devfile_write(fd, "100", 3);
    } else if (mhz == 80) {
        cpf_trace(1, "TRACE: %s:: Setting AFE Clock to 80MHz\n", "setAfeClock");
        [[maybe_unused]] const ssize_t written = devfile_write(fd, "80", 2);
    } else {
        cpf_trace(0, "TRACE: %s:: Invalid frequency chosen! %d\n", "setAfeClock", mhz);
        result = -3;
    }
    devfile_close(fd);
    return result;
}

int ClkMan::setAfeClock(ClockSel sel)
{
    // Any selector other than AFE_CLK_100MHZ asks for 80.
    return setAfeClock(sel == AFE_CLK_100MHZ ? 100 : 80) == 0 ? 0 : CPF_COM_ERROR;
}
