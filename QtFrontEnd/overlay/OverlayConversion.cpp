#include "OverlayConversion_p.h"

#include <array>
#include <cstring>

// The vector code reads a pixel's bytes as 16-bit lanes (B | G << 8,
// R | A << 8), which holds on the little-endian devices this runs on.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the overlay conversion assumes little-endian pixels");

#define VELTRIN_INLINE inline __attribute__((always_inline))

namespace OverlayConversion {
namespace {

// Undoing premultiplied alpha without a division: colour x 255 / alpha,
// rounded to the nearest, is (colour x factor + 0x8000) >> 16 for every colour
// up to its alpha. Alpha 255 keeps the colour and alpha 0 makes it black.
constexpr std::array<uint32_t, 256> makeUnpremultiplyFactors()
{
    std::array<uint32_t, 256> factors{};
    for (uint32_t a = 1; a < 255; ++a)
        factors[a] = 0x00ff00ffu / a;
    factors[255] = 0x10000u;
    return factors;
}
constexpr std::array<uint32_t, 256> kUnpremultiply = makeUnpremultiplyFactors();

// ITU-R BT.601 in 8-bit integer form, per pixel pair:
//   Y = ((66 R + 129 G + 25 B) >> 8) + 16 for each pixel,
//   U = ((112 B' - 74 G' - 38 R') >> 8) + 128,
//   V = ((112 R' - 94 G' - 18 B') >> 8) + 128,
// R', G', B' being the pair's means (R0 + R1) >> 1 and so on; signed
// arithmetic, an arithmetic shift, no rounding constant. Every result lies
// within 16 to 239, so nothing is clamped.
//
// Sixteen pixels (eight pairs) a step in the compiler's portable vectors: SSE
// or AVX on a development machine, NEON on the device. The pixels are first
// split into one 16-bit lane per pixel and colour, so that the results come
// out in pixel order and the buffers take them as they are.
using u32x8 = uint32_t __attribute__((vector_size(32)));
using i32x8 = int32_t __attribute__((vector_size(32)));
using u16x16 = uint16_t __attribute__((vector_size(32)));
using i16x16 = int16_t __attribute__((vector_size(32)));
using u8x16 = uint8_t __attribute__((vector_size(16)));

// Even lanes belong to the even pixel of a pair, which carries U; odd lanes
// carry V. Negative factors wrap in 16 bits; the sums fit a signed 16-bit
// lane, so they come out exact.
#define VELTRIN_EVEN_ODD(even, odd)                                                                                    \
    {                                                                                                                  \
        uint16_t(even), uint16_t(odd), uint16_t(even), uint16_t(odd), uint16_t(even), uint16_t(odd), uint16_t(even),   \
            uint16_t(odd), uint16_t(even), uint16_t(odd), uint16_t(even), uint16_t(odd), uint16_t(even),               \
            uint16_t(odd), uint16_t(even), uint16_t(odd)                                                               \
    }
constexpr u16x16 kBlueChroma = VELTRIN_EVEN_ODD(112, -18);
constexpr u16x16 kGreenChroma = VELTRIN_EVEN_ODD(-74, -94);
constexpr u16x16 kRedChroma = VELTRIN_EVEN_ODD(-38, 112);
#undef VELTRIN_EVEN_ODD

// The helpers pass vectors by reference: a 32-byte vector passed by value
// would have a calling convention that differs with and without AVX.
VELTRIN_INLINE bool allSet(const i32x8 &mask)
{
    uint64_t words[4];
    std::memcpy(words, &mask, sizeof words);
    return (words[0] & words[1] & words[2] & words[3]) == ~uint64_t(0);
}

VELTRIN_INLINE void unpremultiplyBy(u32x8 &p, const u32x8 &factor)
{
    u32x8 b = ((p & 0xff) * factor + 0x8000u) >> 16;
    u32x8 g = ((p >> 8 & 0xff) * factor + 0x8000u) >> 16;
    u32x8 r = ((p >> 16 & 0xff) * factor + 0x8000u) >> 16;
    // A colour brighter than its alpha allows (never drawn by Qt's painter)
    // shows at full strength rather than wrapped around.
    b = b > 255 ? u32x8{} + 255 : b;
    g = g > 255 ? u32x8{} + 255 : g;
    r = r > 255 ? u32x8{} + 255 : r;
    p = (p & 0xff000000u) | r << 16 | g << 8 | b;
}

VELTRIN_INLINE void gatherFactors(u32x8 &factor, const u32x8 &a)
{
    factor = u32x8{kUnpremultiply[a[0]], kUnpremultiply[a[1]], kUnpremultiply[a[2]], kUnpremultiply[a[3]],
        kUnpremultiply[a[4]], kUnpremultiply[a[5]], kUnpremultiply[a[6]], kUnpremultiply[a[7]]};
}

// Sixteen premultiplied pixels made straight.
VELTRIN_INLINE void unpremultiply(u32x8 &p0, u32x8 &p1)
{
    const u32x8 a0 = p0 >> 24, a1 = p1 >> 24;
    // Opaque and fully clear pixels, most of a screen, need nothing.
    if (allSet(((a0 == 255) | (p0 == 0)) & ((a1 == 255) | (p1 == 0))))
        return;
    // A translucent panel has one alpha throughout: one factor for all.
    if (allSet((a0 == a0[0]) & (a1 == a0[0]))) {
        const u32x8 factor = u32x8{} + kUnpremultiply[a0[0]];
        unpremultiplyBy(p0, factor);
        unpremultiplyBy(p1, factor);
        return;
    }
    u32x8 factor;
    gatherFactors(factor, a0);
    unpremultiplyBy(p0, factor);
    gatherFactors(factor, a1);
    unpremultiplyBy(p1, factor);
}

VELTRIN_INLINE void pairMean(u16x16 &v)
{
    v = (v + __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14)) >> 1;
}

// p0 and p1 hold pixels 0-7 and 8-15: 32 bytes of Y, U, Y, V and 16 alpha
// bytes.
VELTRIN_INLINE void convertStraight(const u32x8 &p0, const u32x8 &p1, uint8_t *yuv, uint8_t *alpha)
{
    const u16x16 v0 = reinterpret_cast<u16x16>(p0);
    const u16x16 v1 = reinterpret_cast<u16x16>(p1);
    const u16x16 blueGreen = __builtin_shufflevector(v0, v1, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const u16x16 redAlpha = __builtin_shufflevector(v0, v1, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    u16x16 b = blueGreen & 0xff, g = blueGreen >> 8, r = redAlpha & 0xff;

    // 66 R + 129 G + 25 B is at most 56100: it fits an unsigned 16-bit lane.
    const u16x16 y = ((66 * r + 129 * g + 25 * b) >> 8) + 16;
    pairMean(b);
    pairMean(g);
    pairMean(r);
    const u16x16 chroma = kBlueChroma * b + kGreenChroma * g + kRedChroma * r;
    const u16x16 c = reinterpret_cast<u16x16>((reinterpret_cast<i16x16>(chroma) >> 8) + 128);
    const u16x16 out = y | c << 8;
    std::memcpy(yuv, &out, sizeof out);
    const u8x16 a = __builtin_convertvector(redAlpha >> 8, u8x16);
    std::memcpy(alpha, &a, sizeof a);
}

template <bool Premultiplied>
VELTRIN_INLINE void convertBlock(const uint32_t *src, uint8_t *yuv, uint8_t *alpha)
{
    u32x8 p0, p1;
    std::memcpy(&p0, src, sizeof p0);
    std::memcpy(&p1, src + 8, sizeof p1);
    if (Premultiplied)
        unpremultiply(p0, p1);
    convertStraight(p0, p1, yuv, alpha);
}

template <bool Premultiplied>
VELTRIN_INLINE void convert(const uint32_t *src, uint8_t *yuv, uint8_t *alpha, int pairs)
{
    if (pairs >= 8) {
        for (int i = 0; i + 8 <= pairs; i += 8)
            convertBlock<Premultiplied>(src + 2 * i, yuv + 4 * i, alpha + 2 * i);
        // The pairs left over go with the ones before them; a pair's bytes
        // depend on that pair alone, so the ones done twice come out the same.
        if (pairs % 8)
            convertBlock<Premultiplied>(src + 2 * (pairs - 8), yuv + 4 * (pairs - 8), alpha + 2 * (pairs - 8));
    } else if (pairs > 0) {
        // A short run goes through a block of its own on the stack.
        uint32_t in[16] = {};
        uint8_t outYuv[32], outAlpha[16];
        std::memcpy(in, src, sizeof(uint32_t) * 2 * size_t(pairs));
        convertBlock<Premultiplied>(in, outYuv, outAlpha);
        std::memcpy(yuv, outYuv, 4 * size_t(pairs));
        std::memcpy(alpha, outAlpha, 2 * size_t(pairs));
    }
}

} // namespace

// On a development machine with AVX2 the same code runs on 256-bit vectors.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("default", "avx2")))
#endif
void convertRows(const uint32_t *src, ptrdiff_t srcStride, uint8_t *yuv, ptrdiff_t yuvStride, uint8_t *alpha,
                 ptrdiff_t alphaStride, int pairs, int rows, bool premultiplied)
{
    for (int row = 0; row < rows; ++row, src += srcStride, yuv += yuvStride, alpha += alphaStride) {
        if (premultiplied)
            convert<true>(src, yuv, alpha, pairs);
        else
            convert<false>(src, yuv, alpha, pairs);
    }
}

} // namespace OverlayConversion
