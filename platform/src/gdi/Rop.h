// Raster operations reduced to steps on raw pixel bits: destination = (destination & and) ^ xor.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gdi {

// A raster operation that does not use the pattern: its truth table over source and
// destination, bit (2 * S + D) holding the result for source bit S and destination bit D.
struct Rop {
    unsigned table = 0;

    bool usesSource() const { return (table >> 2) != (table & 3); }
    bool isCopy() const { return table == 0xC; }
};

// The operation in the third byte of a raster-operation code, or false when it needs a
// pattern (a brush), which this subset of GDI does not draw.
bool decodeRop(uint32_t code, Rop* rop);

// `count` bytes of source bits combined into the destination. Byte-wise for every depth from
// 8 bits up: the operations act on raw bits, so pixel boundaries do not matter. `src` may
// equal `dst` (operations without a source), but must not overlap it otherwise.
void ropBytes(Rop rop, uint8_t* dst, const uint8_t* src, size_t count);

// The row loop of an operation, for rows that do not overlap; the copy picks between an inline
// loop (short rows) and memcpy.
using RowFn = void (*)(uint8_t* dst, const uint8_t* src, size_t count);
RowFn rowFunction(Rop rop);

// `count` bits from bit x of a 1-bit row; `src` holds the source bits already aligned to the
// destination: src[0] belongs to dstRow[x / 8].
void ropBits(Rop rop, uint8_t* dstRow, int x, int count, const uint8_t* src);

}  // namespace gdi
