// COLORREF values to and from the raw pixels of a bitmap.
#pragma once

#include <windows.h>

#include "Dib.h"

namespace gdi {

// The raw pixel a colour becomes in this format: the nearest table entry for 1 and 8 bits
// (a DIBINDEX(n) colour is entry n itself), the packed channels otherwise.
uint32_t anyColourToRaw(const Dib& dib, COLORREF colour);
// Inline for a plain colour at 24 and 32 bits, as every blit of a frame's masks asks.
inline uint32_t colourToRaw(const Dib& dib, COLORREF colour) {
    if (dib.bpp >= 24 && (colour >> 24) == 0) return __builtin_bswap32(colour) >> 8;  // 0x00BBGGRR to 0x00RRGGBB
    return anyColourToRaw(dib, colour);
}

// A COLORREF (0x00BBGGRR) from 0x00RRGGBB.
inline COLORREF toColourRef(uint32_t rgb) {
    return ((rgb & 0xff) << 16) | (rgb & 0xff00) | ((rgb >> 16) & 0xff);
}

// The colour of a raw pixel of 16, 24 or 32 bits.
COLORREF packedToColour(const Dib& dib, uint32_t raw);

// The colour a raw pixel shows, as GetPixel answers it. Inline for the table formats, since
// masks are read one pixel at a time.
inline COLORREF rawToColour(const Dib& dib, uint32_t raw) {
    return dib.bpp <= 8 ? toColourRef(dib.table->colour(raw)) : packedToColour(dib, raw);
}

}  // namespace gdi
