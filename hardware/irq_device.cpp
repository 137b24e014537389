/*
 * Wraps the interrupt driver's device file, opened first and then registered or read through its
 * descriptor.
 */
#include "irq_device.h"

#include "devfile.h"

#include <cerrno>
#include <fcntl.h>

static_assert(IRQ_DEVICE_REGISTER == 0x40046161, "the driver's registration request");

extern "C" {

int irq_device_open(void)
{
    return devfile_open(IRQ_DEVICE_PATH, O_RDONLY | O_CLOEXEC);
}

int irq_device_register(int fd)
{
    // The driver's request encodes a four-byte argument, so the pointer must refer to real
    // storage.
    int32_t unused = 0;
    return devfile_ioctl(fd, IRQ_DEVICE_REGISTER, &unused) < 0 ? -1 : 0;
}

int irq_device_read_alarm_lines(int fd, uint8_t *lines)
{
    // The driver answers every read with the lines' current state.
    ssize_t n;
    do
        n = devfile_read(fd, lines, 1);
    while (n < 0 && errno == EINTR);
    if (n == 1)
        return 0;
    // Reading nothing does not set errno, so the caller gets a cause here.
    if (n == 0)
        errno = EIO;
    return -1;
}

int irq_device_close(int fd)
{
    return devfile_close(fd);
}
}
