// COLORREF values to and from the raw pixels of a bitmap.
#include "Colour.h"

namespace gdi {

namespace {

// The twenty static colours of the system's default palette, which PALETTEINDEX(n) names in
// a context that has no palette of its own (past the end: entry 0).
const uint32_t kDefaultPalette[20] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
    0xc0c0c0, 0xc0dcc0, 0xa6caf0, 0xfffbf0, 0xa0a0a4, 0x808080, 0xff0000,
    0x00ff00, 0xffff00, 0x0000ff, 0xff00ff, 0x00ffff, 0xffffff,
};

bool isDibIndex(COLORREF c) { return (c >> 16) == 0x10ff; }

// 0x00RRGGBB from a COLORREF (0x00BBGGRR); the flag byte is dropped except for PALETTEINDEX.
uint32_t toRgb(COLORREF c) {
    if ((c >> 24) == 0x01) {
        const uint32_t index = c & 0xffff;
        return kDefaultPalette[index < 20 ? index : 0];
    }
    return ((c & 0xff) << 16) | (c & 0xff00) | ((c >> 16) & 0xff);
}

}  // namespace

uint32_t anyColourToRaw(const Dib& dib, COLORREF colour) {
    if (dib.bpp <= 8) {
        if (isDibIndex(colour)) {
            const uint32_t index = colour & 0xffff;
            return index < static_cast<uint32_t>(dib.table->count) ? index : 0;
        }
        return static_cast<uint32_t>(dib.table->nearest(toRgb(colour)));
    }
    // Without a table an index names nothing: it reads as black.
    if (isDibIndex(colour)) return 0;
    const uint32_t rgb = toRgb(colour);
    return dib.bpp == 16 ? reduce555(rgb) : rgb;  // else blue, green, red from the lowest byte
}

COLORREF packedToColour(const Dib& dib, uint32_t raw) {
    // Lay the raw value into a one-pixel row of this format and read its colour back.
    uint8_t pixel[4];
    Dib one = dib;
    one.topRow = pixel;
    one.width = 1;
    one.height = 1;
    dib.funcs->putRaw(one, 0, 0, raw);
    uint32_t rgb;
    dib.funcs->readColours(one, 0, 0, 1, &rgb);
    return toColourRef(rgb);
}

}  // namespace gdi
