// The vector operations the row loops are written in, one kit per instruction set; a kit exists
// only in the files compiled for its instruction set (see LoopBody.h).
#pragma once

#include <immintrin.h>

#include <cstdint>

#define GDI_INLINE inline __attribute__((always_inline))

namespace gdi {
// Internal to each file that includes it: a file built with other instruction-set flags makes its
// own copies, so the linker can never hand one file's instructions to another.
namespace {

// A kit's vectors hold kBytes bytes, seen as lanes of 16: byte shuffles stay within a lane, as the
// processors' own do. Bitwise operators work on the vectors directly. Every kit has
//   load, store           unaligned
//   set16(c)              c in every 16-bit element
//   mulhi16, shl16<n>     per 16-bit element: the high half of the unsigned product, a left shift
//   quarters(v)           reorders v so that unpackLow16 and unpackHigh16 of two such vectors give
//                         the first and second halves of their elements interleaved, in order
// and a kit with kShuffles besides
//   lanes<o...>(p)        lane k from the 16 bytes at p + o_k
//   shuffle(v, index)     per lane: byte j becomes byte index[j] of its lane, 0 where bit 7 is set
//   spreadBits(bits)      the kBytes / 8 low bytes of `bits` at the start of every lane
//   bitsSet(v, bit)       all ones in each byte where v has the (single) bit of `bit`'s byte

struct Sse2Kit {
    using V = __m128i;
    using Bits = uint32_t;
    static constexpr int kBytes = 16;
    static constexpr bool kShuffles = false;

    static GDI_INLINE V load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    static GDI_INLINE void store(uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
    static GDI_INLINE V set16(int c) { return _mm_set1_epi16(static_cast<short>(c)); }
    static GDI_INLINE V mulhi16(V a, V b) { return _mm_mulhi_epu16(a, b); }
    template <int N>
    static GDI_INLINE V shl16(V v) {
        return _mm_slli_epi16(v, N);
    }
    static GDI_INLINE V quarters(V v) { return v; }
    static GDI_INLINE V unpackLow16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
    static GDI_INLINE V unpackHigh16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
};

#ifdef __SSSE3__
struct Ssse3Kit : Sse2Kit {
    static constexpr bool kShuffles = true;

    template <int O>
    static GDI_INLINE V lanes(const uint8_t* p) {
        return load(p + O);
    }
    static GDI_INLINE V shuffle(V v, V index) { return _mm_shuffle_epi8(v, index); }
    static GDI_INLINE V spreadBits(Bits bits) { return _mm_cvtsi32_si128(static_cast<int>(bits)); }
    // The bit is looked for among those v lacks, so that the bit's table is an operand once: used
    // twice, the compiler kept two copies of it, and the loops' other tables left the registers.
    static GDI_INLINE V bitsSet(V v, V bit) { return _mm_cmpeq_epi8(_mm_andnot_si128(v, bit), _mm_setzero_si128()); }
};
#endif

#ifdef __AVX2__
struct Avx2Kit {
    using V = __m256i;
    using Bits = uint32_t;
    static constexpr int kBytes = 32;
    static constexpr bool kShuffles = true;

    static GDI_INLINE V load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    static GDI_INLINE void store(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
    static GDI_INLINE V set16(int c) { return _mm256_set1_epi16(static_cast<short>(c)); }
    static GDI_INLINE V mulhi16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    template <int N>
    static GDI_INLINE V shl16(V v) {
        return _mm256_slli_epi16(v, N);
    }
    // Quarters 0 2 1 3: the unpacks work per lane, and each lane's low half is then a quarter of
    // the first half.
    static GDI_INLINE V quarters(V v) { return _mm256_permute4x64_epi64(v, 0xd8); }
    static GDI_INLINE V unpackLow16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    static GDI_INLINE V unpackHigh16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }

    template <int O0, int O1>
    static GDI_INLINE V lanes(const uint8_t* p) {
        if constexpr (O1 == O0 + 16) return load(p + O0);
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + O0));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + O1));
        return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    }
    static GDI_INLINE V shuffle(V v, V index) { return _mm256_shuffle_epi8(v, index); }
    static GDI_INLINE V spreadBits(Bits bits) { return _mm256_set1_epi32(static_cast<int>(bits)); }
    // As in the SSSE3 kit.
    static GDI_INLINE V bitsSet(V v, V bit) {
        return _mm256_cmpeq_epi8(_mm256_andnot_si256(v, bit), _mm256_setzero_si256());
    }
};
#endif

#if defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512VL__)
struct Avx512Kit {
    using V = __m512i;
    using Bits = uint64_t;
    static constexpr int kBytes = 64;
    static constexpr bool kShuffles = true;

    static GDI_INLINE V load(const uint8_t* p) { return _mm512_loadu_si512(p); }
    static GDI_INLINE void store(uint8_t* p, V v) { _mm512_storeu_si512(p, v); }
    static GDI_INLINE V set16(int c) { return _mm512_set1_epi16(static_cast<short>(c)); }
    static GDI_INLINE V mulhi16(V a, V b) { return _mm512_mulhi_epu16(a, b); }
    template <int N>
    static GDI_INLINE V shl16(V v) {
        return _mm512_slli_epi16(v, N);
    }
    // Quarters 0 4 1 5 2 6 3 7, for the same reason as in the AVX2 kit.
    static GDI_INLINE V quarters(V v) {
        // (The zero-masking form: the plain one trips a false warning in the compiler's header.)
        return _mm512_maskz_permutexvar_epi64(0xff, _mm512_setr_epi64(0, 4, 1, 5, 2, 6, 3, 7), v);
    }
    static GDI_INLINE V unpackLow16(V a, V b) { return _mm512_unpacklo_epi16(a, b); }
    static GDI_INLINE V unpackHigh16(V a, V b) { return _mm512_unpackhi_epi16(a, b); }

    template <int O0, int O1, int O2, int O3>
    static GDI_INLINE V lanes(const uint8_t* p) {
        if constexpr (O1 == O0 + 16 && O2 == O0 + 32 && O3 == O0 + 48) return load(p + O0);
        auto lane = [p](int o) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + o)); };
        V v = _mm512_castsi128_si512(lane(O0));
        v = _mm512_inserti32x4(v, lane(O1), 1);
        v = _mm512_inserti32x4(v, lane(O2), 2);
        return _mm512_inserti32x4(v, lane(O3), 3);
    }
    static GDI_INLINE V shuffle(V v, V index) { return _mm512_shuffle_epi8(v, index); }
    static GDI_INLINE V spreadBits(Bits bits) { return _mm512_set1_epi64(static_cast<long long>(bits)); }
    static GDI_INLINE V bitsSet(V v, V bit) { return _mm512_movm_epi8(_mm512_test_epi8_mask(v, bit)); }
};
#endif

}  // namespace
}  // namespace gdi
