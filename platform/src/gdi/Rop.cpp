// Raster operations: decoding, and the row loops with one instance per operation.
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

// Short rows (a sprite's) are cheaper in the loop than in a library call.
constexpr size_t kShortRow = 256;

// Whether applying the operation twice gives what applying it once does (copy, AND, OR, NOT
// source...): then a row's last 16 bytes may overlap the ones before them.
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

// A row of at least 16 bytes of such an operation: whole vectors, two at a time, and the last
// one ending where the row ends, so there is no loop over the remaining words and bytes.
template <unsigned T>
inline void overlappingRowLoop(uint8_t* dst, const uint8_t* src, size_t count) {
    using S = RopSteps<T>;
    auto vector = [&](size_t at) {
        Vec d, s;
        std::memcpy(&d, dst + at, 16);
        std::memcpy(&s, src + at, 16);
        d = S::apply(d, s);
        std::memcpy(dst + at, &d, 16);
    };
    size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        vector(i);
        vector(i + 16);
    }
    if (i + 16 <= count) {
        vector(i);
        i += 16;
    }
    if (i < count) vector(count - 16);
}

template <unsigned T>
struct RectLoop {
    static void run(const Rows& r, size_t rowBytes) {
        const int height = r.height;
        const ptrdiff_t dstStride = r.dstStride, srcStride = r.srcStride;
        uint8_t* d = r.dst;
        const uint8_t* s = r.src;
        if constexpr (T == 0xC) {
            if (rowBytes >= kShortRow) {
                for (int y = 0; y < height; ++y, d += dstStride, s += srcStride)
                    std::memcpy(d, s, rowBytes);
                return;
            }
        }
        if constexpr (idempotent<T>()) {
            if (rowBytes >= 16) {
                for (int y = 0; y < height; ++y, d += dstStride, s += srcStride)
                    overlappingRowLoop<T>(d, s, rowBytes);
                return;
            }
        }
        for (int y = 0; y < height; ++y, d += dstStride, s += srcStride) rowLoop<T>(d, s, rowBytes);
    }
};

constexpr auto kRects = ropTable<RectLoop>();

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

RowFn rowFunction(Rop rop) { return rop.isCopy() ? copyRow : kLoops.row[rop.table]; }

RectFn rectFunction(Rop rop) { return kRects[rop.table]; }

void ropBits(Rop rop, uint8_t* dstRow, int x, int count, const uint8_t* src) {
    if (count > 0) kLoops.bit[rop.table](dstRow, x, count, src);
}

}  // namespace gdi
