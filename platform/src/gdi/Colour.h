// COLORREF values to and from the raw pixels of a bitmap.
#pragma once

#include <windows.h>

#include "Dib.h"

namespace gdi {

// The raw pixel a colour becomes in this format: the nearest table entry for 1 and 8 bits
// (a DIBINDEX(n) colour is entry n itself), the packed channels otherwise.
uint32_t colourToRaw(const Dib& dib, COLORREF colour);

// The colour a raw pixel shows, as GetPixel answers it.
COLORREF rawToColour(const Dib& dib, uint32_t raw);

}  // namespace gdi
