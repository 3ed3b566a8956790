// Raster operations: decoding, and the row loops with one instance per operation.
#include "Rop.h"

#include <cstring>
#include <utility>

namespace gdi {

namespace {

// The operation as two words chosen from 0, s, ~s and ~0: for each bit, xor is the result with
// the destination bit 0 and `and` tells whether the destination bit flips the result.
template <unsigned T>
struct Steps {
    static constexpr bool x0 = T & 1, x1 = (T >> 2) & 1;
    static constexpr bool a0 = ((T >> 0) ^ (T >> 1)) & 1, a1 = ((T >> 2) ^ (T >> 3)) & 1;

    template <typename W>
    static W pick(bool onZero, bool onOne, W s) {
        return (onOne ? s : W(0)) | (onZero ? W(~s) : W(0));
    }
    template <typename W>
    static W apply(W d, W s) {
        return (d & pick(a0, a1, s)) ^ pick(x0, x1, s);
    }
};

template <unsigned T>
void rowLoop(uint8_t* dst, const uint8_t* src, size_t count) {
    using S = Steps<T>;
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        uint32_t d[4], s[4];
        std::memcpy(d, dst + i, 16);
        std::memcpy(s, src + i, 16);
        for (int k = 0; k < 4; ++k) d[k] = S::apply(d[k], s[k]);
        std::memcpy(dst + i, d, 16);
    }
    for (; i < count; ++i) dst[i] = S::template apply<uint8_t>(dst[i], src[i]);
}

template <unsigned T>
void bitLoop(uint8_t* row, int x, int count, const uint8_t* src) {
    using S = Steps<T>;
    uint8_t* d = row + (x >> 3);
    const int last = (x & 7) + count - 1;  // bit index of the last pixel, counted from d[0]
    const int bytes = (last >> 3) + 1;
    const uint8_t head = static_cast<uint8_t>(0xff >> (x & 7));
    const uint8_t tail = static_cast<uint8_t>(0xff << (7 - (last & 7)));
    auto merge = [&](int i, uint8_t mask) {
        const uint8_t r = S::template apply<uint8_t>(d[i], src[i]);
        d[i] = static_cast<uint8_t>((d[i] & ~mask) | (r & mask));
    };
    if (bytes == 1) {
        merge(0, head & tail);
        return;
    }
    merge(0, head);
    if (bytes > 2) rowLoop<T>(d + 1, src + 1, static_cast<size_t>(bytes - 2));
    merge(bytes - 1, tail);
}

using RowFn = void (*)(uint8_t*, const uint8_t*, size_t);
using BitFn = void (*)(uint8_t*, int, int, const uint8_t*);

template <size_t... I>
constexpr auto makeRowTable(std::index_sequence<I...>) {
    struct Table {
        RowFn row[16];
        BitFn bit[16];
    };
    return Table{{&rowLoop<I>...}, {&bitLoop<I>...}};
}

constexpr auto kLoops = makeRowTable(std::make_index_sequence<16>());

}  // namespace

bool decodeRop(uint32_t code, Rop* rop) {
    const unsigned byte = (code >> 16) & 0xff;
    // The pattern is bit 2 of the truth-table index, so a pattern-free operation has the same
    // nibble for pattern 0 and pattern 1.
    if ((byte >> 4) != (byte & 0xf)) return false;
    rop->table = byte & 0xf;
    return true;
}

void ropBytes(Rop rop, uint8_t* dst, const uint8_t* src, size_t count) {
    switch (rop.table) {
        case 0xC: std::memmove(dst, src, count); return;
        case 0x0: std::memset(dst, 0x00, count); return;
        case 0xF: std::memset(dst, 0xff, count); return;
        case 0xA: return;
        default: kLoops.row[rop.table](dst, src, count);
    }
}

void ropBits(Rop rop, uint8_t* dstRow, int x, int count, const uint8_t* src) {
    if (count > 0) kLoops.bit[rop.table](dstRow, x, count, src);
}

}  // namespace gdi
