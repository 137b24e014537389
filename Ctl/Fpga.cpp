/*
 * Loads the FPGA's bitstream and gives access to its registers over SPI. startUp() looks for the
 * clock chip, forces a load through program() and logs the version register. An unforced program()
 * first compares the timestamp held in the device with the one stored in the bitstream file and
 * skips the load when they agree. Register access goes through readReg() and writeReg(), which
 * build the same kind of frame and pass it to spiTransfer(); the device is opened and closed for
 * each transfer, so no descriptor is held between calls.
 */
#include "Fpga.h"

#include "ClkMan.h"
#include "CpfLog.h"
#include "Cpf_Status.h"
#include "Cpf_Trace.h"
#include "DeviceRoot.h"
#include "devfile.h"
#include "fpga_program.h"
#include "spi.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr const char *kSpiDevice = "/dev/spidev2.0";
constexpr const char *kBitstream = "/usr/local/veltrin/fpga.bit";
constexpr const char *kClockChip = "/sys/si5332/frequency";

// The configuration packet that writes the bitstream's timestamp into the
// FPGA's user-access register; the timestamp is the next word.
constexpr unsigned int kUserAccessWrite = 0x3001A001;

// Command nibble after the register number.
constexpr unsigned char kRead = 0x0;
constexpr unsigned char kWrite = 0x8;

// Two command bytes hold a 12-bit register number and the direction nibble, followed by two zero
// bytes for each value. Register 0x123 written with one value starts 0x12 0x38; register bits
// above the twelfth are dropped.
std::vector<char> registerCommand(unsigned short reg, unsigned char direction, int count)
{
    std::vector<char> frame(2 + 2 * size_t(count), 0);
    frame[0] = char((reg >> 4) & 0xFF);
    frame[1] = char(((reg & 0x0F) << 4) | direction);
    return frame;
}

} // namespace

// Both buffers must hold len bytes, as SPI receives one byte for each byte sent. Callers take 0 as
// success and anything else as failure.
int spiTransfer(char *tx, char *rx, unsigned int len)
{
    const int fd = devfile_open(kSpiDevice, O_WRONLY);
    if (fd < 0) {
        cpf_log("spiTransfer: cannot open %s: %s", kSpiDevice, std::strerror(errno));
        return -1;
    }
    const int result = spi_transfer(fd, tx, rx, len);
    devfile_close(fd);
    return result;
}

Fpga::Fpga(QObject *parent) : QObject(parent)
{
}

// A failed register read yields 0xFFFFFFFF as the loaded timestamp, which does not match an
// ordinary file timestamp, so the load goes ahead.
int Fpga::program(bool force)
{
    const unsigned int loaded = getLoadedTS();
    const unsigned int file = getBitStreamTS();
    if (!force && loaded == file) {
        cpf_trace(0, "TRACE: FPGA %s is already loaded\n", qPrintable(timestampToString(loaded)));
        return CPF_OK;
    }
    cpf_trace(0, "TRACE: Bitstream timestamp is %s\n", qPrintable(timestampToString(file)));
    cpf_trace(0, "TRACE: loaded timestamp is    %s\n", qPrintable(timestampToString(loaded)));

    // The configuration logic runs from the front-end clock.
    if (ClkMan::setAfeClock(ClkMan::AFE_CLK_100MHZ) != 0)
        return CPF_NOT_READY;
    fpga_program(kSpiDevice, kBitstream, 0);
    return CPF_OK;
}

// The reply is as long as the request, and its first two bytes arrive while the command is still
// going out, so the values start at byte 2. On failure the caller's array is left as it was, which
// getLoadedTS() and startUp() rely on for their preset values.
int Fpga::readReg(unsigned short reg, unsigned short *values, int count)
{
    if (count < 0 || (count > 0 && !values))
        return -1;
    std::vector<char> tx = registerCommand(reg, kRead, count);
    std::vector<char> rx(tx.size(), 0);
    if (spiTransfer(tx.data(), rx.data(), unsigned(tx.size())) != 0)
        return -1;
    for (int i = 0; i < count; ++i) {
        // The high byte comes first: 0x12 then 0x34 gives 0x1234. Without the unsigned casts, a
        // low byte of 0x80 or more could be sign-extended and overwrite the high byte.
        const auto high = static_cast<unsigned char>(rx[2 + 2 * size_t(i)]);
        const auto low = static_cast<unsigned char>(rx[3 + 2 * size_t(i)]);
        values[i] = static_cast<unsigned short>(high << 8 | low);
    }
    return 0;
}

int Fpga::writeReg(unsigned short reg, unsigned short *values, int count)
{
    if (count < 0 || (count > 0 && !values))
        return -1;
    std::vector<char> tx = registerCommand(reg, kWrite, count);
    for (int i = 0; i < count; ++i) {
        tx[2 + 2 * size_t(i)] = char(values[i] >> 8);
        tx[3 + 2 * size_t(i)] = char(values[i] & 0xFF);
    }
    // Receives the bytes clocked in during the write; they are not used.
    std::vector<char> rx(tx.size(), 0);
    return spiTransfer(tx.data(), rx.data(), unsigned(tx.size())) == 0 ? 0 : -1;
}

unsigned int Fpga::getLoadedTS()
{
    unsigned short halves[2] = {0xFFFF, 0xFFFF};
    if (readReg(REG_TIMESTAMP_LOW, halves, 2) != 0)
        return 0xFFFFFFFF;
    // The low half is read first, so halves 0x5678 and 0x1234 make 0x12345678. The cast comes
    // before the shift to keep it out of signed arithmetic.
    return (unsigned int)halves[1] << 16 | halves[0];
}

// Returns 0 when the file cannot be opened, holds no such packet, or ends within the timestamp.
unsigned int Fpga::getBitStreamTS()
{
    FILE *file = std::fopen(DeviceRoot::path(kBitstream).c_str(), "rb");
    if (!file)
        return 0;
    unsigned int window = 0;
    unsigned int timestamp = 0;
    int byte;
    while ((byte = std::fgetc(file)) != EOF) {
        // Keeps the last four bytes read, so the packet is found at any byte offset, not just at
        // multiples of four.
        window = window << 8 | (unsigned int)byte;
        if (window != kUserAccessWrite)
            continue;
        unsigned char word[4];
        if (std::fread(word, 1, sizeof word, file) == sizeof word)
            timestamp =
                (unsigned int)word[0] << 24 | (unsigned int)word[1] << 16 | (unsigned int)word[2] << 8 | word[3];
        break;
    }
    std::fclose(file);
    return timestamp;
}

// From the top bit down the word packs day (5 bits), month (4), year (6), hour (5), minute (6) and
// second (6), but the month is printed first. 0x79B0A785 becomes "03/15/24 - 10:30:05", and the
// failed-read value 0xFFFFFFFF shows as "15/31/63 - 31:63:63".
QString Fpga::timestampToString(unsigned int ts)
{
    const auto field = [ts](int shift, unsigned int mask) {
        return QStringLiteral("%1").arg((ts >> shift) & mask, 2, 10, QLatin1Char('0'));
    };
    return QStringLiteral("%1/%2/%3 - %4:%5:%6")
        .arg(field(23, 0x0F), field(27, 0x1F), field(17, 0x3F), field(12, 0x1F), field(6, 0x3F), field(0, 0x3F));
}

// The array must have room for four values.
bool Fpga::getDna(unsigned short *dna)
{
    return readReg(REG_DNA, dna, 4) == 0;
}

bool Fpga::startUp()
{
    struct stat st {
    };
    if (::stat(DeviceRoot::path(kClockChip).c_str(), &st) != 0) {
        CPF_LOG(FATAL, "Fpga") << "SI5332 not available!";
        return false;
    }
    // Forced, so the bitstream is loaded even when the timestamps already agree.
    program(true);
    // Stays 0xFFFF (logged as FF.FF) when the register cannot be read.
    unsigned short version = 0xFFFF;
    readReg(REG_VERSION, &version, 1);
    // The high byte is the part before the dot, both in hexadecimal: 0x010A is logged as 01.0A.
    CPF_LOG(INFO, "Fpga") << "FPGA Version "
                          << QStringLiteral("%1.%2")
                                 .arg(version >> 8, 2, 16, QLatin1Char('0'))
                                 .arg(version & 0xFF, 2, 16, QLatin1Char('0'))
                                 .toUpper()
                          << " loaded";
    return true;
}
