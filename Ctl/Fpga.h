#pragma once

#include <QObject>
#include <QString>

// One full-duplex transfer on the FPGA's SPI device "/dev/spidev2.0" with the
// SPI settings as they stand: opens the device, transfers len bytes, closes
// it. Returns -1 when the device cannot be opened, else 0.
int spiTransfer(char *tx, char *rx, unsigned int len);

// The FPGA that drives the analogue front end: loading its bitstream,
// reading and writing its 16-bit registers, and the bitstream's build
// timestamp in the file and in the running FPGA. Static operations only; no
// object of this class is made.
class Fpga : public QObject
{
    Q_OBJECT

public:
    // Registers the front end uses.
    enum Register : unsigned short {
        REG_VERSION = 0x00, // major in the high byte, minor in the low byte
        REG_TIMESTAMP_LOW = 0x02, // timestamp of the loaded bitstream
        REG_TIMESTAMP_HIGH = 0x03,
        REG_INTERRUPT_STATUS = 0x24, // pending interrupt bits
        REG_INTERRUPT_ACK = 0x26, // write the bits read to acknowledge them
        REG_DNA = 0x88, // four words: the FPGA's device identifier
    };

    // Sets the front-end clock to 100 MHz and loads "/usr/local/veltrin/fpga.bit"
    // unless force is false and that bitstream is loaded already. Returns 0,
    // or 6 when the clock could not be set (nothing is loaded then). A missing
    // bitstream, SPI device or configuration answer stops the process.
    static int program(bool force);

    // count words from reg onwards. Return 0, or -1 when the SPI device
    // cannot be opened (values are left as they were).
    static int readReg(unsigned short reg, unsigned short *values, int count);
    static int writeReg(unsigned short reg, unsigned short *values, int count);

    // The timestamp in registers 2 and 3, or 0xFFFFFFFF when they cannot be read.
    static unsigned int getLoadedTS();
    // The timestamp in the bitstream file, or 0 when the file cannot be
    // opened or holds none.
    static unsigned int getBitStreamTS();
    // "MM/DD/YY - hh:mm:ss".
    static QString timestampToString(unsigned int ts);

    // The four words of the device identifier; true when they were read.
    static bool getDna(unsigned short *dna);

    // The start-up's hardware step: when the clock chip is there, loads the
    // FPGA (forced) and logs its version ("FPGA Version 01.2A loaded");
    // otherwise logs "SI5332 not available!" and leaves the FPGA alone.
    // Returns false when the clock chip is missing: the unit then runs in
    // hardware-failure mode.
    static bool startUp();

Q_SIGNALS:
    void SettingsChanged();
    void ProbeChanged(int probe);

private:
    explicit Fpga(QObject *parent = nullptr);
};
