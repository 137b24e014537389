#include "fpga_program.h"

#include "devfile.h"
#include "gpio.h"
#include "hw_fatal_p.h"
#include "spi.h"

#include "DeviceRoot.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Configuration pins of the FPGA.
constexpr int kPinDone = 12; // input: configuration done
constexpr int kPinInit = 19; // input: ready for configuration data
constexpr int kPinProgram = 115; // output: starts a configuration

constexpr uint32_t kProgramSpeed = 48000000;
constexpr uint8_t kProgramBitsPerWord = 32;
constexpr uint32_t kRegisterSpeed = 10000000;
constexpr uint8_t kRegisterBitsPerWord = 8;
// The file is sent in whole blocks of this many bytes.
constexpr size_t kBlock = 32;
// Clocks after the bitstream that let the FPGA finish its start-up.
constexpr unsigned kPostambleBytes = 8;

size_t roundUp(size_t value)
{
    return (value + kBlock - 1) / kBlock * kBlock;
}

void writePin(int fd, const char *level)
{
    [[maybe_unused]] const ssize_t written = devfile_write(fd, level, 1);
}

// Reads exactly count bytes; fewer is a read error.
void readAll(int fd, char *buffer, size_t count)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, buffer + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO; // the file ended early
            hw_fatal("file read error");
        }
        done += static_cast<size_t>(n);
    }
}

} // namespace

extern "C" int fpga_program(const char *device, const char *file, unsigned offset)
{
    spi_speed = kProgramSpeed;
    spi_bpw = kProgramBitsPerWord;
    if (spi_verbose)
        std::printf("program %s with %s at offset %zu\n", device, file, static_cast<size_t>(offset));

    const int spiFd = devfile_open(device, O_WRONLY);
    if (spiFd < 0) {
        std::printf("programming FPGA via %s\n", file);
        hw_fatal("can't open FPGA device");
    }

    const std::string filePath = DeviceRoot::path(file);
    struct stat st {
    };
    if (::stat(filePath.c_str(), &st) != 0)
        hw_fatal("file can't be stat");
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        hw_fatal("file is a directory");
    }
    if (st.st_size == 0) {
        errno = ENODATA;
        hw_fatal("file is empty");
    }
    const int fileFd = ::open(filePath.c_str(), O_RDONLY);
    if (fileFd < 0)
        hw_fatal("file can't be opened");

    // The bitstream goes out in whole 32-byte blocks from a block boundary.
    const size_t fileSize = static_cast<size_t>(st.st_size);
    const size_t roundedSize = roundUp(fileSize);
    size_t start = roundUp(offset);
    if (start > roundedSize)
        start = 0;
    const size_t length = roundedSize - start;

    // At least one byte, so that an empty remainder is not taken for a
    // failed allocation.
    char *buffer = static_cast<char *>(std::malloc(length ? length : 1));
    if (!buffer)
        hw_fatal("memory allocation error");
    const size_t toRead = start < fileSize ? fileSize - start : 0;
    if (toRead > 0 && ::lseek(fileFd, static_cast<off_t>(start), SEEK_SET) < 0)
        hw_fatal("file read error");
    readAll(fileFd, buffer, toRead);
    std::memset(buffer + toRead, 0, length - toRead);
    ::close(fileFd);
    if (spi_verbose)
        std::printf("allocated %zd len, file size:%zd, diff:%zd\n", static_cast<ssize_t>(length),
            static_cast<ssize_t>(fileSize), static_cast<ssize_t>(length) - static_cast<ssize_t>(fileSize));

    // spidev sends each 32-bit word most significant byte first; storing the
    // file's bytes as big-endian words makes the wire carry them in file order.
    if (spi_verbose)
        std::printf("swapping bytes on word-boundaries\n");
    for (size_t i = 0; i + 4 <= length; i += 4) {
        const auto *b = reinterpret_cast<const unsigned char *>(buffer + i);
        const uint32_t word = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
        std::memcpy(buffer + i, &word, sizeof word);
    }

    const int doneFd = gpio_pin_init(kPinDone, "in", O_RDONLY);
    const int initFd = gpio_pin_init(kPinInit, "in", O_RDONLY);
    const int programFd = gpio_pin_init(kPinProgram, "out", O_WRONLY);
    writePin(programFd, "1");
    gpio_pin_timeout(initFd, "0");
    writePin(programFd, "0");
    gpio_pin_timeout(initFd, "1");

    if (spi_verbose)
        std::printf("program fpga at spi speed %zu Hz bpw :%d\n", static_cast<size_t>(spi_speed), spi_bpw);
    spi_init(spiFd);
    spi_transfer(spiFd, buffer, nullptr, static_cast<unsigned>(length));
    std::free(buffer);

    spi_bpw = kRegisterBitsPerWord;
    spi_speed = kRegisterSpeed;
    if (spi_verbose)
        std::printf("program fpga postamble at spi speed %zu Hz bpw :%d\n", static_cast<size_t>(spi_speed), spi_bpw);
    spi_init(spiFd);
    const char postamble[kPostambleBytes] = {};
    spi_transfer(spiFd, postamble, nullptr, kPostambleBytes);
    devfile_close(spiFd);

    gpio_pin_timeout(doneFd, "1");

    devfile_close(doneFd);
    devfile_close(initFd);
    devfile_close(programFd);
    gpio_pin_deinit(kPinDone);
    gpio_pin_deinit(kPinInit);
    gpio_pin_deinit(kPinProgram);
    return 0;
}
