// The rectangle loops below the clipper: one set per processor feature level, all of one shape.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "Rop.h"

namespace gdi {

// A blit's rectangle as the loops see it: the first pixel of each side and the signed distance
// between rows, all inside the bitmaps. The rectangles must not overlap, so the loops may run
// top down and keep their constants in registers for the whole blit.
struct Rows {
    uint8_t* dst = nullptr;
    ptrdiff_t dstStride = 0;
    const uint8_t* src = nullptr;
    ptrdiff_t srcStride = 0;
    int width = 0;  // pixels; bytes for the loops on raw bytes
    int height = 0;
    int srcBit = 0;  // a monochrome source: the first pixel's bit in src[0], from the top bit
};

// The destination's raw values for a monochrome source's 0 and 1, repeated over 64 pixels of the
// destination (up to 256 bytes) so that a vector of any width loads its share whole. Which colours
// they are is the monochrome rule's business (Blit.cpp); here they are only bits.
struct MonoPattern {
    static constexpr int kBytes = 256;
    alignas(64) uint8_t zero[kBytes];
    alignas(64) uint8_t diff[kBytes];  // zero ^ one
    uint32_t zeroRaw = 0, diffRaw = 0;
    int bytesPerPixel = 0;
};

// The pattern for two raw values. The last one made is kept (callers hold the GDI lock): a
// frame's masked draws all ask for the same black and white, so the check is inline.
extern MonoPattern* lastMonoPattern __attribute__((visibility("hidden")));
const MonoPattern& makeMonoPattern(int bytesPerPixel, uint32_t zero, uint32_t one);
inline const MonoPattern& monoPattern(int bytesPerPixel, uint32_t zero, uint32_t one) {
    const MonoPattern* m = lastMonoPattern;
    if (m && m->bytesPerPixel == bytesPerPixel && m->zeroRaw == zero && m->diffRaw == (zero ^ one)) return *m;
    return makeMonoPattern(bytesPerPixel, zero, one);
}

// The whole rectangle, converted and combined; `mono` is read by the monochrome loops only, for
// which `rows.src` points at the byte that holds the first pixel's bit.
using RectFn = void (*)(const Rows& rows, const MonoPattern* mono);
using RectTable = std::array<RectFn, 16>;  // by the operation's truth table

// Every loop of one level. A level that lacks an instruction a loop wants has the plain loop there.
struct LoopSet {
    const char* name;
    RectTable raw;                   // one format, 8 bits or more: bytes combined as they are
    std::array<RectTable, 4> mono;   // monochrome into 8, 16, 24 and 32 bits
    RectTable from32to24, from24to32, from16to32;
};

// The levels, in the order of the instructions they need.
enum class LoopLevel { Plain, Ssse3, Avx2, Avx512 };
constexpr int kLoopLevels = 4;

// The set of a level.
const LoopSet* loopSet(LoopLevel level);

// Whether the processor (and its system, for the wider registers) runs the level's instructions.
bool processorRuns(LoopLevel level);

// The set every blit uses: the best level the processor runs, picked at the first blit, unless a
// test forced another (standin::useRowLoops). Called under the GDI lock.
extern const LoopSet* loopsInUse __attribute__((visibility("hidden")));
const LoopSet& pickLoops();
inline const LoopSet& loops() { return __builtin_expect(loopsInUse != nullptr, 1) ? *loopsInUse : pickLoops(); }

}  // namespace gdi
