// The one description of a bitmap's pixels that every raster primitive works from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace gdi {

struct DibFuncs;

// A colour table as 0x00RRGGBB entries. Bitmaps with equal tables share one (see internTable),
// so that its lookup memo serves them all and equal tables compare by address.
struct ColourTable {
    uint32_t colours[256] = {};
    int count = 0;

    // Index of the entry nearest to a colour (squared distance; the first of equals wins): how
    // single colours (SetPixel, a context's text and background) find their index.
    int nearest(uint32_t colour) const;
    // The entry nearest to the centre of the colour's 5-5-5 cell: how the pixels of a picture
    // find theirs when it is converted by BitBlt, as the reference GDI does. Memoised per cell.
    uint8_t nearestInCell(uint32_t colour) const;
    uint32_t colour(uint32_t index) const {  // black past the end, as the system answers
        return index < static_cast<uint32_t>(count) ? colours[index] : 0;
    }

private:
    mutable std::unique_ptr<uint8_t[]> cells_;   // 32768 answers
    mutable std::unique_ptr<uint32_t[]> known_;  // one bit per answer already worked out
};

// The shared table with these entries, made if no bitmap has it yet.
std::shared_ptr<const ColourTable> internTable(const uint32_t* colours, int count);

// Black and white: the fixed colours of a monochrome device-dependent bitmap.
const ColourTable& monoTable();

// A bitmap's pixels as the primitives see them: rows always run from the top, whatever the
// orientation of the memory, so `stride` is negative for bottom-up DIBs.
struct Dib {
    int width = 0;
    int height = 0;
    int bpp = 0;
    uint8_t* topRow = nullptr;
    ptrdiff_t stride = 0;
    // For 1 and 8 bits. A monochrome device-dependent bitmap reads as black and white but has
    // no table of its own (`hasTable` false), which matters for conversions: there its 0 and 1
    // follow the device context's colours.
    const ColourTable* table = nullptr;
    bool hasTable = false;
    const DibFuncs* funcs = nullptr;

    uint8_t* row(int y) const { return topRow + y * stride; }
};

// 5-bit channels widen by repeating their top bits, so 31 becomes 255 and 16 becomes 132; they
// narrow by dropping the low three. Always inlined: the row loops of every instruction set use them.
inline __attribute__((always_inline)) uint32_t expand555(uint32_t v) {
    const uint32_t r = (v >> 10) & 0x1f, g = (v >> 5) & 0x1f, b = v & 0x1f;
    return (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
}
inline __attribute__((always_inline)) uint32_t reduce555(uint32_t c) {
    return ((c >> 9) & 0x7c00) | ((c >> 6) & 0x03e0) | ((c >> 3) & 0x001f);
}

// Pixel x of a 1-bit row, whose top bit comes first.
inline uint32_t bitAt(const uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// Per-format primitives, chosen once when the bitmap is described. None of them clips: the
// callers hand them spans that lie inside the bitmap.
struct DibFuncs {
    uint32_t (*getRaw)(const Dib& dib, int x, int y);
    void (*putRaw)(const Dib& dib, int x, int y, uint32_t value);
    // `count` pixels from x of row `y` as 0x00RRGGBB colours.
    void (*readColours)(const Dib& dib, int x, int y, int count, uint32_t* out);
    // A converted picture's colours as this format's raw pixels (8 bits: ColourTable's
    // nearestInCell; 1 bit: the exact nearest of the two entries). For 1 bit `out` takes bits
    // from bit `phase` (0..7, counted from the top bit) of out[0]; else whole pixels from out[0].
    void (*writeColours)(const Dib& dib, const uint32_t* colours, int count, uint8_t* out,
                         int phase);
    // Bits of a colour-to-monochrome conversion: 1 where the raw pixel equals `match`, laid out
    // like the 1-bit `out` of writeColours.
    void (*matchBits)(const Dib& dib, int x, int y, int count, uint32_t match, uint8_t* out,
                      int phase);
};

// The primitives of a depth (1, 8, 16, 24 or 32), or null for any other.
const DibFuncs* funcsForDepth(int bpp);

}  // namespace gdi
