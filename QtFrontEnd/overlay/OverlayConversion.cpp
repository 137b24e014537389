#include "OverlayConversion_p.h"

#include <QtGui/qrgb.h>

#include <cstring>

// The vector code below reads a pixel's bytes as 16-bit lanes (B | G << 8,
// R | A << 8), which holds on the little-endian devices this runs on.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the overlay conversion assumes little-endian pixels");

namespace OverlayConversion {
namespace {

// One pair with the formula spelled out: ITU-R BT.601 in 8-bit integer form,
// signed arithmetic, arithmetic shift, no rounding constant. Every result lies
// within 16 to 239, so nothing is clamped. The vector path computes the same.
inline void convertPair(uint32_t p0, uint32_t p1, uint8_t *yuv, uint8_t *alpha)
{
    const int r0 = int(p0 >> 16 & 0xff), g0 = int(p0 >> 8 & 0xff), b0 = int(p0 & 0xff);
    const int r1 = int(p1 >> 16 & 0xff), g1 = int(p1 >> 8 & 0xff), b1 = int(p1 & 0xff);
    const int r = (r0 + r1) >> 1, g = (g0 + g1) >> 1, b = (b0 + b1) >> 1;
    yuv[0] = uint8_t(((66 * r0 + 129 * g0 + 25 * b0) >> 8) + 16);
    yuv[1] = uint8_t(((112 * b - 74 * g - 38 * r) >> 8) + 128);
    yuv[2] = uint8_t(((66 * r1 + 129 * g1 + 25 * b1) >> 8) + 16);
    yuv[3] = uint8_t(((112 * r - 94 * g - 18 * b) >> 8) + 128);
    alpha[0] = uint8_t(p0 >> 24);
    alpha[1] = uint8_t(p1 >> 24);
}

// Eight pixels (four pairs) at a time in the compiler's portable vectors: SSE
// on a development machine, NEON on the device. The pixels are first split
// into one 16-bit lane per pixel and colour, so that the results come out in
// pixel order and the buffers take them as they are.
using u32x4 = uint32_t __attribute__((vector_size(16)));
using i32x4 = int32_t __attribute__((vector_size(16)));
using u16x8 = uint16_t __attribute__((vector_size(16)));
using i16x8 = int16_t __attribute__((vector_size(16)));
using u8x16 = uint8_t __attribute__((vector_size(16)));
using u8x8 = uint8_t __attribute__((vector_size(8)));

// Even lanes belong to the even pixel of a pair, which carries U; odd lanes
// carry V. Negative factors wrap in 16 bits; the sums fit a signed 16-bit
// lane, so they come out exact.
#define VELTRIN_EVEN_ODD(even, odd) {uint16_t(even), uint16_t(odd), uint16_t(even), uint16_t(odd), \
                                     uint16_t(even), uint16_t(odd), uint16_t(even), uint16_t(odd)}
constexpr u16x8 kBlueChroma = VELTRIN_EVEN_ODD(112, -18);
constexpr u16x8 kGreenChroma = VELTRIN_EVEN_ODD(-74, -94);
constexpr u16x8 kRedChroma = VELTRIN_EVEN_ODD(-38, 112);
#undef VELTRIN_EVEN_ODD

inline u16x8 pairMean(u16x8 v)
{
    return (v + __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6)) >> 1;
}

// p0 and p1 hold pixels 0-3 and 4-7. Gives Y | U << 8 or Y | V << 8 per
// pixel, which is the byte order of the YUV buffer, and the alpha bytes.
inline u16x8 yuvOf(u32x4 p0, u32x4 p1, u16x8 &alpha)
{
    const u16x8 v0 = reinterpret_cast<u16x8>(p0);
    const u16x8 v1 = reinterpret_cast<u16x8>(p1);
    const u16x8 blueGreen = __builtin_shufflevector(v0, v1, 0, 2, 4, 6, 8, 10, 12, 14);
    const u16x8 redAlpha = __builtin_shufflevector(v0, v1, 1, 3, 5, 7, 9, 11, 13, 15);
    const u16x8 b = blueGreen & 0xff, g = blueGreen >> 8, r = redAlpha & 0xff;
    alpha = redAlpha >> 8;

    // 66 R + 129 G + 25 B is at most 56100: it fits an unsigned 16-bit lane.
    const u16x8 y = ((66 * r + 129 * g + 25 * b) >> 8) + 16;
    const u16x8 chroma = kBlueChroma * pairMean(b) + kGreenChroma * pairMean(g) + kRedChroma * pairMean(r);
    const u16x8 c = reinterpret_cast<u16x8>((reinterpret_cast<i16x8>(chroma) >> 8) + 128);
    return y | c << 8;
}

// Opaque and fully transparent pixels, most of a screen, need no undoing.
inline bool straightAlready(u32x4 p)
{
    const i32x4 keep = ((p >> 24) == 255) | (p == 0);
    uint64_t words[2];
    std::memcpy(words, &keep, sizeof words);
    return (words[0] & words[1]) == ~uint64_t(0);
}

inline u32x4 unpremultiplied(u32x4 p)
{
    if (straightAlready(p))
        return p;
    uint32_t px[4];
    std::memcpy(px, &p, sizeof px);
    for (uint32_t &x : px)
        x = qUnpremultiply(x);
    std::memcpy(&p, px, sizeof p);
    return p;
}

} // namespace

namespace {
inline u32x4 load(const uint32_t *src, bool premultiplied)
{
    u32x4 p;
    std::memcpy(&p, src, sizeof p);
    return premultiplied ? unpremultiplied(p) : p;
}

template<bool Premultiplied>
inline int convertBlocks(const uint32_t *src, uint8_t *yuv, uint8_t *alpha, int pairs)
{
    int i = 0;
    // Sixteen pixels a step, so that the alpha bytes fill a vector.
    for (; i + 8 <= pairs; i += 8, src += 16, yuv += 32, alpha += 16) {
        u16x8 a0, a1;
        const u16x8 out0 = yuvOf(load(src, Premultiplied), load(src + 4, Premultiplied), a0);
        const u16x8 out1 = yuvOf(load(src + 8, Premultiplied), load(src + 12, Premultiplied), a1);
        std::memcpy(yuv, &out0, sizeof out0);
        std::memcpy(yuv + 16, &out1, sizeof out1);
        const u8x16 a = __builtin_shufflevector(reinterpret_cast<u8x16>(a0), reinterpret_cast<u8x16>(a1), 0, 2, 4,
                                                6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
        std::memcpy(alpha, &a, sizeof a);
    }
    if (i + 4 <= pairs) {
        u16x8 a0;
        const u16x8 out0 = yuvOf(load(src, Premultiplied), load(src + 4, Premultiplied), a0);
        std::memcpy(yuv, &out0, sizeof out0);
        const u8x8 a = __builtin_convertvector(a0, u8x8);
        std::memcpy(alpha, &a, sizeof a);
        i += 4;
    }
    return i;
}
} // namespace

void convertRow(const uint32_t *src, uint8_t *yuv, uint8_t *alpha, int pairs, bool premultiplied)
{
    const int done = premultiplied ? convertBlocks<true>(src, yuv, alpha, pairs)
                                   : convertBlocks<false>(src, yuv, alpha, pairs);
    src += 2 * done;
    yuv += 4 * done;
    alpha += 2 * done;
    for (int i = done; i < pairs; ++i, src += 2, yuv += 4, alpha += 2) {
        uint32_t p0 = src[0], p1 = src[1];
        if (premultiplied) {
            p0 = qUnpremultiply(p0);
            p1 = qUnpremultiply(p1);
        }
        convertPair(p0, p1, yuv, alpha);
    }
}

} // namespace OverlayConversion
