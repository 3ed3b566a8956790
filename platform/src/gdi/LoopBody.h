// The rectangle loops of every pair of formats, written once over the kits of Kits.h. Each level's
// file, built for its instruction set, includes this and makes its LoopSet from its kits.
#pragma once

#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

#include "Dib.h"
#include "Kits.h"
#include "Loops.h"

namespace gdi {
namespace {

// ---- helpers ----

template <class F, size_t... I>
GDI_INLINE void forEachIndex(F&& f, std::index_sequence<I...>) {
    (f(std::integral_constant<int, static_cast<int>(I)>()), ...);
}
// f(0), f(1), ... f(N - 1), each index a constant.
template <int N, class F>
GDI_INLINE void forEach(F&& f) {
    forEachIndex(f, std::make_index_sequence<N>());
}

template <int B>
GDI_INLINE uint32_t loadRaw(const uint8_t* p) {
    if constexpr (B == 1) {
        return p[0];
    } else if constexpr (B == 3) {
        return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    } else {
        std::conditional_t<B == 2, uint16_t, uint32_t> v;
        std::memcpy(&v, p, B);
        return v;
    }
}

template <int B>
GDI_INLINE void storeRaw(uint8_t* p, uint32_t v) {
    if constexpr (B == 3) {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
    } else {
        std::memcpy(p, &v, B);  // little-endian: the low bytes are the pixel
    }
}

// The operation acts on raw bits, so bits above the pixel's width are simply not stored.
template <int B, unsigned T>
GDI_INLINE void combinePixel(uint8_t* dst, uint32_t s) {
    storeRaw<B>(dst, RopSteps<T>::apply(loadRaw<B>(dst), s));
}

template <class K, unsigned T>
GDI_INLINE void combine(uint8_t* dst, typename K::V s) {
    if constexpr (T == 0xC)
        K::store(dst, s);  // a copy need not read what it overwrites
    else
        K::store(dst, RopSteps<T>::apply(K::load(dst), s));
}

// Lane k of the vector from `p + Offsets::at(first + k)`.
template <class K, class Offsets, int First, size_t... L>
GDI_INLINE typename K::V lanesAt(const uint8_t* p, std::index_sequence<L...>) {
    return K::template lanes<Offsets::at(First + static_cast<int>(L))...>(p);
}
template <class K, class Offsets, int First>
GDI_INLINE typename K::V lanesAt(const uint8_t* p) {
    return lanesAt<K, Offsets, First>(p, std::make_index_sequence<K::kBytes / 16>());
}

// Shuffle indices for vectors of W bytes: N vectors, each two tables (for a first and a second
// source vector).
template <int W, int N>
struct ShuffleTables {
    alignas(64) uint8_t first[N][W];
    alignas(64) uint8_t second[N][W];
};

constexpr uint8_t kZero = 0x80;  // a shuffle index that makes the byte 0

// ---- monochrome into B bytes a pixel ----

// The bit of pixel `at` of a monochrome row, counted from the top bit of row[0].
GDI_INLINE uint32_t monoBit(const uint8_t* row, int at) { return (row[at >> 3] >> (7 - (at & 7))) & 1; }

// The kit's kBytes bits from the kBytes / 8 bytes at p, spread into every lane.
template <class K>
GDI_INLINE typename K::V spreadBitsAt(const uint8_t* p) {
    typename K::Bits bits = 0;
    std::memcpy(&bits, p, K::kBytes / 8);
    return K::spreadBits(bits);
}

// The kit's kBytes bits of a monochrome row from bit `at` on, laid out as the row lays them out
// (the first in the top bit of the lowest byte), spread into every lane. The byte after them is
// read only when `at` starts inside a byte, and then it holds some of them. OnByte: `at` is known
// to start a byte, so the bits are taken whole.
template <class K, bool OnByte>
GDI_INLINE typename K::V spreadRowBits(const uint8_t* row, int at) {
    using Bits = typename K::Bits;
    constexpr int N = K::kBytes;
    const uint8_t* p = row + (at >> 3);
    if constexpr (OnByte) return spreadBitsAt<K>(p);
    const int shift = at & 7;
    if (!shift) return spreadBitsAt<K>(p);
    if constexpr (N == 16) {
        const uint32_t v = ((((uint32_t(p[0]) << 8) | p[1]) << 8 | p[2]) >> (8 - shift)) & 0xffff;
        return K::spreadBits(static_cast<Bits>((v >> 8) | ((v & 0xff) << 8)));
    } else {
        static_assert(sizeof(Bits) * 8 == N, "the bits fill the word");
        auto swap = [](Bits w) {
            if constexpr (N == 32) return __builtin_bswap32(w);
            else return __builtin_bswap64(w);
        };
        Bits v;
        std::memcpy(&v, p, sizeof v);
        return K::spreadBits(swap(static_cast<Bits>((swap(v) << shift) | (p[N / 8] >> (8 - shift)))));
    }
}

// For vector k of W bytes, byte j: which byte of the spread bits holds its pixel, and that pixel's
// bit there.
template <int W, int B>
constexpr ShuffleTables<W, B> monoLanes() {
    ShuffleTables<W, B> t{};
    for (int k = 0; k < B; ++k)
        for (int j = 0; j < W; ++j) {
            const int pixel = (W * k + j) / B;
            t.first[k][j] = static_cast<uint8_t>(pixel / 8);
            t.second[k][j] = static_cast<uint8_t>(0x80 >> (pixel % 8));
        }
    return t;
}
template <int W, int B>
constexpr ShuffleTables<W, B> kMonoLanes = monoLanes<W, B>();

// What a monochrome source's 0 and 1 become: any two values; 0 black and 1 anything; 0 black and
// 1 every bit of the pixel (white at 24 bits, DIBINDEX (255) at 8), where the bits are the mask.
enum class MonoColours { Any, OnBlack, Mask };

// W pixels a block, B vectors. Each byte takes its pixel's source byte, keeps its pixel's bit and
// widens it to a mask, which picks between the two patterns: no table lookup and no branch. When 0
// becomes black, as in every sprite's masked draw, the pattern of 0 drops out, and when 1 has every
// bit set so does the pattern of 1. OnByte: every block's first bit starts a byte of the source.
template <int B, MonoColours Colours, bool OnByte = false>
struct MonoPair {
    struct Context {
        const MonoPattern* pattern;
        int firstBit;
        uint32_t zeroRaw, diffRaw;
    };
    static Context context(const Rows& r, const MonoPattern* m) { return {m, r.srcBit, m->zeroRaw, m->diffRaw}; }
    template <class K>
    static constexpr int pixels() {
        return K::kShuffles ? K::kBytes : 0;
    }
    template <class K, unsigned T>
    static GDI_INLINE void block(uint8_t* d, const uint8_t* s, int i, const Context& c) {
        using V = typename K::V;
        constexpr int W = K::kBytes;
        const V all = spreadRowBits<K, OnByte>(s, c.firstBit + i);
        const auto& lanes = kMonoLanes<W, B>;
        uint8_t* out = d + B * i;
        forEach<B>([&](auto k) {
            const V set = K::bitsSet(K::shuffle(all, K::load(lanes.first[k])), K::load(lanes.second[k]));
            if constexpr (Colours == MonoColours::Mask) {
                combine<K, T>(out + W * k, set);
            } else {
                const V ones = K::load(c.pattern->diff + W * k) & set;
                if constexpr (Colours == MonoColours::OnBlack)
                    combine<K, T>(out + W * k, ones);
                else
                    combine<K, T>(out + W * k, K::load(c.pattern->zero + W * k) ^ ones);
            }
        });
    }
    template <unsigned T>
    static GDI_INLINE void pixel(uint8_t* d, const uint8_t* s, int i, const Context& c) {
        const uint32_t raw = c.zeroRaw ^ (c.diffRaw & (0u - monoBit(s, c.firstBit + i)));
        combinePixel<B, T>(d + B * i, raw);
    }
};

// Where each lane of a vector of W bytes takes its source from, for a shuffle of `span` source bytes
// (16 from one operand, 32 from two) when output lane q needs source bytes lo(q) to hi(q) of a block
// of `blockBytes`: the lanes of one vector 16 bytes apart, so that one load fills them, wherever that
// fits them all within the block; else each lane where its own bytes start.
template <int W, int Span, int BlockBytes, class Bytes>
struct LaneOffsets {
    static constexpr int kLanes = W / 16;
    static constexpr int at(int q) {
        const int first = q / kLanes * kLanes;
        int lower = 0, upper = BlockBytes - 16 * (kLanes - 1) - Span;
        for (int l = 0; l < kLanes; ++l) {
            upper = Bytes::lo(first + l) - 16 * l < upper ? Bytes::lo(first + l) - 16 * l : upper;
            lower = Bytes::hi(first + l) - (Span - 1) - 16 * l > lower ? Bytes::hi(first + l) - (Span - 1) - 16 * l : lower;
        }
        if (lower <= upper) return upper + 16 * (q - first);
        const int own = Bytes::lo(q) / 16 * 16 + Span <= BlockBytes ? Bytes::lo(q) / 16 * 16 : BlockBytes - Span;
        return Span == 32 ? own : (Bytes::lo(q) + 16 <= BlockBytes ? Bytes::lo(q) : BlockBytes - 16);
    }
    // The second operand's lanes, for shuffles of 32 bytes.
    struct Second {
        static constexpr int at(int q) { return LaneOffsets::at(q) + 16; }
    };
};

// ---- colour into colour ----

struct NoContext {};

// What the pairs that shuffle bytes share: no context, and blocks of as many pixels as the kit's
// vectors have bytes, for the kits that shuffle.
struct ShufflingPair {
    using Context = NoContext;
    static Context context(const Rows&, const MonoPattern*) { return {}; }
    template <class K>
    static constexpr int pixels() {
        return K::kShuffles ? K::kBytes : 0;
    }
};

// 32 -> 24 keeps the three colour bytes. W pixels a block: 4W bytes in, 3W out, three vectors,
// each lane of 16 output bytes shuffled from two source lanes.
struct From32to24 : ShufflingPair {
    // Output byte o is source byte 4 (o / 3) + o % 3: the 24 source bytes of an output lane lie
    // within 32.
    struct Bytes {
        static constexpr int lo(int q) { return 4 * (16 * q / 3) + 16 * q % 3; }
        static constexpr int hi(int q) { return 4 * ((16 * q + 15) / 3) + (16 * q + 15) % 3; }
    };
    template <int W>
    using Offsets = LaneOffsets<W, 32, 4 * W, Bytes>;
    template <int W>
    static constexpr ShuffleTables<W, 3> tables() {
        ShuffleTables<W, 3> t{};
        for (int m = 0; m < 3; ++m)
            for (int j = 0; j < W; ++j) {
                const int q = (W * m + j) / 16, o = W * m + j;
                const int from = 4 * (o / 3) + o % 3 - Offsets<W>::at(q);
                if (from < 0 || from >= 32) throw "a source byte outside the two lanes";
                t.first[m][j] = from < 16 ? static_cast<uint8_t>(from) : kZero;
                t.second[m][j] = from >= 16 ? static_cast<uint8_t>(from - 16) : kZero;
            }
        return t;
    }
    template <int W>
    static constexpr ShuffleTables<W, 3> kTables = tables<W>();

    template <class K, unsigned T>
    static GDI_INLINE void block(uint8_t* d, const uint8_t* s, int i, const Context&) {
        using V = typename K::V;
        constexpr int W = K::kBytes, L = W / 16;
        const auto& t = kTables<W>;
        const uint8_t* in = s + 4 * i;
        uint8_t* out = d + 3 * i;
        forEach<3>([&](auto m) {
            const V a = lanesAt<K, Offsets<W>, L * m>(in), b = lanesAt<K, typename Offsets<W>::Second, L * m>(in);
            combine<K, T>(out + W * m, K::shuffle(a, K::load(t.first[m])) | K::shuffle(b, K::load(t.second[m])));
        });
    }
    template <unsigned T>
    static GDI_INLINE void pixel(uint8_t* d, const uint8_t* s, int i, const Context&) {
        combinePixel<3, T>(d + 3 * i, loadRaw<4>(s + 4 * i));
    }
};

// 24 -> 32 adds a zero fourth byte, as going through the colours does. W pixels a block: 3W bytes
// in, four vectors out, each lane of four pixels shuffled from 16 source bytes that hold them.
struct Bytes24 {
    static constexpr int lo(int q) { return 12 * q; }
    static constexpr int hi(int q) { return 12 * q + 11; }
};
template <int W>
using Offsets24 = LaneOffsets<W, 16, 3 * W, Bytes24>;

struct From24to32 : ShufflingPair {
    template <int W>
    static constexpr ShuffleTables<W, 4> tables() {
        ShuffleTables<W, 4> t{};
        for (int m = 0; m < 4; ++m)
            for (int j = 0; j < W; ++j) {
                const int q = (W * m + j) / 16, pixel = (j % 16) / 4, byte = j % 4;
                const int from = 12 * q + 3 * pixel + byte - Offsets24<W>::at(q);
                if (byte != 3 && (from < 0 || from >= 16)) throw "a source byte outside the lane";
                t.first[m][j] = byte == 3 ? kZero : static_cast<uint8_t>(from);
            }
        return t;
    }
    template <int W>
    static constexpr ShuffleTables<W, 4> kTables = tables<W>();

    template <class K, unsigned T>
    static GDI_INLINE void block(uint8_t* d, const uint8_t* s, int i, const Context&) {
        constexpr int W = K::kBytes, L = W / 16;
        const auto& t = kTables<W>;
        const uint8_t* in = s + 3 * i;
        uint8_t* out = d + 4 * i;
        forEach<4>([&](auto m) {
            combine<K, T>(out + W * m, K::shuffle(lanesAt<K, Offsets24<W>, L * m>(in), K::load(t.first[m])));
        });
    }
    template <unsigned T>
    static GDI_INLINE void pixel(uint8_t* d, const uint8_t* s, int i, const Context&) {
        combinePixel<4, T>(d + 4 * i, loadRaw<3>(s + 3 * i));
    }
};

// 16 -> 32: W / 2 pixels a block, in 16-bit elements. A 5-bit channel c widens to (c << 3) | (c >> 2),
// which is (c * 0x21) >> 2: one high-half multiply of the channel where it lies. Blue and green
// then pair up in one element, red takes the next, and interleaving them gives the pixels.
struct From16to32 {
    using Context = NoContext;
    static Context context(const Rows&, const MonoPattern*) { return {}; }
    template <class K>
    static constexpr int pixels() {
        return K::kBytes / 2;
    }
    template <class K, unsigned T>
    static GDI_INLINE void block(uint8_t* d, const uint8_t* s, int i, const Context&) {
        using V = typename K::V;
        const V v = K::quarters(K::load(s + 2 * i));
        const V blue = K::mulhi16(K::template shl16<11>(v), K::set16(0x21 << 3));
        const V green = K::mulhi16(v & K::set16(0x03e0), K::set16(0x21 << 9));
        const V red = K::mulhi16(v & K::set16(0x7c00), K::set16(0x21 << 4));
        const V blueGreen = blue | K::template shl16<8>(green);
        combine<K, T>(d + 4 * i, K::unpackLow16(blueGreen, red));
        combine<K, T>(d + 4 * i + K::kBytes, K::unpackHigh16(blueGreen, red));
    }
    template <unsigned T>
    static GDI_INLINE void pixel(uint8_t* d, const uint8_t* s, int i, const Context&) {
        combinePixel<4, T>(d + 4 * i, expand555(loadRaw<2>(s + 2 * i)));
    }
};

// ---- one format: raw bytes, whatever their pixels ----

struct RawBytes {
    using Context = NoContext;
    static Context context(const Rows&, const MonoPattern*) { return {}; }
    template <class K>
    static constexpr int pixels() {
        return K::kBytes;
    }
    template <class K, unsigned T>
    static GDI_INLINE void block(uint8_t* d, const uint8_t* s, int i, const Context&) {
        combine<K, T>(d + i, K::load(s + i));
    }
    template <unsigned T>
    static GDI_INLINE void pixel(uint8_t* d, const uint8_t* s, int i, const Context&) {
        d[i] = RopSteps<T>::apply(d[i], s[i]);
    }
};

// ---- rows and rectangles ----

template <class... Kits>
struct KitList {};

// Whole blocks of the widest kit that fits, then of the narrower ones. An operation that gives the
// same result applied twice (copy, AND, OR...) ends with one more block that overlaps the one
// before it and ends with the row; the others end pixel by pixel.
template <class Pair, unsigned T, class K, class... Rest>
GDI_INLINE bool blocks(uint8_t* d, const uint8_t* s, int width, int& i, const typename Pair::Context& c) {
    constexpr int n = Pair::template pixels<K>();
    if constexpr (n > 0) {
        for (; i + n <= width; i += n) Pair::template block<K, T>(d, s, i, c);
        if (i == width) return true;
        if constexpr (idempotent<T>()) {
            if (width >= n) {
                Pair::template block<K, T>(d, s, width - n, c);
                return true;
            }
        }
    }
    if constexpr (sizeof...(Rest) > 0)
        return blocks<Pair, T, Rest...>(d, s, width, i, c);
    else
        return false;
}

// The widest kit that runs the pair, or void.
template <class Pair, class... Kits>
struct WidestKit {
    using Type = void;
};
template <class Pair, class K, class... Rest>
struct WidestKit<Pair, K, Rest...> {
    using Type = std::conditional_t<(Pair::template pixels<K>() > 0), K, typename WidestKit<Pair, Rest...>::Type>;
};

template <class Pair, unsigned T, class Kits>
struct RectLoop;

// The bytes of a kit's vectors, 0 for none.
template <class K>
constexpr int vectorBytes() {
    if constexpr (std::is_void_v<K>)
        return 0;
    else
        return K::kBytes;
}

// The narrowest block of the kits that run the pair, or 0.
template <class Pair, class... Kits>
constexpr int narrowestBlock() {
    int n = 0;
    ((n = Pair::template pixels<Kits>() > 0 ? Pair::template pixels<Kits>() : n), ...);
    return n;
}

template <class Pair, unsigned T, class... Kits>
struct RectLoop<Pair, T, KitList<Kits...>> {
    using Widest = typename WidestKit<Pair, Kits...>::Type;

    // Rows narrower than any block go pixel by pixel without setting up a vector loop, as the
    // contexts of a copy of a few pixels want.
    static GDI_INLINE void run(const Rows& r, const MonoPattern* mono) {
        constexpr int narrowest = narrowestBlock<Pair, Kits...>();
        if (narrowest == 0 || r.width < narrowest) {
            pixels(r, mono);
            return;
        }
        if constexpr (!std::is_void_v<Widest>) {
            constexpr int n = Pair::template pixels<Widest>();
            if (r.width >= n && (idempotent<T>() || r.width % n == 0) &&
                !(std::is_same_v<Pair, RawBytes> && T == 0xC && r.width >= kLibraryCopy)) {
                widestBlocks(r, mono);
                return;
            }
        }
        vectors(r, mono);
    }
    static void entry(const Rows& r, const MonoPattern* mono) { run(r, mono); }
    // Rows of a copy this long go through the library, which knows this processor's best way: from
    // 256 bytes on against 16-byte vectors, from 1536 against wider ones (as measured here).
    static constexpr int kLibraryCopy = vectorBytes<Widest>() < 32 ? 256 : 1536;

    __attribute__((noinline)) static void pixels(const Rows& r, const MonoPattern* mono) {
        const typename Pair::Context c = Pair::context(r, mono);
        const int width = r.width, height = r.height;
        uint8_t* d = r.dst;
        const uint8_t* s = r.src;
        for (int y = 0; y < height; ++y, d += r.dstStride, s += r.srcStride)
            for (int i = 0; i < width; ++i) Pair::template pixel<T>(d, s, i, c);
    }

    // Rows of whole blocks of the widest kit, the last one overlapping where the operation allows
    // it: the common rows, a sprite's or a cell's. A function of its own, so that its few values
    // stay in the few registers of a 32-bit processor. It copies what it needs first, so that no
    // store into the pixels can alias them; the context is made here rather than passed by value,
    // since a copy of it made in pieces by the caller and read whole here stalls the processor.
    __attribute__((noinline)) static void widestBlocks(const Rows& r, const MonoPattern* mono) {
        const typename Pair::Context c = Pair::context(r, mono);
        uint8_t* d = r.dst;
        const uint8_t* s = r.src;
        const ptrdiff_t dstStride = r.dstStride, srcStride = r.srcStride;
        const int width = r.width, height = r.height;
        constexpr int n = Pair::template pixels<Widest>();
        if (width == n) {
            for (int y = 0; y < height; ++y, d += dstStride, s += srcStride) Pair::template block<Widest, T>(d, s, 0, c);
            return;
        }
        for (int y = 0; y < height; ++y, d += dstStride, s += srcStride) {
            for (int i = 0; i + n < width; i += n) Pair::template block<Widest, T>(d, s, i, c);
            Pair::template block<Widest, T>(d, s, width - n, c);
        }
    }

    __attribute__((noinline)) static void vectors(const Rows& r, const MonoPattern* mono) {
        const typename Pair::Context c = Pair::context(r, mono);
        const int width = r.width, height = r.height;
        const ptrdiff_t dstStride = r.dstStride, srcStride = r.srcStride;
        uint8_t* d = r.dst;
        const uint8_t* s = r.src;
        if constexpr (std::is_same_v<Pair, RawBytes> && T == 0xC) {
            if (width >= kLibraryCopy) {
                for (int y = 0; y < height; ++y, d += dstStride, s += srcStride)
                    std::memcpy(d, s, static_cast<size_t>(width));
                return;
            }
        }
        for (int y = 0; y < height; ++y, d += dstStride, s += srcStride) {
            int i = 0;
            if constexpr (sizeof...(Kits) > 0)
                if (blocks<Pair, T, Kits...>(d, s, width, i, c)) continue;
            for (; i < width; ++i) Pair::template pixel<T>(d, s, i, c);
        }
    }
};

// The monochrome loops, picked by the pattern's colours. Only the operations of a masked draw (AND)
// and of a plain copy have loops of their own for black and for a mask, and for sources whose
// blocks all start on a byte (a whole mask, from its left edge): the others take any two colours
// from any bit.
template <int B, unsigned T, class Kits>
struct MonoRectLoop {
    template <MonoColours Colours>
    static GDI_INLINE void bySourceStart(const Rows& r, const MonoPattern* m) {
        // Blocks start at multiples of 8 pixels from the first, the last one at the width less a
        // block.
        if (r.srcBit == 0 && r.width % 8 == 0)
            RectLoop<MonoPair<B, Colours, true>, T, Kits>::run(r, m);
        else
            RectLoop<MonoPair<B, Colours>, T, Kits>::run(r, m);
    }
    static void run(const Rows& r, const MonoPattern* m) {
        constexpr uint32_t allBits = B == 4 ? 0xffffffffu : (1u << (8 * B)) - 1;
        if constexpr (T == 0x8 || T == 0xC) {
            if (m->zeroRaw == 0) {
                if (m->diffRaw == allBits)
                    bySourceStart<MonoColours::Mask>(r, m);
                else
                    bySourceStart<MonoColours::OnBlack>(r, m);
                return;
            }
        }
        RectLoop<MonoPair<B, MonoColours::Any>, T, Kits>::run(r, m);
    }
};

template <int B, class Kits, size_t... T>
constexpr RectTable monoRects(std::index_sequence<T...>) {
    return {{&MonoRectLoop<B, static_cast<unsigned>(T), Kits>::run...}};
}
template <int B, class Kits>
constexpr RectTable monoRects() {
    return monoRects<B, Kits>(std::make_index_sequence<16>());
}

template <class Pair, class Kits, size_t... T>
constexpr RectTable rects(std::index_sequence<T...>) {
    return {{&RectLoop<Pair, static_cast<unsigned>(T), Kits>::entry...}};
}
template <class Pair, class Kits>
constexpr RectTable rects() {
    return rects<Pair, Kits>(std::make_index_sequence<16>());
}

// A level's set from its kits, widest first.
template <class... Kits>
constexpr LoopSet makeLoopSet(const char* name) {
    using L = KitList<Kits...>;
    return {name,
            rects<RawBytes, L>(),
            {{monoRects<1, L>(), monoRects<2, L>(), monoRects<3, L>(), monoRects<4, L>()}},
            rects<From32to24, L>(),
            rects<From24to32, L>(),
            rects<From16to32, L>()};
}

}  // namespace
}  // namespace gdi
