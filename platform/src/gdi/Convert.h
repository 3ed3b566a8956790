// Row loops that convert source pixels to the destination's format and combine them in one pass.
#pragma once

#include <cstdint>

#include "Rop.h"

namespace gdi {

// The destination's raw values for a monochrome source's 0 and 1, laid out for 16 pixels of
// the destination (up to 64 bytes) so that vector loops load them whole. Which colours they
// are is the monochrome rule's business (Blit.cpp); here they are only bits.
struct MonoPattern {
    alignas(16) uint8_t zero[68];
    alignas(16) uint8_t diff[68];  // zero ^ one
    uint32_t zeroRaw = 0, diffRaw = 0;
    int bytesPerPixel = 0;
};

// The pattern for two raw values. The last one made is kept (callers hold the GDI lock): a
// frame's masked draws all ask for the same black and white.
const MonoPattern& monoPattern(int bytesPerPixel, uint32_t zero, uint32_t one);

// The whole rectangle, converted and combined. For a monochrome source `rows.src` points at the
// byte that holds the first pixel's bit; `mono` is read by the monochrome loops only.
using ConvertFn = void (*)(const Rows& rows, const MonoPattern* mono);

// The loop for a monochrome source into a colour destination of 8, 16, 24 or 32 bits.
ConvertFn monoFunction(int dstBpp, Rop rop);

// The loop for a colour source into a colour destination of another depth, for the pairs that
// frames use (24 -> 32, 32 -> 24, 16 -> 32); null for the others, which go through colours.
ConvertFn colourFunction(int dstBpp, int srcBpp, Rop rop);

}  // namespace gdi
