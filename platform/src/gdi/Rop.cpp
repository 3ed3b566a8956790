// Raster operations on single rows of bytes and of 1-bit pixels, one instance per operation.
#include "Rop.h"

#include <cstring>
#include <utility>

namespace gdi {

namespace {

// Sixteen bytes at a time where the compiler has vector registers (SSE2 here), then words,
// then bytes. Loads and stores go through memcpy: rows need not be aligned.
typedef uint32_t Vec __attribute__((vector_size(16)));

template <unsigned T>
inline void rowLoop(uint8_t* dst, const uint8_t* src, size_t count) {
    using S = RopSteps<T>;
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        Vec d, s;
        std::memcpy(&d, dst + i, 16);
        std::memcpy(&s, src + i, 16);
        d = S::apply(d, s);
        std::memcpy(dst + i, &d, 16);
    }
    for (; i + 4 <= count; i += 4) {
        uint32_t d, s;
        std::memcpy(&d, dst + i, 4);
        std::memcpy(&s, src + i, 4);
        d = S::apply(d, s);
        std::memcpy(dst + i, &d, 4);
    }
    for (; i < count; ++i) dst[i] = S::template apply<uint8_t>(dst[i], src[i]);
}

// Short rows are cheaper in the loop than in a library call.
constexpr size_t kShortRow = 256;

template <unsigned T>
void bitLoop(uint8_t* row, int x, int count, const uint8_t* src) {
    using S = RopSteps<T>;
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
    // Whole bytes at either end need no mask.
    int from = 0, to = bytes;
    if (head != 0xff) merge(from++, head);
    if (tail != 0xff) merge(--to, tail);
    if (to > from) rowLoop<T>(d + from, src + from, static_cast<size_t>(to - from));
}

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

void copyRow(uint8_t* dst, const uint8_t* src, size_t count) {
    if (count < kShortRow)
        rowLoop<0xC>(dst, src, count);
    else
        std::memcpy(dst, src, count);
}

}  // namespace

void ropBytes(Rop rop, uint8_t* dst, const uint8_t* src, size_t count) {
    switch (rop.table) {
        case 0xC: std::memmove(dst, src, count); return;
        case 0x0: std::memset(dst, 0x00, count); return;
        case 0xF: std::memset(dst, 0xff, count); return;
        case 0xA: return;
        default: kLoops.row[rop.table](dst, src, count);
    }
}

RowFn rowFunction(Rop rop) { return rop.isCopy() ? copyRow : kLoops.row[rop.table]; }

void ropBits(Rop rop, uint8_t* dstRow, int x, int count, const uint8_t* src) {
    if (count > 0) kLoops.bit[rop.table](dstRow, x, count, src);
}

}  // namespace gdi
