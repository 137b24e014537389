#pragma once

#include <sys/types.h>

// Access to the board's device files (spidev, sysfs GPIO and clock-chip
// attributes) for the hardware layer and the FPGA access above it.
//
// Every path is a device path ("/dev/spidev2.0") and goes through
// DeviceRoot::path(). On the device these are the plain system calls. Under a
// device root a device file may instead be a UNIX socket served by a simulator
// (sim::FpgaSim): the descriptor is then a connection, each write is one
// store, each read answers the current value from the start (as a sysfs
// attribute does after a seek to 0), and the spidev requests travel as
// messages (devfile_wire.h). The simulator thus answers every poll at once,
// whatever the machine's load.
extern "C" {

int devfile_open(const char *devicePath, int flags);
ssize_t devfile_read(int fd, void *buf, size_t count);
ssize_t devfile_write(int fd, const void *buf, size_t count);
off_t devfile_lseek(int fd, off_t offset, int whence);
// The spidev requests (mode, bits per word, maximum speed, messages) and
// anything else ioctl takes: on a served device file another driver's
// request travels with its argument to the stand-in.
int devfile_ioctl(int fd, unsigned long request, void *arg);
int devfile_close(int fd);
}
