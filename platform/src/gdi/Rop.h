// Raster operations reduced to steps on raw pixel bits: destination = (destination & and) ^ xor.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace gdi {

// A raster operation that does not use the pattern: its truth table over source and
// destination, bit (2 * S + D) holding the result for source bit S and destination bit D.
struct Rop {
    unsigned table = 0;

    bool usesSource() const { return (table >> 2) != (table & 3); }
    bool isCopy() const { return table == 0xC; }
};

// An operation of truth table T as two words chosen from 0, s, ~s and ~0: for each bit, xor is
// the result with the destination bit 0 and `and` tells whether the destination bit flips the
// result. Works on any word or vector type, so row loops can be written once for all of them.
template <unsigned T>
struct RopSteps {
    static constexpr bool x0 = T & 1, x1 = (T >> 2) & 1;
    static constexpr bool a0 = ((T >> 0) ^ (T >> 1)) & 1, a1 = ((T >> 2) ^ (T >> 3)) & 1;

    template <bool OnZero, bool OnOne, typename W>
    static W pick(W s) {
        if constexpr (OnZero && OnOne)
            return W(~W{});
        else if constexpr (OnOne)
            return s;
        else if constexpr (OnZero)
            return W(~s);
        else
            return W{};
    }
    template <typename W>
    static W apply(W d, W s) {
        return W((d & pick<a0, a1>(s)) ^ pick<x0, x1>(s));
    }
};

// One instance of a row loop per operation, indexed by truth table: `Loop<T>::run` for T in
// 0..15. How every row loop gets a constant table from which a blit picks once.
template <template <unsigned> class Loop, size_t... T>
constexpr auto ropTable(std::index_sequence<T...>) {
    return std::array<decltype(&Loop<0>::run), 16>{{&Loop<T>::run...}};
}
template <template <unsigned> class Loop>
constexpr auto ropTable() {
    return ropTable<Loop>(std::make_index_sequence<16>());
}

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

// A blit's rectangle as the loops below the clipper see it: the first pixel of each side and
// the signed distance between rows, all inside the bitmaps. The rectangles must not overlap,
// so the loops may run top down and keep their constants in registers for the whole blit.
struct Rows {
    uint8_t* dst = nullptr;
    ptrdiff_t dstStride = 0;
    const uint8_t* src = nullptr;
    ptrdiff_t srcStride = 0;
    int width = 0;  // pixels
    int height = 0;
    int srcBit = 0;  // a monochrome source: the first pixel's bit in src[0], from the top bit
};

// The operation over a rectangle of `rowBytes` bytes per row of two bitmaps of one format.
using RectFn = void (*)(const Rows& rows, size_t rowBytes);
RectFn rectFunction(Rop rop);

// `count` bits from bit x of a 1-bit row; `src` holds the source bits already aligned to the
// destination: src[0] belongs to dstRow[x / 8].
void ropBits(Rop rop, uint8_t* dstRow, int x, int count, const uint8_t* src);

}  // namespace gdi
