#pragma once

#include <cstdint>

// SPI transfers over the board's spidev device. Process-wide settings, read by
// every transfer; only fpga_program changes them (and leaves them at the
// register settings: 10 MHz, 8 bits per word).
extern "C" {

extern uint32_t spi_speed; // Hz, for each transfer and the maximum set by spi_init
extern uint8_t spi_bpw; // bits per word
extern uint8_t spi_mode; // SPI mode set by spi_init (3: clock idle high, second edge)
extern uint16_t spi_delay; // microseconds after each transfer
extern uint8_t spi_verbose; // print progress and data on standard output
extern uint8_t spi_stdout; // print received bytes even when not verbose

// Sets mode, bits per word and maximum speed on the open spidev descriptor
// and reads each back into its setting. Returns 0; any failure is fatal.
int spi_init(int fd);

// One full-duplex transfer of len bytes, sent in requests of at most 32768
// bytes. tx may be null (zeros go out), rx may be null (nothing kept).
// Returns 0; a failed request is fatal.
int spi_transfer(int fd, const char *tx, char *rx, unsigned len);
}
