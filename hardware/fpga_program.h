#pragma once

// Loads a configuration bitstream into the FPGA over SPI with the GPIO
// configuration handshake. device and file are device paths (they go through
// the device root). The file is read from offset (rounded up to 32 bytes; an
// offset beyond the end takes the whole file) and sent zero-padded to a
// multiple of 32 bytes, at 48 MHz in 32-bit words; afterwards the SPI
// settings are back at 10 MHz and 8 bits per word. Returns 0; every failure
// (device, file, a configuration pin that does not answer) is fatal.
extern "C" int fpga_program(const char *device, const char *file, unsigned offset);
