#pragma once

#include <cstddef>
#include <cstdint>

// The pixel loop of the overlay export, apart from its class so that the
// benchmark can run it against other converters on the same pixels.
namespace OverlayConversion {

// Converts `pairs` pixel pairs on each of `rows` rows: src holds 2 x pairs
// 32-bit pixels a row (alpha in bits 24-31, then red, green, blue), yuv
// receives Y0, U, Y1, V per pair and alpha one byte per pixel; each row
// starts its stride (in pixels, bytes and bytes) after the one before. A
// premultiplied source is turned back into straight colour first, because Y,
// U and V are defined on straight colour. Integer only, no allocation, one
// pass over the pixels.
void convertRows(const uint32_t *src, ptrdiff_t srcStride, uint8_t *yuv, ptrdiff_t yuvStride, uint8_t *alpha,
    ptrdiff_t alphaStride, int pairs, int rows, bool premultiplied);

} // namespace OverlayConversion
