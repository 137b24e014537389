#pragma once

// The vector registers of one thread as an image in memory, loaded into the
// registers, kept there across system calls (the moments another thread's
// registers may take their place), and stored back: how the tests see
// whether a thread gets its own whole register state back. With AVX-512:
// zmm0-31 and the mask registers k0-7; with AVX only: ymm0-15.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VectorRegisters {

enum class Kind { None, Avx, Avx512 };

// What this processor and its kernel let a program use.
Kind available();
const char *name(Kind kind);

// The image of the registers of kind.
size_t imageSize(Kind kind);
// An image of kind, different for every seed.
std::vector<unsigned char> pattern(Kind kind, uint32_t seed);

// The system call the registers are held across (up to three arguments),
// repeated; after each, a busy loop of spin rounds in user mode.
struct Hold {
    long number = 0;
    long first = 0;
    long second = 0;
    long third = 0;
    long repeat = 1;
    long spin = 0;
};

// Loads the registers from in, makes the calls of hold and stores the
// registers to out; nothing else touches them in between.
void loadHoldStore(Kind kind, const unsigned char *in, unsigned char *out, const Hold &hold);

// Where the two images differ first, as "zmm17 byte 40", or empty.
std::string firstDifference(Kind kind, const unsigned char *expected, const unsigned char *seen);

// The protection-key register (PKRU), where the processor has one and the
// kernel lets programs use it; the other two only where hasProtectionKeys().
bool hasProtectionKeys();
uint32_t protectionKeys();
void setProtectionKeys(uint32_t value);

// Overwrites every register of kind (in a signal handler: what the
// interrupted code must never see).
void clobber(Kind kind);

} // namespace VectorRegisters
