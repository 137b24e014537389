/*
 * Configures an open spidev descriptor and moves buffers through it by ioctl, with the
 * process-wide settings defined here. spi_init hands mode, word size and speed to the driver;
 * spi_transfer then copies the current speed, delay and word size into each request. The mode is
 * not part of a request, so a changed spi_mode takes effect only through another spi_init.
 */
#include "spi.h"

#include "devfile.h"
#include "hw_fatal_p.h"

#include <cstdio>
#include <linux/spi/spidev.h>

extern "C" {

uint32_t spi_speed = 10000000;
uint8_t spi_bpw = 8;
uint8_t spi_mode = 3;
uint16_t spi_delay = 0;
uint8_t spi_verbose = 0;
uint8_t spi_stdout = 0;
}

namespace {
// The device's spidev driver is built with a 32 KiB transfer buffer.
constexpr unsigned kMaxChunk = 32768;

void printBytes(const char *data, unsigned len)
{
    // The cast stops sign extension: where char is signed, byte 0x9f would otherwise print as
    // ffffff9f.
    for (unsigned i = 0; i < len; ++i)
        std::printf("%02x ", static_cast<unsigned char>(data[i]));
    std::printf("\n");
}
} // namespace

extern "C" {

int spi_init(int fd)
{
    if (fd == -1)
        hw_fatal("can't init device");

    // The read-back overwrites the variable, so later transfers ask for what the driver reports,
    // not for what was first set.
    if (devfile_ioctl(fd, SPI_IOC_WR_MODE, &spi_mode) == -1)
        hw_fatal("can't set spi mode");
    if (devfile_ioctl(fd, SPI_IOC_RD_MODE, &spi_mode) == -1)
        hw_fatal("can't get spi mode");

    if (devfile_ioctl(fd, SPI_IOC_WR_BITS_PER_WORD, &spi_bpw) == -1)
        hw_fatal("can't set bits per word");
    if (devfile_ioctl(fd, SPI_IOC_RD_BITS_PER_WORD, &spi_bpw) == -1)
        hw_fatal("can't get bits per word");

    if (devfile_ioctl(fd, SPI_IOC_WR_MAX_SPEED_HZ, &spi_speed) == -1)
        hw_fatal("can't set max spi_speed hz");
    if (devfile_ioctl(fd, SPI_IOC_RD_MAX_SPEED_HZ, &spi_speed) == -1)
        hw_fatal("can't get max spi_speed hz");

    if (spi_verbose) {
        std::printf("spi mode: 0x%02X\n", spi_mode);
        std::printf("bits per word: %d\n", spi_bpw);
        std::printf("max spi_speed: %d Hz (%d KHz)\n", static_cast<int>(spi_speed), static_cast<int>(spi_speed / 1000));
    }
    return 0;
}

int spi_transfer(int fd, const char *tx, char *rx, unsigned len)
{
    // Sent bytes are printed only when a receive buffer is given; a write-only transfer reports
    // just its length.
    if (spi_verbose && rx) {
        std::printf("<= ");
        if (tx)
            printBytes(tx, len);
        else
            std::printf("\n");
    }

    size_t done = 0;
    while (done < len) {
        // For example, 70000 bytes go out as 32768, 32768 and 4464. A len of 0 makes no request at
        // all.
        const size_t chunk = len - done < kMaxChunk ? len - done : kMaxChunk;
        spi_ioc_transfer transfer{};
        // A null buffer must stay 0 in later chunks too; adding done to it would give the driver a
        // bogus address.
        transfer.tx_buf = tx ? reinterpret_cast<uintptr_t>(tx + done) : 0;
        transfer.rx_buf = rx ? reinterpret_cast<uintptr_t>(rx + done) : 0;
        transfer.len = static_cast<uint32_t>(chunk);
        transfer.speed_hz = spi_speed;
        transfer.delay_usecs = spi_delay;
        transfer.bits_per_word = spi_bpw;
        transfer.cs_change = 0;
        // The ioctl returns the number of bytes transferred, so both -1 and 0 count as failure.
        if (devfile_ioctl(fd, SPI_IOC_MESSAGE(1), &transfer) < 1)
            hw_fatal("can't send spi message");
        done += chunk;
        if (spi_verbose)
            std::printf("total %zu, %zu remaining (wrote %zu)\n", done, len - done, chunk);
    }

    if (spi_verbose) {
        if (!rx) {
            std::printf("wrote %d bytes\n", static_cast<int>(len));
        } else {
            std::printf("=> ");
            printBytes(rx, len);
        }
    } else if (spi_stdout && rx) {
        printBytes(rx, len);
    }
    return 0;
}
}
