// Which level of loops the blits use, picked once from what the processor reports; the patterns
// of monochrome sources.
#include "Loops.h"

#include <standin/extras.h>

#include <cstring>

#include "Lock.h"

namespace gdi {

extern const LoopSet plainLoops, ssse3Loops, avx2Loops, avx512Loops;

const LoopSet* loopsInUse = nullptr;  // null until the first blit picks
MonoPattern* lastMonoPattern = nullptr;

namespace {

bool processorHas(LoopLevel level) {
    __builtin_cpu_init();
    // The compiler's checks for the wider registers include the system's saving them.
    switch (level) {
        case LoopLevel::Plain: return true;
        case LoopLevel::Ssse3: return __builtin_cpu_supports("ssse3");
        case LoopLevel::Avx2: return __builtin_cpu_supports("avx2");
        // The compiler takes the liberty of the vector-length extension's encodings for some
        // 16-byte moves once byte and word instructions are on; every processor with those has it.
        case LoopLevel::Avx512:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vl");
    }
    return false;
}

const LoopSet* best() {
    for (int level = kLoopLevels - 1; level > 0; --level)
        if (processorRuns(static_cast<LoopLevel>(level))) return loopSet(static_cast<LoopLevel>(level));
    return &plainLoops;
}

}  // namespace

const LoopSet* loopSet(LoopLevel level) {
    switch (level) {
        case LoopLevel::Plain: return &plainLoops;
        case LoopLevel::Ssse3: return &ssse3Loops;
        case LoopLevel::Avx2: return &avx2Loops;
        case LoopLevel::Avx512: return &avx512Loops;
    }
    return nullptr;
}

bool processorRuns(LoopLevel level) {
    static const bool runs[kLoopLevels] = {processorHas(LoopLevel::Plain), processorHas(LoopLevel::Ssse3),
                                           processorHas(LoopLevel::Avx2), processorHas(LoopLevel::Avx512)};
    const int at = static_cast<int>(level);
    return at >= 0 && at < kLoopLevels && runs[at];
}

const LoopSet& pickLoops() {
    loopsInUse = best();
    return *loopsInUse;
}

const MonoPattern& makeMonoPattern(int bytesPerPixel, uint32_t zero, uint32_t one) {
    if (!lastMonoPattern) lastMonoPattern = new MonoPattern;  // never destroyed: a late call finds it
    MonoPattern& m = *lastMonoPattern;
    m.bytesPerPixel = bytesPerPixel;
    m.zeroRaw = zero;
    m.diffRaw = zero ^ one;
    // Byte n is byte n mod B of the pixel: any run of whole pixels, from any pixel on.
    for (int n = 0; n < MonoPattern::kBytes; ++n) {
        const int shift = 8 * (n % bytesPerPixel);
        m.zero[n] = static_cast<uint8_t>(m.zeroRaw >> shift);
        m.diff[n] = static_cast<uint8_t>(m.diffRaw >> shift);
    }
    return m;
}

}  // namespace gdi

namespace standin {

namespace {

// The level of a variant; Best has none.
bool levelOf(RowLoops loops, gdi::LoopLevel* level) {
    switch (loops) {
        case RowLoops::Plain: *level = gdi::LoopLevel::Plain; return true;
        case RowLoops::Ssse3: *level = gdi::LoopLevel::Ssse3; return true;
        case RowLoops::Avx2: *level = gdi::LoopLevel::Avx2; return true;
        case RowLoops::Avx512: *level = gdi::LoopLevel::Avx512; return true;
        case RowLoops::Best: break;
    }
    return false;
}

}  // namespace

bool rowLoopsRunHere(RowLoops loops) {
    gdi::LoopLevel level;
    if (!levelOf(loops, &level)) return loops == RowLoops::Best;
    return gdi::processorRuns(level);
}

bool useRowLoops(RowLoops loops) {
    gdi::GdiHold hold(gdi::gdiLock);
    gdi::LoopLevel level;
    if (!levelOf(loops, &level)) {
        if (loops != RowLoops::Best) return false;
        gdi::loopsInUse = gdi::best();
        return true;
    }
    if (!gdi::processorRuns(level)) return false;
    gdi::loopsInUse = gdi::loopSet(level);
    return true;
}

const char* rowLoopsInUse() {
    gdi::GdiHold hold(gdi::gdiLock);
    return gdi::loops().name;
}

void allowByteShuffles(bool allowed) { useRowLoops(allowed ? RowLoops::Best : RowLoops::Plain); }

}  // namespace standin
