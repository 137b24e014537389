/*
 * Builds register reads and writes as i2c-dev message lists and submits each list with a single
 * I2C_RDWR request through devfile_ioctl. Arguments are checked before anything is sent, and a
 * zero length returns 0 even on success.
 */
#include "i2c.h"

#include "devfile.h"

#include <cstring>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <vector>

extern "C" {

int i2c_read(int fd, int address, int reg, int len, char *buf)
{
    // One i2c message carries at most 65535 bytes.
    if (fd < 0 || len < 0 || len > 0xFFFF || !buf)
        return 0;
    // Arguments refused above leave buf untouched; from here on, a failure the driver reports
    // before storing data leaves the fill visible.
    std::memset(buf, 0xFF, static_cast<size_t>(len));

    __u8 registerByte = static_cast<__u8>(reg);
    i2c_msg messages[2] = {};
    messages[0].addr = static_cast<__u16>(address);
    messages[0].flags = 0;
    messages[0].len = 1;
    messages[0].buf = &registerByte;
    messages[1].addr = static_cast<__u16>(address);
    messages[1].flags = I2C_M_RD | I2C_M_NOSTART;
    messages[1].len = static_cast<__u16>(len);
    messages[1].buf = reinterpret_cast<__u8 *>(buf);

    i2c_rdwr_ioctl_data request{messages, 2};
    if (devfile_ioctl(fd, I2C_RDWR, &request) < 0)
        return 0;
    return len;
}

int i2c_write(int fd, int address, int reg, int len, const char *data)
{
    // The limit is one lower than for reading because the register byte shares the message: 65534
    // data bytes make 65535, the most a 16-bit length holds.
    if (fd < 0 || len < 0 || len > 0xFFFE || (len > 0 && !data))
        return 0;
    std::vector<__u8> bytes(static_cast<size_t>(len) + 1);
    bytes[0] = static_cast<__u8>(reg);
    if (len > 0)
        std::memcpy(bytes.data() + 1, data, static_cast<size_t>(len));

    i2c_msg message{};
    message.addr = static_cast<__u16>(address);
    message.flags = 0;
    message.len = static_cast<__u16>(bytes.size());
    message.buf = bytes.data();

    i2c_rdwr_ioctl_data request{&message, 1};
    if (devfile_ioctl(fd, I2C_RDWR, &request) < 0)
        return 0;
    return len;
}
}
