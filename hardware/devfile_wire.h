#pragma once

#include <cstdint>

// The requests that the device-file layer (devfile.h) sends when a device
// file under a device root is a UNIX socket served by a simulator, and the
// answers it expects. One SOCK_SEQPACKET message per request and per answer;
// both ends run on the same machine, so the layout is native.
namespace devfile_wire {

enum Op : uint32_t {
    OP_READ = 1, // value: most bytes wanted; the answer carries them
    OP_WRITE = 2, // `length` data bytes follow; one write is one sysfs store
    OP_SPI_SET = 3, // param: which setting, value: the new value
    OP_SPI_GET = 4, // param: which setting; the answer's value holds it
    OP_SPI_TRANSFER = 5, // one spidev transfer of `length` bytes
    OP_IOCTL = 6, // param: any other ioctl request; `length` argument bytes
                  // follow when it passes data (_IOC_WRITE), and the
                  // answer carries them back when it takes data (_IOC_READ)
};

enum SpiParam : uint32_t {
    SPI_PARAM_MODE = 0,
    SPI_PARAM_BITS_PER_WORD = 1,
    SPI_PARAM_MAX_SPEED_HZ = 2,
};

enum TransferFlags : uint8_t {
    TRANSFER_HAS_TX = 1, // the transmit bytes follow; without them zeros go out
    TRANSFER_WANTS_RX = 2, // the answer carries the received bytes
};

struct Request {
    uint32_t op;
    uint32_t param;
    uint32_t value;
    uint32_t speedHz; // transfer: 0 for the device's maximum speed
    uint16_t delayUsecs; // transfer: delay after it
    uint8_t bitsPerWord; // transfer: 0 for the device's setting
    uint8_t flags; // transfer: TransferFlags
    uint32_t length; // write: bytes that follow; transfer: bytes clocked
};

struct Reply {
    int32_t result; // 0 or more on success (bytes read, written or transferred), else -errno
    uint32_t value; // OP_SPI_GET
};

// Largest data part of one message. spidev on the device takes at most
// 32768 bytes per transfer; the simulator enforces that itself.
constexpr uint32_t kMaxData = 65536;

static_assert(sizeof(Request) == 24, "request layout");
static_assert(sizeof(Reply) == 8, "reply layout");

} // namespace devfile_wire
