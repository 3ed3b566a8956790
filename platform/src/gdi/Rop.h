// Raster operations reduced to steps on raw pixel bits: destination = (destination & and) ^ xor.
#pragma once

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

    // Always inlined, so that each file built for its own instruction set keeps its own code.
    template <bool OnZero, bool OnOne, typename W>
    static inline __attribute__((always_inline)) W pick(W s) {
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
    static inline __attribute__((always_inline)) W apply(W d, W s) {
        return W((d & pick<a0, a1>(s)) ^ pick<x0, x1>(s));
    }
};

// Whether applying the operation twice gives what applying it once does (copy, AND, OR, NOT
// source...): then a row's last vector may overlap the ones before it.
template <unsigned T>
constexpr bool idempotent() {
    for (unsigned s = 0; s < 2; ++s)
        for (unsigned d = 0; d < 2; ++d) {
            const unsigned once = (T >> (2 * s + d)) & 1;
            if (((T >> (2 * s + once)) & 1) != once) return false;
        }
    return true;
}
static_assert(idempotent<0xC>() && idempotent<0x8>() && idempotent<0xE>() && idempotent<0x3>(),
              "copy, AND, OR and NOT source give the same result when applied again");
static_assert(!idempotent<0x6>() && !idempotent<0x5>(), "XOR and NOT destination do not");

// The operation in the third byte of a raster-operation code, or false when it needs a
// pattern (a brush), which this subset of GDI does not draw.
inline bool decodeRop(uint32_t code, Rop* rop) {
    const unsigned byte = (code >> 16) & 0xff;
    // The pattern is bit 2 of the truth-table index, so a pattern-free operation has the same
    // nibble for pattern 0 and pattern 1.
    if ((byte >> 4) != (byte & 0xf)) return false;
    rop->table = byte & 0xf;
    return true;
}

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
