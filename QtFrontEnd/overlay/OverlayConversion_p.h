#pragma once

#include <cstdint>

// The pixel loop of the overlay export, apart from its class so that the
// benchmark can run it against other converters on the same pixels.
namespace OverlayConversion {

// Converts `pairs` pixel pairs of one row: src holds 2 x pairs 32-bit pixels
// (alpha in bits 24-31, then red, green, blue), yuv receives Y0, U, Y1, V per
// pair and alpha one byte per pixel. A premultiplied source is turned back
// into straight colour first, because Y, U and V are defined on straight
// colour. Integer only, no allocation, one pass over the pixels.
void convertRow(const uint32_t *src, uint8_t *yuv, uint8_t *alpha, int pairs, bool premultiplied);

} // namespace OverlayConversion
