// Converting row loops: monochrome through byte masks, 24 <-> 32 and 16 -> 32 bits, per operation.
#include "Convert.h"

#include <standin/extras.h>

#include <cstring>

#include "Objects.h"

#ifdef __SSE2__
#include <emmintrin.h>
#include <tmmintrin.h>  // byte shuffles, only in functions built for processors that have them
#endif

namespace gdi {

namespace {

// ---- single pixels: the plain loops, and the remainders of the vector ones ----

template <int B>
inline uint32_t loadRaw(const uint8_t* p) {
    if constexpr (B == 1) {
        return p[0];
    } else if constexpr (B == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    } else if constexpr (B == 3) {
        return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    } else {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
}

template <int B>
inline void storeRaw(uint8_t* p, uint32_t v) {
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
inline void combinePixel(uint8_t* dst, uint32_t s) {
    storeRaw<B>(dst, RopSteps<T>::apply(loadRaw<B>(dst), s));
}

// 5-bit channels widen by repeating their top bits, so 31 becomes 255 and 16 becomes 132.
inline uint32_t expand555(uint32_t v) {
    const uint32_t r = (v >> 10) & 0x1f, g = (v >> 5) & 0x1f, b = v & 0x1f;
    return (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
}

#define GDI_ALWAYS_INLINE inline __attribute__((always_inline))

#ifdef __SSE2__
inline __m128i load16(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline __m128i loadAligned16(const uint8_t* p) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}
template <unsigned T>
inline void combine16(uint8_t* dst, __m128i s) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), RopSteps<T>::apply(load16(dst), s));
}
#endif

// ---- monochrome into B bytes per pixel ----

// The bit of pixel `at` of a monochrome row, counted from the top bit of row[0].
inline uint32_t monoBit(const uint8_t* row, int at) {
    return (row[at >> 3] >> (7 - (at & 7))) & 1;
}

// The raw value that monochrome pixel `at` becomes, chosen without a branch.
inline uint32_t monoPixel(uint32_t zeroRaw, uint32_t diffRaw, const uint8_t* row, int at) {
    return zeroRaw ^ (diffRaw & (0u - monoBit(row, at)));
}

template <int B, unsigned T>
struct MonoRows {
    static void run(const Rows& r, const MonoPattern* m) {
        const int width = r.width, height = r.height, firstBit = r.srcBit;
        const ptrdiff_t dstStride = r.dstStride, srcStride = r.srcStride;
        const uint32_t zeroRaw = m->zeroRaw, diffRaw = m->diffRaw;
        uint8_t* d = r.dst;
        const uint8_t* s = r.src;
        for (int y = 0; y < height; ++y, d += dstStride, s += srcStride)
            for (int i = 0; i < width; ++i)
                combinePixel<B, T>(d + B * i, monoPixel(zeroRaw, diffRaw, s, firstBit + i));
    }
};

template <unsigned T>
using Mono8 = MonoRows<1, T>;
template <unsigned T>
using Mono16 = MonoRows<2, T>;
template <unsigned T>
using Mono24 = MonoRows<3, T>;
template <unsigned T>
using Mono32 = MonoRows<4, T>;

// ---- colour into colour, plain (16 -> 32 with SSE2, which every processor here has) ----

// Pixel by pixel from `from` to the end of every row: the whole loop without vector units, the
// remainder of every row with them.
template <int DstBytes, int SrcBytes, unsigned T, typename Convert>
GDI_ALWAYS_INLINE void plainPixels(uint8_t* dst, const uint8_t* src, int from, int count,
                                   Convert convert) {
    for (int i = from; i < count; ++i) {
        const uint32_t s = convert(loadRaw<SrcBytes>(src + SrcBytes * i));
        combinePixel<DstBytes, T>(dst + DstBytes * i, s);
    }
}

// 32 -> 24 keeps the three colour bytes; 24 -> 32 adds a zero fourth byte, as going through the
// colours does.
inline uint32_t sameBits(uint32_t v) { return v; }

template <int DstBytes, int SrcBytes, unsigned T>
struct PlainRows {
    static void run(const Rows& r, const MonoPattern*) {
        const int width = r.width, height = r.height;
        const ptrdiff_t dstStride = r.dstStride, srcStride = r.srcStride;
        uint8_t* d = r.dst;
        const uint8_t* s = r.src;
        for (int y = 0; y < height; ++y, d += dstStride, s += srcStride)
            plainPixels<DstBytes, SrcBytes, T>(d, s, 0, width, sameBits);
    }
};

template <unsigned T>
using Rows32to24 = PlainRows<3, 4, T>;
template <unsigned T>
using Rows24to32 = PlainRows<4, 3, T>;

template <unsigned T>
struct Rows16to32 {
    static void run(const Rows& r, const MonoPattern*) {
        const int width = r.width, height = r.height;
        const ptrdiff_t dstStride = r.dstStride, srcStride = r.srcStride;
        uint8_t* d = r.dst;
        const uint8_t* s = r.src;
#ifdef __SSE2__
        // Eight pixels in 16-bit lanes. A 5-bit channel c widens to (c << 3) | (c >> 2), which
        // is (c * 0x21) >> 2: one high-half multiply of the channel where it lies. Blue and green
        // then pair up in one lane, red takes the next.
        const __m128i greenBits = _mm_set1_epi16(0x03e0), redBits = _mm_set1_epi16(0x7c00);
        const __m128i blueScale = _mm_set1_epi16(0x21 << 3), greenScale = _mm_set1_epi16(0x21 << 9);
        const __m128i redScale = _mm_set1_epi16(0x21 << 4);
        auto blueGreen = [&](__m128i v) {
            const __m128i blue = _mm_mulhi_epu16(_mm_slli_epi16(v, 11), blueScale);
            const __m128i green = _mm_mulhi_epu16(_mm_and_si128(v, greenBits), greenScale);
            return _mm_or_si128(blue, _mm_slli_epi16(green, 8));
        };
        auto red = [&](__m128i v) { return _mm_mulhi_epu16(_mm_and_si128(v, redBits), redScale); };
#endif
        for (int y = 0; y < height; ++y, d += dstStride, s += srcStride) {
            int i = 0;
#ifdef __SSE2__
            for (; i + 8 <= width; i += 8) {
                const __m128i v = load16(s + 2 * i);
                const __m128i low = blueGreen(v), high = red(v);
                combine16<T>(d + 4 * i, _mm_unpacklo_epi16(low, high));
                combine16<T>(d + 4 * i + 16, _mm_unpackhi_epi16(low, high));
            }
#endif
            plainPixels<4, 2, T>(d, s, i, width, expand555);
        }
    }
};

// ---- with byte shuffles (SSSE3), chosen at run time where the processor has them ----

#ifdef __SSE2__
#define GDI_SSSE3 __attribute__((target("ssse3")))

// Sixteen source bits (two bytes) make 16 * B destination bytes, B vectors. Per vector lane:
// which of the two bytes holds the lane's pixel (a shuffle index) and its bit there.
template <int B>
struct MonoLanes {
    alignas(16) uint8_t byte[B][16];
    alignas(16) uint8_t bit[B][16];
};

template <int B>
constexpr MonoLanes<B> monoLanes() {
    MonoLanes<B> t{};
    for (int k = 0; k < B; ++k)
        for (int j = 0; j < 16; ++j) {
            const int pixel = (16 * k + j) / B;
            t.byte[k][j] = pixel >= 8 ? 1 : 0;
            t.bit[k][j] = static_cast<uint8_t>(0x80 >> (pixel & 7));
        }
    return t;
}

template <int B>
constexpr MonoLanes<B> kMonoLanes = monoLanes<B>();

// Each lane takes its source byte, keeps its pixel's bit and widens it to a byte mask, which
// picks between the two patterns: no table and no branch. The patterns and lane constants stay
// in registers for the whole rectangle. When 0 becomes black, as in every sprite's masked draw,
// the pattern of 0 drops out: the mask picks the pattern of 1 or nothing.
template <int B, unsigned T>
struct Ssse3MonoRows {
    template <bool ZeroIsBlack>
    struct Lanes {
        __m128i zero[B], diff[B], byte[B], bit[B];

        GDI_SSSE3 explicit Lanes(const MonoPattern& m) {
            for (int k = 0; k < B; ++k) {
                zero[k] = loadAligned16(m.zero + 16 * k);
                diff[k] = loadAligned16(m.diff + 16 * k);
                byte[k] = loadAligned16(kMonoLanes<B>.byte[k]);
                bit[k] = loadAligned16(kMonoLanes<B>.bit[k]);
            }
        }
        // `bits`: the first source byte in its lowest byte, the second above it.
        template <size_t... K>
        GDI_SSSE3 GDI_ALWAYS_INLINE void store(uint8_t* dst, unsigned bits,
                                               std::index_sequence<K...>) const {
            const __m128i both = _mm_cvtsi32_si128(static_cast<int>(bits));
            (vector<K>(dst, both), ...);
        }
        template <size_t K>
        GDI_SSSE3 GDI_ALWAYS_INLINE void vector(uint8_t* dst, __m128i both) const {
            const __m128i bytes = _mm_shuffle_epi8(both, byte[K]);
            const __m128i set = _mm_cmpeq_epi8(_mm_and_si128(bytes, bit[K]), bit[K]);
            const __m128i ones = _mm_and_si128(diff[K], set);
            combine16<T>(dst + 16 * K, ZeroIsBlack ? ones : _mm_xor_si128(zero[K], ones));
        }
    };

    template <bool ZeroIsBlack>
    GDI_SSSE3 static void rows(const Rows& r, const MonoPattern& m) {
        const int width = r.width, height = r.height, firstBit = r.srcBit;
        const ptrdiff_t dstStride = r.dstStride, srcStride = r.srcStride;
        const uint32_t zeroRaw = m.zeroRaw, diffRaw = m.diffRaw;
        const Lanes<ZeroIsBlack> lanes(m);
        uint8_t* d = r.dst;
        const uint8_t* s = r.src;
        for (int y = 0; y < height; ++y, d += dstStride, s += srcStride) {
            int i = 0;
            for (; i + 16 <= width; i += 16) {
                // The sixteen bits from the first pixel's on: three source bytes unless aligned.
                const uint8_t* p = s + i / 8;
                unsigned bits = p[0] | (unsigned(p[1]) << 8);
                if (firstBit) {
                    const unsigned word = ((unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2])
                                          << firstBit;
                    bits = ((word >> 16) & 0xff) | (word & 0xff00);
                }
                lanes.store(d + B * i, bits, std::make_index_sequence<B>());
            }
            for (; i < width; ++i)
                combinePixel<B, T>(d + B * i, monoPixel(zeroRaw, diffRaw, s, firstBit + i));
        }
    }

    GDI_SSSE3 static void run(const Rows& r, const MonoPattern* m) {
        if (m->zeroRaw == 0)
            rows<true>(r, *m);
        else
            rows<false>(r, *m);
    }
};

template <unsigned T>
using Ssse3Mono8 = Ssse3MonoRows<1, T>;
template <unsigned T>
using Ssse3Mono16 = Ssse3MonoRows<2, T>;
template <unsigned T>
using Ssse3Mono24 = Ssse3MonoRows<3, T>;
template <unsigned T>
using Ssse3Mono32 = Ssse3MonoRows<4, T>;

// Sixteen pixels at a time, rearranged with byte shuffles: 64 bytes of 32-bit pixels are 48 of
// 24-bit ones, three whole vectors.
template <unsigned T>
struct Ssse3Rows32to24 {
    GDI_SSSE3 static void run(const Rows& r, const MonoPattern*) {
        const __m128i aLow = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        const __m128i bHigh = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1,
                                            2, 4);
        const __m128i bLow = _mm_setr_epi8(5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, -1, -1, -1,
                                           -1);
        const __m128i cHigh = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                                            9);
        const __m128i cLow = _mm_setr_epi8(10, 12, 13, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                           -1, -1);
        const __m128i dHigh = _mm_setr_epi8(-1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13,
                                            14);
        const int width = r.width, height = r.height;
        const ptrdiff_t dstStride = r.dstStride, srcStride = r.srcStride;
        uint8_t* dstRow = r.dst;
        const uint8_t* srcRow = r.src;
        for (int y = 0; y < height; ++y, dstRow += dstStride, srcRow += srcStride) {
            int i = 0;
            for (; i + 16 <= width; i += 16) {
                const uint8_t* s = srcRow + 4 * i;
                uint8_t* d = dstRow + 3 * i;
                const __m128i a = load16(s), b = load16(s + 16), c = load16(s + 32),
                              e = load16(s + 48);
                combine16<T>(d,
                             _mm_or_si128(_mm_shuffle_epi8(a, aLow), _mm_shuffle_epi8(b, bHigh)));
                combine16<T>(d + 16,
                             _mm_or_si128(_mm_shuffle_epi8(b, bLow), _mm_shuffle_epi8(c, cHigh)));
                combine16<T>(d + 32,
                             _mm_or_si128(_mm_shuffle_epi8(c, cLow), _mm_shuffle_epi8(e, dHigh)));
            }
            plainPixels<3, 4, T>(dstRow, srcRow, i, width, sameBits);  // the last 0 to 15
        }
    }
};

template <unsigned T>
struct Ssse3Rows24to32 {
    GDI_SSSE3 static void run(const Rows& r, const MonoPattern*) {
        const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
        const __m128i spreadHigh =
            _mm_setr_epi8(4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
        const int width = r.width, height = r.height;
        const ptrdiff_t dstStride = r.dstStride, srcStride = r.srcStride;
        uint8_t* dstRow = r.dst;
        const uint8_t* srcRow = r.src;
        for (int y = 0; y < height; ++y, dstRow += dstStride, srcRow += srcStride) {
            int i = 0;
            for (; i + 16 <= width; i += 16) {
                const uint8_t* s = srcRow + 3 * i;
                uint8_t* d = dstRow + 4 * i;
                // Pixels 4 to 7 start 12 bytes in, 8 to 11 at 24 (8 into the second vector).
                const __m128i a = load16(s), b = load16(s + 16), c = load16(s + 32);
                combine16<T>(d, _mm_shuffle_epi8(a, spread));
                combine16<T>(d + 16, _mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), spread));
                combine16<T>(d + 32, _mm_shuffle_epi8(_mm_alignr_epi8(c, b, 8), spread));
                combine16<T>(d + 48, _mm_shuffle_epi8(c, spreadHigh));
            }
            plainPixels<4, 3, T>(dstRow, srcRow, i, width, sameBits);  // the last 0 to 15
        }
    }
};

#undef GDI_SSSE3

bool shufflesAllowed = true;  // changed under the GDI lock, like every use

bool haveSsse3() {
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return have && shufflesAllowed;
}
#else
bool haveSsse3() { return false; }
#endif

// One table per loop, indexed by the operation; the SSSE3 ones stand in for the plain ones where
// the processor has the shuffles.
constexpr auto kMono8 = ropTable<Mono8>();
constexpr auto kMono16 = ropTable<Mono16>();
constexpr auto kMono24 = ropTable<Mono24>();
constexpr auto kMono32 = ropTable<Mono32>();
constexpr auto k32to24 = ropTable<Rows32to24>();
constexpr auto k24to32 = ropTable<Rows24to32>();
constexpr auto k16to32 = ropTable<Rows16to32>();
#ifdef __SSE2__
constexpr auto kSsse3Mono8 = ropTable<Ssse3Mono8>();
constexpr auto kSsse3Mono16 = ropTable<Ssse3Mono16>();
constexpr auto kSsse3Mono24 = ropTable<Ssse3Mono24>();
constexpr auto kSsse3Mono32 = ropTable<Ssse3Mono32>();
constexpr auto kSsse3_32to24 = ropTable<Ssse3Rows32to24>();
constexpr auto kSsse3_24to32 = ropTable<Ssse3Rows24to32>();
#else
constexpr auto kSsse3Mono8 = kMono8;
constexpr auto kSsse3Mono16 = kMono16;
constexpr auto kSsse3Mono24 = kMono24;
constexpr auto kSsse3Mono32 = kMono32;
constexpr auto kSsse3_32to24 = k32to24;
constexpr auto kSsse3_24to32 = k24to32;
#endif

}  // namespace

const MonoPattern& monoPattern(int bytesPerPixel, uint32_t zero, uint32_t one) {
    static MonoPattern* const last = new MonoPattern;  // never destroyed: a late call finds it
    MonoPattern& m = *last;
    if (m.bytesPerPixel == bytesPerPixel && m.zeroRaw == zero && m.diffRaw == (zero ^ one))
        return m;
    m.bytesPerPixel = bytesPerPixel;
    m.zeroRaw = zero;
    m.diffRaw = zero ^ one;
    if (bytesPerPixel == 1) {
        std::memset(m.zero, static_cast<uint8_t>(m.zeroRaw), sizeof m.zero);
        std::memset(m.diff, static_cast<uint8_t>(m.diffRaw), sizeof m.diff);
        return m;
    }
    // Each pixel's bytes from its start; the bytes past its width are overwritten by the next.
    for (int at = 0; at < 64; at += bytesPerPixel) {
        std::memcpy(m.zero + at, &m.zeroRaw, 4);
        std::memcpy(m.diff + at, &m.diffRaw, 4);
    }
    return m;
}

ConvertFn monoFunction(int dstBpp, Rop rop) {
    const bool fast = haveSsse3();
    switch (dstBpp) {
        case 8: return (fast ? kSsse3Mono8 : kMono8)[rop.table];
        case 16: return (fast ? kSsse3Mono16 : kMono16)[rop.table];
        case 24: return (fast ? kSsse3Mono24 : kMono24)[rop.table];
        default: return (fast ? kSsse3Mono32 : kMono32)[rop.table];
    }
}

ConvertFn colourFunction(int dstBpp, int srcBpp, Rop rop) {
    if (srcBpp == 32 && dstBpp == 24) return (haveSsse3() ? kSsse3_32to24 : k32to24)[rop.table];
    if (srcBpp == 24 && dstBpp == 32) return (haveSsse3() ? kSsse3_24to32 : k24to32)[rop.table];
    if (srcBpp == 16 && dstBpp == 32) return k16to32[rop.table];
    return nullptr;
}

}  // namespace gdi

namespace standin {

void allowByteShuffles(bool allowed) {
    gdi::GdiHold hold(gdi::gdiLock);
#ifdef __SSE2__
    gdi::shufflesAllowed = allowed;
#else
    (void)allowed;
#endif
}

}  // namespace standin
