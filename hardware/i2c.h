#pragma once

// Register access to I2C devices through an open i2c-dev descriptor
// ("/dev/i2c-N"). Unlike the other hardware primitives these do not stop the
// process: they return len on success and 0 on failure or for a negative fd.
extern "C" {

// Reads len bytes from register reg of the device at the 7-bit address into
// buf, in one combined request (register write, then read). buf is filled
// with 0xFF first, so a failed read leaves 0xFF bytes.
int i2c_read(int fd, int address, int reg, int len, char *buf);

// Writes reg followed by the len data bytes to the device at address.
int i2c_write(int fd, int address, int reg, int len, const char *data);
}
