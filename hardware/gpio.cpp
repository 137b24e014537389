/*
 * Works GPIO pins through their sysfs text files. gpio_pin_init comes first, since a pin's own
 * files appear only once its number has been written to the export file. The descriptor it returns
 * is what gpio_pin_timeout polls, and the caller closes it; gpio_pin_deinit only withdraws the
 * pin.
 */
#include "gpio.h"

#include "devfile.h"
#include "hw_fatal_p.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int kPolls = 100;
constexpr useconds_t kPollInterval = 50;

void writeNumber(int fd, int number)
{
    // Any int fits: the longest, -2147483648, takes 11 characters and a zero. n leaves out that
    // zero, so only the digits are written.
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%d", number);
    // The kernel refuses a second export of a pin (EBUSY): the pin is there,
    // which is all the caller needs.
    [[maybe_unused]] const ssize_t written = devfile_write(fd, text, static_cast<size_t>(n));
}
} // namespace

extern "C" {

int gpio_pin_init(int pin, const char *direction, int flags)
{
    int fd = devfile_open("/sys/class/gpio/export", O_WRONLY);
    if (fd < 0)
        hw_fatal("gpio %d export error", pin);
    writeNumber(fd, pin);
    devfile_close(fd);

    char path[64];
    std::snprintf(path, sizeof path, "/sys/class/gpio/gpio%d/direction", pin);
    fd = devfile_open(path, O_WRONLY);
    if (fd < 0)
        hw_fatal("gpio %d set direction error", pin);
    [[maybe_unused]] const ssize_t written = devfile_write(fd, direction, std::strlen(direction));
    devfile_close(fd);

    std::snprintf(path, sizeof path, "/sys/class/gpio/gpio%d/value", pin);
    fd = devfile_open(path, flags);
    if (fd < 0)
        hw_fatal("gpio %d open value file error", pin);
    return fd;
}

void gpio_pin_deinit(int pin)
{
    const int fd = devfile_open("/sys/class/gpio/unexport", O_WRONLY);
    if (fd < 0)
        hw_fatal("gpio unexport open error");
    writeNumber(fd, pin);
    devfile_close(fd);
}

int gpio_pin_timeout(int fd, const char *level)
{
    // The sleep comes before each read, so the wait lasts at least 5 ms (100 times 50
    // microseconds) before giving up. A failed read counts as a level not yet reached.
    for (int poll = 0; poll < kPolls; ++poll) {
        ::usleep(kPollInterval);
        // Without the seek, later reads would start behind the value's text and return nothing.
        devfile_lseek(fd, 0, SEEK_SET);
        char value = 0;
        const ssize_t n = devfile_read(fd, &value, 1);
        if (n == 1 && value == level[0])
            return static_cast<int>(n);
    }
    // The last read may have succeeded, so errno is set to give hw_fatal a cause to print.
    errno = ECANCELED;
    hw_fatal("rev1 timeout waiting for pin to change state");
}

void gpio_pin_set_edge(int pin, const char *edge)
{
    char path[64];
    std::snprintf(path, sizeof path, "/sys/class/gpio/gpio%d/edge", pin);
    const int fd = devfile_open(path, O_WRONLY);
    if (fd < 0)
        hw_fatal("gpio %d set edge error", pin);
    [[maybe_unused]] const ssize_t written = devfile_write(fd, edge, std::strlen(edge));
    devfile_close(fd);
}
}
