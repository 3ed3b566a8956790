// Pixel primitives of each format, one small function per task, ending in one table per format.
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>  // colour-to-monochrome comparisons, four pixels at a time
#endif

#include "Dib.h"

namespace gdi {

namespace {

// Copying through memcpy lets a byte pointer at any address be read as a wider integer without
// breaking the alignment or aliasing rules; the bytes are taken in the processor's own order.
inline uint16_t load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Packs `count` bits, bitAt(0) first, into out[] starting at bit `phase` (0..7, counted from
// the top bit) of out[0]; the bits in front of `phase` are zero and callers mask them away.
// Whole bytes come from byteAt(i), the eight bits from bitAt(i) on with the first on top, so
// that a format can build them without branches (colour-to-monochrome copies run through here).
template <typename BitAt, typename ByteAt>
inline void packBits(int count, int phase, uint8_t* out, BitAt bitAt, ByteAt byteAt) {
    // With phase 6 and 12 bits, the first byte takes bits 0 and 1, one whole byte takes 2 to 9,
    // and the last takes 10 and 11 in its top two places. Phase 0 skips straight to the whole
    // bytes.
    int i = 0;
    unsigned acc = 0;
    if (phase) {
        int used = phase;
        while (used < 8 && i < count) {
            acc = (acc << 1) | bitAt(i++);
            ++used;
        }
        // The run ends inside its first byte, so it is moved up to its place: phase 3 and two bits
        // give used = 5 and a shift of 3, leaving them fourth and fifth from the top. A count of 0
        // with a non-zero phase still writes one zero byte.
        if (used < 8) {
            *out = static_cast<uint8_t>(acc << (8 - used));
            return;
        }
        *out++ = static_cast<uint8_t>(acc);
    }
    // byteAt(i) is called only while eight bits remain, so it may read all eight pixels at once
    // without passing the end of the run.
    for (; i + 8 <= count; i += 8) *out++ = static_cast<uint8_t>(byteAt(i));
    // The leftover bits go to the top of a final byte with zeros below them; when nothing is left,
    // no further byte is touched.
    if (i < count) {
        const int rest = count - i;
        acc = 0;
        for (; i < count; ++i) acc = (acc << 1) | bitAt(i);
        *out = static_cast<uint8_t>(acc << (8 - rest));
    }
}

// For formats with no faster way to build a byte: each whole byte is put together from eight bitAt
// calls, which must therefore return 0 or 1.
template <typename BitAt>
inline void packBits(int count, int phase, uint8_t* out, BitAt bitAt) {
    packBits(count, phase, out, bitAt, [&](int i) {
        return (bitAt(i) << 7) | (bitAt(i + 1) << 6) | (bitAt(i + 2) << 5) | (bitAt(i + 3) << 4) |
               (bitAt(i + 4) << 3) | (bitAt(i + 5) << 2) | (bitAt(i + 6) << 1) | bitAt(i + 7);
    });
}

// ---- 1 bit per pixel, top bit first ----

uint32_t getRaw1(const Dib& d, int x, int y) { return bitAt(d.row(y), x); }
// The other seven pixels share the byte, so it is read, changed in one bit and written back. For x
// = 10 that is byte 1, mask 0x20; bits of v above the lowest are ignored.
void putRaw1(const Dib& d, int x, int y, uint32_t v) {
    uint8_t& byte = d.row(y)[x >> 3];
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
    byte = static_cast<uint8_t>((v & 1) ? (byte | bit) : (byte & ~bit));
}
void readColours1(const Dib& d, int x, int y, int count, uint32_t* out) {
    const uint8_t* row = d.row(y);
    const uint32_t c0 = d.table->colour(0), c1 = d.table->colour(1);
    for (int i = 0; i < count; ++i, ++x) out[i] = bitAt(row, x) ? c1 : c0;
}
// The one writer that uses `phase`, since its pixels can start inside a byte; the wider formats
// start on whole bytes and ignore it.
void writeColours1(const Dib& d, const uint32_t* colours, int count, uint8_t* out, int phase) {
    packBits(count, phase, out,
             [&](int i) { return static_cast<unsigned>(d.table->nearest(colours[i])) & 1; });
}
// `match` is a raw value, not a colour: 0 or 1 selects pixels, and anything else gives all zero
// bits.
void matchBits1(const Dib& d, int x, int y, int count, uint32_t match, uint8_t* out, int phase) {
    const uint8_t* row = d.row(y);
    packBits(count, phase, out, [&](int i) {
        return unsigned(bitAt(row, x + i) == match);
    });
}

// ---- 8 bits: an index into the colour table ----

uint32_t getRaw8(const Dib& d, int x, int y) { return d.row(y)[x]; }
void putRaw8(const Dib& d, int x, int y, uint32_t v) { d.row(y)[x] = static_cast<uint8_t>(v); }
void readColours8(const Dib& d, int x, int y, int count, uint32_t* out) {
    const uint8_t* p = d.row(y) + x;
    for (int i = 0; i < count; ++i) out[i] = d.table->colour(p[i]);
}
// Goes through the table's cell cache, so a long row costs a full search only for cells not met
// before.
void writeColours8(const Dib& d, const uint32_t* colours, int count, uint8_t* out, int) {
    for (int i = 0; i < count; ++i) out[i] = d.table->nearestInCell(colours[i]);
}
// Indices are compared, not colours: two entries holding the same colour do not match each other.
void matchBits8(const Dib& d, int x, int y, int count, uint32_t match, uint8_t* out, int phase) {
    const uint8_t* p = d.row(y) + x;
    packBits(count, phase, out, [&](int i) { return unsigned(p[i] == match); });
}

// ---- 16 bits: x-r5-g5-b5; the top bit is kept as stored but carries no colour ----

uint32_t getRaw16(const Dib& d, int x, int y) { return load16(d.row(y) + 2 * x); }
void putRaw16(const Dib& d, int x, int y, uint32_t v) {
    store16(d.row(y) + 2 * x, static_cast<uint16_t>(v));
}
void readColours16(const Dib& d, int x, int y, int count, uint32_t* out) {
    const uint8_t* p = d.row(y) + 2 * x;
    for (int i = 0; i < count; ++i) out[i] = expand555(load16(p + 2 * i));
}
void writeColours16(const Dib&, const uint32_t* colours, int count, uint8_t* out, int) {
    for (int i = 0; i < count; ++i)
        store16(out + 2 * i, static_cast<uint16_t>(reduce555(colours[i])));
}
// The whole stored word is compared, including the top bit that carries no colour.
void matchBits16(const Dib& d, int x, int y, int count, uint32_t match, uint8_t* out, int phase) {
    const uint8_t* p = d.row(y) + 2 * x;
    packBits(count, phase, out, [&](int i) { return unsigned(load16(p + 2 * i) == match); });
}

// ---- 24 bits: blue, green, red bytes ----

inline uint32_t load24(const uint8_t* p) {
    // Three single-byte reads, because a 4-byte load would run past the last pixel of a row.
    return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
}
uint32_t getRaw24(const Dib& d, int x, int y) { return load24(d.row(y) + 3 * x); }
void putRaw24(const Dib& d, int x, int y, uint32_t v) {
    uint8_t* p = d.row(y) + 3 * x;
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
}
void readColours24(const Dib& d, int x, int y, int count, uint32_t* out) {
    const uint8_t* p = d.row(y) + 3 * x;
    for (int i = 0; i < count; ++i, p += 3) out[i] = load24(p);
}
void writeColours24(const Dib&, const uint32_t* colours, int count, uint8_t* out, int) {
    for (int i = 0; i < count; ++i, out += 3) {
        const uint32_t c = colours[i];
        out[0] = static_cast<uint8_t>(c);
        out[1] = static_cast<uint8_t>(c >> 8);
        out[2] = static_cast<uint8_t>(c >> 16);
    }
}
void matchBits24(const Dib& d, int x, int y, int count, uint32_t match, uint8_t* out, int phase) {
    const uint8_t* p = d.row(y) + 3 * x;
    packBits(count, phase, out, [&](int i) { return unsigned(load24(p + 3 * i) == match); });
}

// ---- 32 bits: blue, green, red and a byte that carries no colour but is kept as stored ----

uint32_t getRaw32(const Dib& d, int x, int y) { return load32(d.row(y) + 4 * x); }
void putRaw32(const Dib& d, int x, int y, uint32_t v) { store32(d.row(y) + 4 * x, v); }
void readColours32(const Dib& d, int x, int y, int count, uint32_t* out) {
    const uint8_t* p = d.row(y) + 4 * x;
    // The fourth byte is masked off so that colours leave here as 0x00RRGGBB, as from the other
    // formats.
    for (int i = 0; i < count; ++i) out[i] = load32(p + 4 * i) & 0x00ffffff;
}
void writeColours32(const Dib&, const uint32_t* colours, int count, uint8_t* out, int) {
    std::memcpy(out, colours, 4 * static_cast<size_t>(count));
}
void matchBits32(const Dib& d, int x, int y, int count, uint32_t match, uint8_t* out, int phase) {
    const uint8_t* p = d.row(y) + 4 * x;
    auto bitAt = [&](int i) { return unsigned(load32(p + 4 * i) == match); };
#ifdef __SSE2__
    // Four comparisons at once; the mask has pixel 0 in its low bit, the row wants it on top.
    static const uint8_t kReverse4[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    const __m128i m = _mm_set1_epi32(static_cast<int>(match));
    // Each call loads 32 bytes, exactly the eight pixels packBits guarantees. The loads are
    // unaligned because p can start at any pixel.
    packBits(count, phase, out, bitAt, [&](int i) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * i + 16));
        // An equal lane becomes all ones and movemask collects the four sign bits. If just pixels
        // 0 and 1 of the eight match, lo is 3, kReverse4[3] is 12, and the byte is 0xC0.
        const int lo = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, m)));
        const int hi = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(b, m)));
        return unsigned(kReverse4[lo] << 4) | kReverse4[hi];
    });
#else
    packBits(count, phase, out, bitAt);
#endif
}

// The initialisers are positional, so each row must keep the member order of DibFuncs.
const DibFuncs kFuncs1 = {getRaw1, putRaw1, readColours1, writeColours1, matchBits1};
const DibFuncs kFuncs8 = {getRaw8, putRaw8, readColours8, writeColours8, matchBits8};
const DibFuncs kFuncs16 = {getRaw16, putRaw16, readColours16, writeColours16, matchBits16};
const DibFuncs kFuncs24 = {getRaw24, putRaw24, readColours24, writeColours24, matchBits24};
const DibFuncs kFuncs32 = {getRaw32, putRaw32, readColours32, writeColours32, matchBits32};

}  // namespace

// Null for any other depth, which CreateDIBSection relies on to refuse the bitmap.
const DibFuncs* funcsForDepth(int bpp) {
    switch (bpp) {
        case 1: return &kFuncs1;
        case 8: return &kFuncs8;
        case 16: return &kFuncs16;
        case 24: return &kFuncs24;
        case 32: return &kFuncs32;
        default: return nullptr;
    }
}

// Smallest sum of squared channel differences, at most 3 * 255 * 255 = 195075, so an int holds it.
// The strict comparison gives ties to the lowest index. Between black and white, 0x7f7f7f scores
// 48387 against 49152 and goes to black. An empty table answers 0.
int ColourTable::nearest(uint32_t colour) const {
    const int r = (colour >> 16) & 0xff, g = (colour >> 8) & 0xff, b = colour & 0xff;
    int best = 0;
    int bestDistance = 0x7fffffff;
    for (int i = 0; i < count; ++i) {
        const uint32_t e = colours[i];
        const int dr = r - static_cast<int>((e >> 16) & 0xff);
        const int dg = g - static_cast<int>((e >> 8) & 0xff);
        const int db = b - static_cast<int>(e & 0xff);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// Remembers one answer per reduce555 value, so colours sharing a cell always get the same index.
// It fills the cache although const, so calls on one table must not run at the same time.
uint8_t ColourTable::nearestInCell(uint32_t colour) const {
    const uint32_t cell = reduce555(colour);
    if (!cells_) {
        // The 32768 cells stay uninitialised, since every byte value is a possible index and none
        // could mean "not yet known". The zeroed bitmap, 1024 words of 32 bits, records which
        // cells are filled.
        cells_.reset(new uint8_t[32768]);
        known_.reset(new uint32_t[1024]());
    }
    uint32_t& word = known_[cell >> 5];
    const uint32_t bit = 1u << (cell & 31);
    if (!(word & bit)) {
        // The search uses the middle of the cell, not the colour asked for, so the answer does not
        // depend on which colour came first: 0x123456 is looked up as 0x143454.
        cells_[cell] = static_cast<uint8_t>(nearest(((colour & 0xf8f8f8) | 0x040404)));
        word |= bit;
    }
    return cells_[cell];
}

// Bitmaps with identical colours share one table and so also its cell cache. The list is a plain
// static without a lock of its own; CreateDIBSection calls this while holding the GDI lock.
std::shared_ptr<const ColourTable> internTable(const uint32_t* colours, int count) {
    static std::vector<std::weak_ptr<const ColourTable>> tables;
    std::shared_ptr<const ColourTable> found;
    for (size_t i = 0; i < tables.size();) {
        std::shared_ptr<const ColourTable> t = tables[i].lock();
        if (!t) {  // its last bitmap is gone
            // The last entry fills the gap and i stays put, so the moved entry is examined too.
            tables[i] = tables.back();
            tables.pop_back();
            continue;
        }
        // A match does not end the loop, so every call clears out all the expired entries.
        if (!found && t->count == count &&
            std::memcmp(t->colours, colours, 4 * static_cast<size_t>(count)) == 0)
            found = t;
        ++i;
    }
    if (found) return found;
    auto made = std::make_shared<ColourTable>();
    std::memcpy(made->colours, colours, 4 * static_cast<size_t>(count));
    made->count = count;
    // The list keeps a weak pointer, so a table's lifetime is decided by the bitmaps holding it.
    tables.push_back(made);
    return made;
}

// Built on first use and then shared: makeDdb stores its address in every monochrome device bitmap
// without owning it, so it must stay at one place. Raw 0 is black and raw 1 white.
const ColourTable& monoTable() {
    static const ColourTable table = [] {
        ColourTable t;
        t.colours[0] = 0x000000;
        t.colours[1] = 0xffffff;
        t.count = 2;
        return t;
    }();
    return table;
}

}  // namespace gdi
