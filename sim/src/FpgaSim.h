#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace sim {

// The scanner's FPGA with its configuration pins and its clock chip, as the
// hardware layer sees them under a device root. It serves the device files
// as UNIX sockets (see devfile.h): "/dev/spidev2.0", "/sys/class/gpio/export"
// and "unexport" (exporting pins 12, 19 and 115 makes their "gpioN" folder
// with "direction", "value" and "edge"), and "/sys/si5332/frequency".
//
// Configuration: PROGRAM (pin 115) written 1 clears the FPGA and pulls INIT
// (pin 19) low; written 0 releases INIT. What is then clocked in at 32-bit
// words is configuration data; the first 8-bit transfer after data that held
// the sync word gives the start-up clocks, and DONE (pin 12) rises. The
// bitstream's user-access word becomes registers 2 and 3.
//
// Registers (once configured, mode 3, 8-bit words): two command bytes
// (register number in the upper 12 bits, 0x8 in the low nibble to write),
// then 16-bit big-endian words for consecutive registers. Registers 0
// (version), 2, 3 and 0x88-0x8B (device identifier) are read-only; writing
// bits to 0x26 clears them in the interrupt status 0x24. An unconfigured FPGA
// leaves MISO to its pull-up: everything reads 0xFF.
//
// Runs its own thread, in-process for tests or inside veltrin-devsim. What it
// was sent is recorded for tests.
class FpgaSim
{
public:
    struct Transfer {
        quint32 speedHz = 0;
        quint8 bitsPerWord = 0;
        quint8 mode = 0;
        quint16 delayUsecs = 0;
        bool hasTx = false;
        bool wantsRx = false;
        // The bytes in the order they went out on the wire (zeros without tx).
        QByteArray wire;
    };

    static constexpr int kPinDone = 12;
    static constexpr int kPinInit = 19;
    static constexpr int kPinProgram = 115;

    // root: the device root to serve under; never empty (the simulator does
    // not touch the machine's own /dev and /sys).
    explicit FpgaSim(const QString &root);
    ~FpgaSim();
    FpgaSim(const FpgaSim &) = delete;
    FpgaSim &operator=(const FpgaSim &) = delete;

    // Lays out the device files and starts serving them.
    bool start();
    // Stops and removes the device files it made.
    void stop();

    // Writes a bitstream with this timestamp at "/usr/local/veltrin/fpga.bit"
    // under the root unless one is there.
    bool ensureBitstream(quint32 timestamp) const;

    // The unit.
    void setVersion(quint16 version);
    void setRegister(int reg, quint16 value);
    quint16 registerValue(int reg) const;
    void setAfeClockMhz(int mhz);
    int afeClockMhz() const;
    // Faults: INIT never goes low after PROGRAM; DONE never rises.
    void setInitStuck(bool stuck);
    void setDoneStuck(bool stuck);

    // What happened, in order: every SPI transfer, and every store to a pin
    // or the clock chip as "export 12", "direction 12 in", "value 115 1",
    // "edge 12 both", "unexport 12", "clock 100".
    QList<Transfer> transfers() const;
    QStringList events() const;
    void clearRecords();
    bool configured() const;
    QByteArray configurationData() const;
    qint64 configurationBytes() const;
    // The spidev device's settings as the last spi_init left them.
    quint8 spiMode() const;

    // Fixtures: a bitstream timestamp from its fields, and a small bitstream
    // (header, sync word, user-access word, payloadBytes of data).
    static quint32 packTimestamp(int day, int month, int year, int hour, int minute, int second);
    static QByteArray makeBitstream(quint32 timestamp, int payloadBytes);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace sim
