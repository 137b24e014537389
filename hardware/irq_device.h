#pragma once

#include <cstdint>
#include <linux/ioctl.h>

// The power-button driver's character device, through which the board's
// interrupt and alarm lines reach the front end:
// - a process registers itself with IRQ_DEVICE_REGISTER; the driver then
//   sends it SIGUSR1 on every interrupt, with the interrupt word (below) as
//   the signal's value;
// - a read gives one byte: the current state of the four alarm lines, each
//   active low.
// The device is opened through the device-file layer (devfile.h), so that
// under a device root a stand-in can serve it.
extern "C" {

#define IRQ_DEVICE_PATH "/dev/veltrin_irq_device"

// Registers the calling process for SIGUSR1. The driver takes nothing from
// the 32-bit integer the argument points to but the call itself.
#define IRQ_DEVICE_REGISTER _IOW('a', 0x61, int32_t)

// The interrupt word that comes with SIGUSR1: one bit per source in the low
// half, and a signed 16-bit value in the high half (for the lid, 1 means
// closed).
enum irq_word_bit : uint32_t {
    IRQ_WORD_FFAIL = 1u << 0, // fan failure line
    IRQ_WORD_BATLOW = 1u << 1, // battery low line
    IRQ_WORD_TMPAL1 = 1u << 2, // temperature alarm 1
    IRQ_WORD_TMPAL2 = 1u << 3, // temperature alarm 2
    IRQ_WORD_OT = 1u << 5, // over temperature
    IRQ_WORD_LID = 1u << 6, // lid switch
    IRQ_WORD_FPGA = 1u << 7, // the FPGA's interrupt: its register tells which
};

// The alarm-line byte: a line is in alarm while its bit is 0.
enum irq_alarm_line : uint8_t {
    IRQ_ALARM_FAN = 1u << 0,
    IRQ_ALARM_BATTERY_LOW = 1u << 1,
    IRQ_ALARM_CPU_TEMPERATURE = 1u << 2,
    IRQ_ALARM_FRONT_END_TEMPERATURE = 1u << 3,
};

// The value that comes with an interrupt word.
static inline int16_t irq_word_value(uint32_t word)
{
    return static_cast<int16_t>(word >> 16);
}
static inline uint32_t irq_make_word(uint32_t bits, int16_t value)
{
    return (static_cast<uint32_t>(static_cast<uint16_t>(value)) << 16) | (bits & 0xFFFFu);
}

// Opens the device for reading; the descriptor, or -1 with errno set.
int irq_device_open(void);
// Registers the calling process for the driver's SIGUSR1; 0, or -1 with
// errno set.
int irq_device_register(int fd);
// Reads the alarm-line byte; 0, or -1 (errno set, or EIO when the device
// gave nothing).
int irq_device_read_alarm_lines(int fd, uint8_t *lines);
int irq_device_close(int fd);
}
