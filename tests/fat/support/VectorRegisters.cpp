/*
 * Checks whether a thread's vector registers survive system calls by filling them from a byte
 * image, making raw system calls while they are loaded, and storing them to a second image for
 * comparison. available() picks the widest register set that both processor and kernel support,
 * and that Kind then decides the image size, the assembly routine and how a differing byte is
 * named. The routines run no check of their own, so a caller must pass a Kind that available()
 * permits. clobber() shares the load sequences but takes its bytes from two static buffers. The
 * protection-key functions stand apart: that register is in none of the images.
 */
#include "VectorRegisters.h"

#include <cpuid.h>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <random>

namespace VectorRegisters {
namespace {
// The 32 zmm registers fill the first 2048 bytes of an AVX-512 image, register n at offset 64 * n,
// so zmm17 starts at 1088. The offsets written out in the assembly must agree with this.
constexpr size_t kZmmBytes = 32 * 64;
// The masks follow the zmm registers, eight bytes each, so k3 lies at 2048 + 3 * 8 = 2072.
constexpr size_t kMaskBytes = 8 * 8;
// An AVX image is 512 bytes, register n at offset 32 * n, with no mask part.
constexpr size_t kYmmBytes = 16 * 32;

// XCR0: which register states the kernel has the processor keep.
uint64_t enabledStates()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // XGETBV is an invalid instruction until the kernel has enabled XSAVE, which the OSXSAVE bit
    // reports, so this test must come first. The 0 returned otherwise reads as "no state enabled"
    // and makes available() answer Kind::None.
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & bit_OSXSAVE))
        return 0;
    uint32_t low = 0, high = 0;
    // The 0 in ecx selects XCR0. The result comes back split over edx and eax, whatever the width
    // of the build.
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined.
    return (uint64_t(high) << 32) | low;
}

// HOLD addresses the fields by literal offsets, for example 32 for repeat and 40 for spin.
// Reordering Hold, or building where long is not eight bytes, stops the build here instead of
// passing wrong arguments to the system call.
static_assert(offsetof(Hold, number) == 0 && offsetof(Hold, first) == 8 && offsetof(Hold, second) == 16
        && offsetof(Hold, third) == 24 && offsetof(Hold, repeat) == 32 && offsetof(Hold, spin) == 40,
    "the assembly below reads Hold by these offsets");

// Every register of the kind loaded from the image at %[in].
#define LOAD_512                                                                                                       \
    "vmovdqu64 0(%[in]), %%zmm0\n"                                                                                     \
    "vmovdqu64 64(%[in]), %%zmm1\n"                                                                                    \
    "vmovdqu64 128(%[in]), %%zmm2\n"                                                                                   \
    "vmovdqu64 192(%[in]), %%zmm3\n"                                                                                   \
    "vmovdqu64 256(%[in]), %%zmm4\n"                                                                                   \
    "vmovdqu64 320(%[in]), %%zmm5\n"                                                                                   \
    "vmovdqu64 384(%[in]), %%zmm6\n"                                                                                   \
    "vmovdqu64 448(%[in]), %%zmm7\n"                                                                                   \
    "vmovdqu64 512(%[in]), %%zmm8\n"                                                                                   \
    "vmovdqu64 576(%[in]), %%zmm9\n"                                                                                   \
    "vmovdqu64 640(%[in]), %%zmm10\n"                                                                                  \
    "vmovdqu64 704(%[in]), %%zmm11\n"                                                                                  \
    "vmovdqu64 768(%[in]), %%zmm12\n"                                                                                  \
    "vmovdqu64 832(%[in]), %%zmm13\n"                                                                                  \
    "vmovdqu64 896(%[in]), %%zmm14\n"                                                                                  \
    "vmovdqu64 960(%[in]), %%zmm15\n"                                                                                  \
    "vmovdqu64 1024(%[in]), %%zmm16\n"                                                                                 \
    "vmovdqu64 1088(%[in]), %%zmm17\n"                                                                                 \
    "vmovdqu64 1152(%[in]), %%zmm18\n"                                                                                 \
    "vmovdqu64 1216(%[in]), %%zmm19\n"                                                                                 \
    "vmovdqu64 1280(%[in]), %%zmm20\n"                                                                                 \
    "vmovdqu64 1344(%[in]), %%zmm21\n"                                                                                 \
    "vmovdqu64 1408(%[in]), %%zmm22\n"                                                                                 \
    "vmovdqu64 1472(%[in]), %%zmm23\n"                                                                                 \
    "vmovdqu64 1536(%[in]), %%zmm24\n"                                                                                 \
    "vmovdqu64 1600(%[in]), %%zmm25\n"                                                                                 \
    "vmovdqu64 1664(%[in]), %%zmm26\n"                                                                                 \
    "vmovdqu64 1728(%[in]), %%zmm27\n"                                                                                 \
    "vmovdqu64 1792(%[in]), %%zmm28\n"                                                                                 \
    "vmovdqu64 1856(%[in]), %%zmm29\n"                                                                                 \
    "vmovdqu64 1920(%[in]), %%zmm30\n"                                                                                 \
    "vmovdqu64 1984(%[in]), %%zmm31\n"                                                                                 \
    "kmovq 2048(%[in]), %%k0\n"                                                                                        \
    "kmovq 2056(%[in]), %%k1\n"                                                                                        \
    "kmovq 2064(%[in]), %%k2\n"                                                                                        \
    "kmovq 2072(%[in]), %%k3\n"                                                                                        \
    "kmovq 2080(%[in]), %%k4\n"                                                                                        \
    "kmovq 2088(%[in]), %%k5\n"                                                                                        \
    "kmovq 2096(%[in]), %%k6\n"                                                                                        \
    "kmovq 2104(%[in]), %%k7\n"
// These loads are VEX-encoded, which reaches only registers 0 to 15; on a processor with AVX-512
// they also zero the bits above 256 of each register they write. Like the 512-bit loads they
// accept any alignment, so an image may sit in an ordinary vector.
#define LOAD_256                                                                                                       \
    "vmovdqu 0(%[in]), %%ymm0\n"                                                                                       \
    "vmovdqu 32(%[in]), %%ymm1\n"                                                                                      \
    "vmovdqu 64(%[in]), %%ymm2\n"                                                                                      \
    "vmovdqu 96(%[in]), %%ymm3\n"                                                                                      \
    "vmovdqu 128(%[in]), %%ymm4\n"                                                                                     \
    "vmovdqu 160(%[in]), %%ymm5\n"                                                                                     \
    "vmovdqu 192(%[in]), %%ymm6\n"                                                                                     \
    "vmovdqu 224(%[in]), %%ymm7\n"                                                                                     \
    "vmovdqu 256(%[in]), %%ymm8\n"                                                                                     \
    "vmovdqu 288(%[in]), %%ymm9\n"                                                                                     \
    "vmovdqu 320(%[in]), %%ymm10\n"                                                                                    \
    "vmovdqu 352(%[in]), %%ymm11\n"                                                                                    \
    "vmovdqu 384(%[in]), %%ymm12\n"                                                                                    \
    "vmovdqu 416(%[in]), %%ymm13\n"                                                                                    \
    "vmovdqu 448(%[in]), %%ymm14\n"                                                                                    \
    "vmovdqu 480(%[in]), %%ymm15\n"

// The calls of the Hold at %[hold], each followed by its busy loop.
#define HOLD                                                                                                           \
    "mov 32(%[hold]), %%r8\n"                                                                                          \
    "1:\n"                                                                                                             \
    "mov 0(%[hold]), %%rax\n"                                                                                          \
    "mov 8(%[hold]), %%rdi\n"                                                                                          \
    "mov 16(%[hold]), %%rsi\n"                                                                                         \
    "mov 24(%[hold]), %%rdx\n"                                                                                         \
    "syscall\n"                                                                                                        \
    "mov 40(%[hold]), %%r9\n"                                                                                          \
    "test %%r9, %%r9\n"                                                                                                \
    "jz 3f\n"                                                                                                          \
    "2:\n"                                                                                                             \
    "dec %%r9\n"                                                                                                       \
    "jnz 2b\n"                                                                                                         \
    "3:\n"                                                                                                             \
    "dec %%r8\n"                                                                                                       \
    "jnz 1b\n"

// Loads all 2112 bytes of in, runs HOLD, then writes the registers to out in the same layout, so
// that out equals in if nothing was lost. hold->repeat must be at least 1: HOLD makes the call
// first and counts down afterwards, so a 0 would wrap round instead of ending the loop. A spin of
// 0 skips the busy loop. The result of the system call is dropped, so a call that fails goes
// unnoticed here.
__attribute__((target("avx512f,avx512bw"))) void loadHoldStore512(
    const unsigned char *in, unsigned char *out, const Hold *hold)
{
    // Load, calls and store have to stay one asm statement: between two statements the compiler
    // could use a vector register for its own code and spoil the comparison. HOLD calls the kernel
    // directly for the same reason, as a library wrapper might touch vector registers. Its number
    // and arguments are reloaded each round because the kernel returns its result in rax. The
    // syscall instruction itself overwrites rcx and r11, hence their place among the clobbers,
    // which also keep in, out and hold out of every register used here. "memory" covers the image
    // written through out and whatever the call reads or writes.
    __asm__ volatile(LOAD_512 HOLD "vmovdqu64 %%zmm0, 0(%[out])\n"
                                   "vmovdqu64 %%zmm1, 64(%[out])\n"
                                   "vmovdqu64 %%zmm2, 128(%[out])\n"
                                   "vmovdqu64 %%zmm3, 192(%[out])\n"
                                   "vmovdqu64 %%zmm4, 256(%[out])\n"
                                   "vmovdqu64 %%zmm5, 320(%[out])\n"
                                   "vmovdqu64 %%zmm6, 384(%[out])\n"
                                   "vmovdqu64 %%zmm7, 448(%[out])\n"
                                   "vmovdqu64 %%zmm8, 512(%[out])\n"
                                   "vmovdqu64 %%zmm9, 576(%[out])\n"
                                   "vmovdqu64 %%zmm10, 640(%[out])\n"
                                   "vmovdqu64 %%zmm11, 704(%[out])\n"
                                   "vmovdqu64 %%zmm12, 768(%[out])\n"
                                   "vmovdqu64 %%zmm13, 832(%[out])\n"
                                   "vmovdqu64 %%zmm14, 896(%[out])\n"
                                   "vmovdqu64 %%zmm15, 960(%[out])\n"
                                   "vmovdqu64 %%zmm16, 1024(%[out])\n"
                                   "vmovdqu64 %%zmm17, 1088(%[out])\n"
                                   "vmovdqu64 %%zmm18, 1152(%[out])\n"
                                   "vmovdqu64 %%zmm19, 1216(%[out])\n"
                                   "vmovdqu64 %%zmm20, 1280(%[out])\n"
                                   "vmovdqu64 %%zmm21, 1344(%[out])\n"
                                   "vmovdqu64 %%zmm22, 1408(%[out])\n"
                                   "vmovdqu64 %%zmm23, 1472(%[out])\n"
                                   "vmovdqu64 %%zmm24, 1536(%[out])\n"
                                   "vmovdqu64 %%zmm25, 1600(%[out])\n"
                                   "vmovdqu64 %%zmm26, 1664(%[out])\n"
                                   "vmovdqu64 %%zmm27, 1728(%[out])\n"
                                   "vmovdqu64 %%zmm28, 1792(%[out])\n"
                                   "vmovdqu64 %%zmm29, 1856(%[out])\n"
                                   "vmovdqu64 %%zmm30, 1920(%[out])\n"
                                   "vmovdqu64 %%zmm31, 1984(%[out])\n"
                                   "kmovq %%k0, 2048(%[out])\n"
                                   "kmovq %%k1, 2056(%[out])\n"
                                   "kmovq %%k2, 2064(%[out])\n"
                                   "kmovq %%k3, 2072(%[out])\n"
                                   "kmovq %%k4, 2080(%[out])\n"
                                   "kmovq %%k5, 2088(%[out])\n"
                                   "kmovq %%k6, 2096(%[out])\n"
                                   "kmovq %%k7, 2104(%[out])\n"
                     :
                     : [in] "r"(in), [out] "r"(out), [hold] "r"(hold)
                     : "rax", "rcx", "rdx", "rdi", "rsi", "r8", "r9", "r11", "memory", "cc", "xmm0", "xmm1", "xmm2",
                     "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13",
                     "xmm14", "xmm15", "xmm16", "xmm17", "xmm18", "xmm19", "xmm20", "xmm21", "xmm22", "xmm23", "xmm24",
                     "xmm25", "xmm26", "xmm27", "xmm28", "xmm29", "xmm30", "xmm31", "k0", "k1", "k2", "k3", "k4", "k5",
                     "k6", "k7");
}

// The AVX counterpart of loadHoldStore512, with 512-byte images, no masks and the same demands on
// hold. Bits above 255 of a register are neither loaded from the image nor stored, so a loss there
// would not show.
__attribute__((target("avx"))) void loadHoldStore256(const unsigned char *in, unsigned char *out, const Hold *hold)
{
    // vzeroupper must stay after the last store, since it clears the upper half of every ymm
    // register; it spares SSE code that runs later the cost of dirty upper halves. Naming the xmm
    // registers as clobbered tells the compiler that the whole registers change.
    __asm__ volatile(LOAD_256 HOLD "vmovdqu %%ymm0, 0(%[out])\n"
                                   "vmovdqu %%ymm1, 32(%[out])\n"
                                   "vmovdqu %%ymm2, 64(%[out])\n"
                                   "vmovdqu %%ymm3, 96(%[out])\n"
                                   "vmovdqu %%ymm4, 128(%[out])\n"
                                   "vmovdqu %%ymm5, 160(%[out])\n"
                                   "vmovdqu %%ymm6, 192(%[out])\n"
                                   "vmovdqu %%ymm7, 224(%[out])\n"
                                   "vmovdqu %%ymm8, 256(%[out])\n"
                                   "vmovdqu %%ymm9, 288(%[out])\n"
                                   "vmovdqu %%ymm10, 320(%[out])\n"
                                   "vmovdqu %%ymm11, 352(%[out])\n"
                                   "vmovdqu %%ymm12, 384(%[out])\n"
                                   "vmovdqu %%ymm13, 416(%[out])\n"
                                   "vmovdqu %%ymm14, 448(%[out])\n"
                                   "vmovdqu %%ymm15, 480(%[out])\n"
                                   "vzeroupper\n"
                     :
                     : [in] "r"(in), [out] "r"(out), [hold] "r"(hold)
                     : "rax", "rcx", "rdx", "rdi", "rsi", "r8", "r9", "r11", "memory", "cc", "xmm0", "xmm1", "xmm2",
                     "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13",
                     "xmm14", "xmm15");
}

// Source bytes for clobber512(), as long as a full AVX-512 image because LOAD_512 reads the masks
// from behind the zmm part. Being static, the buffers let clobber() work without allocating, which
// matters in a signal handler.
alignas(64) unsigned char s_clobber512[kZmmBytes + kMaskBytes];
alignas(64) unsigned char s_clobber256[kYmmBytes];

// Leaves the contents of s_clobber512 in zmm0-31 and k0-7. The buffer must have been filled
// before, which clobber() does.
__attribute__((target("avx512f,avx512bw"))) void clobber512()
{
    const unsigned char *in = s_clobber512;
    // The asm is given only a pointer, so "memory" is what tells the compiler that the buffer is
    // read and that the fill must be finished by then.
    __asm__ volatile(LOAD_512
                     :
                     : [in] "r"(in)
                     : "memory", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9",
                     "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15", "xmm16", "xmm17", "xmm18", "xmm19", "xmm20",
                     "xmm21", "xmm22", "xmm23", "xmm24", "xmm25", "xmm26", "xmm27", "xmm28", "xmm29", "xmm30", "xmm31",
                     "k0", "k1", "k2", "k3", "k4", "k5", "k6", "k7");
}

// Loads ymm0-15 from s_clobber256 and then clears their upper halves, so on return the low 16
// bytes of each register hold the buffer's bytes and the high 16 are zero.
__attribute__((target("avx"))) void clobber256()
{
    const unsigned char *in = s_clobber256;
    // The zeros vzeroupper leaves still differ from anything pattern() made, since no byte of a
    // pattern is zero.
    __asm__ volatile(LOAD_256 "vzeroupper\n"
                     :
                     : [in] "r"(in)
                     : "memory", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9",
                     "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
}
} // namespace

// Asks both sides: the processor must have the instructions and the kernel must keep the state
// across a switch. Where the answer is Kind::Avx512, Kind::Avx can be used as well, because the
// AVX test is part of the AVX-512 one.
Kind available()
{
    const uint64_t states = enabledStates();
    // AVX: SSE and AVX state; AVX-512: the mask, upper-zmm and high-zmm states too.
    const bool avx = (states & 0x6) == 0x6 && __builtin_cpu_supports("avx");
    // AVX-512 builds on the AVX result because the low parts of zmm0-15 are kept as SSE and AVX
    // state. For example, states of 0x7 gives Avx, and 0xe7 gives Avx512 if the processor has both
    // features. avx512bw is needed for kmovq, which moves all 64 bits of a mask; avx512f alone
    // gives only the 16-bit form.
    const bool avx512 =
        avx && (states & 0xe0) == 0xe0 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return avx512 ? Kind::Avx512 : avx ? Kind::Avx : Kind::None;
}

// The text is a string literal, so it stays valid for the whole run and the caller must not free
// it.
const char *name(Kind kind)
{
    // Without a default label a compiler can warn when a new Kind is not handled here. None leaves
    // the switch and gets the text below it.
    switch (kind) {
    case Kind::Avx512: return "AVX-512";
    case Kind::Avx: return "AVX";
    case Kind::None: break;
    }
    return "no vector registers";
}

// 2112 bytes for AVX-512, 512 for AVX and 0 for None. Buffers handed to loadHoldStore() and
// firstDifference() must be at least this long, as neither is told their length.
size_t imageSize(Kind kind)
{
    switch (kind) {
    case Kind::Avx512: return kZmmBytes + kMaskBytes;
    case Kind::Avx: return kYmmBytes;
    case Kind::None: break;
    }
    return 0;
}

// The same kind and seed give the same image on every run, as the sequence of std::mt19937 is
// fixed by the standard, so a failure can be repeated. For Kind::None the image is empty.
std::vector<unsigned char> pattern(Kind kind, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<unsigned char> image(imageSize(kind));
    // Each byte takes the low eight bits of one random number with the lowest bit set: 0x4c
    // becomes 0x4d. A register that came back reset to zero therefore differs in every byte.
    for (unsigned char &byte : image)
        byte = static_cast<unsigned char>(random() | 1); // never zero: zero is the initial state
    return image;
}

// For Kind::None neither branch runs: the system calls are not made and out stays as it was, so a
// caller should not compare out then.
void loadHoldStore(Kind kind, const unsigned char *in, unsigned char *out, const Hold &hold)
{
    if (kind == Kind::Avx512)
        loadHoldStore512(in, out, &hold);
    else if (kind == Kind::Avx)
        loadHoldStore256(in, out, &hold);
}

// Compares byte by byte from offset 0 and turns the first mismatch into a register and a byte
// within it. Later differences are not reported. An empty result means that the images are equal,
// which for Kind::None holds without reading either pointer.
std::string firstDifference(Kind kind, const unsigned char *expected, const unsigned char *seen)
{
    const size_t size = imageSize(kind);
    for (size_t i = 0; i < size; ++i) {
        if (expected[i] == seen[i])
            continue;
        // The zmm part and the mask part are divided by different widths. In an AVX-512 image,
        // offset 1128 gives 1128 / 64 = 17 and remainder 40, "zmm17 byte 40"; offset 2067 is 19
        // bytes into the masks, "k2 byte 3". In an AVX image, offset 100 is "ymm3 byte 4". The
        // longest of these texts is far shorter than the buffer.
        char text[64];
        if (kind == Kind::Avx512 && i >= kZmmBytes)
            std::snprintf(text, sizeof text, "k%zu byte %zu", (i - kZmmBytes) / 8, (i - kZmmBytes) % 8);
        else if (kind == Kind::Avx512)
            std::snprintf(text, sizeof text, "zmm%zu byte %zu", i / 64, i % 64);
        else
            std::snprintf(text, sizeof text, "ymm%zu byte %zu", i / 32, i % 32);
        return text;
    }
    return std::string();
}

bool hasProtectionKeys()
{
    // OSPKE: the kernel has turned protection keys on, so RDPKRU and WRPKRU
    // work in user mode.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // The call returns 0 when the processor has no leaf 7, and the && then keeps ecx from being
    // judged. Subleaf 0 has to be asked for explicitly, as leaf 7 has several.
    return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ecx & bit_OSPKE);
}

uint32_t protectionKeys()
{
    uint32_t value = 0, high = 0;
    // The instruction demands ecx to be 0 and sets edx to 0, so edx is named as an output although
    // its value is not used. volatile keeps the compiler from reusing an earlier reading after the
    // register may have changed.
    __asm__ volatile(".byte 0x0f, 0x01, 0xee" : "=a"(value), "=d"(high) : "c"(0)); // rdpkru
    return value;
}

// Replaces the whole register of the calling thread, the bits of every key at once. To change one
// key, start from protectionKeys() and alter only its two bits.
void setProtectionKeys(uint32_t value)
{
    // ecx and edx must both be 0 or the instruction faults. "memory" stops the compiler from
    // moving loads and stores across the point where the access rights change.
    __asm__ volatile(".byte 0x0f, 0x01, 0xef" : : "a"(value), "c"(0), "d"(0) : "memory"); // wrpkru
}

// For Kind::None this does nothing. The fill has to come before the load, because memset may
// itself use vector registers and would otherwise overwrite part of what was loaded.
void clobber(Kind kind)
{
    if (kind == Kind::Avx512) {
        // The fill covers the mask part too, so each of k0-7 receives the same repeated byte as
        // the zmm registers.
        std::memset(s_clobber512, 0xa5, sizeof s_clobber512);
        clobber512();
    } else if (kind == Kind::Avx) {
        std::memset(s_clobber256, 0xa5, sizeof s_clobber256);
        clobber256();
    }
}

} // namespace VectorRegisters
