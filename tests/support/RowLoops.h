// The variants of the GDI stand-in's row loops, for suites that run once per variant. Under Windows
// (Wine) the system's GDI draws and there is one variant, the system's own.
#pragma once

#include <gtest/gtest.h>
#ifndef _WIN32
#include <standin/extras.h>
#endif

#include <ostream>
#include <string>
#include <vector>

namespace rowloops {

#ifdef _WIN32
enum class Variant { System };
inline std::vector<Variant> all() { return {Variant::System}; }
inline std::string name(Variant) { return "system"; }
inline bool runsHere(Variant) { return true; }
inline void use(Variant) {}
inline void useBest() {}
inline void PrintTo(Variant, std::ostream* os) { *os << "system"; }
#else
using Variant = standin::RowLoops;
// Every variant, those this processor cannot run included: each shows as a test, skipped here.
inline std::vector<Variant> all() { return {Variant::Plain, Variant::Ssse3, Variant::Avx2, Variant::Avx512}; }
inline std::string name(Variant v) {
    switch (v) {
        case Variant::Plain: return "plain";
        case Variant::Ssse3: return "ssse3";
        case Variant::Avx2: return "avx2";
        case Variant::Avx512: return "avx512";
        case Variant::Best: break;
    }
    return "best";
}
inline bool runsHere(Variant v) { return standin::rowLoopsRunHere(v); }
inline void use(Variant v) { standin::useRowLoops(v); }
inline void useBest() { standin::useRowLoops(Variant::Best); }
#endif

}  // namespace rowloops

#ifndef _WIN32
namespace standin {
// So that a failing test names its variant.
inline void PrintTo(RowLoops v, std::ostream* os) { *os << rowloops::name(v); }
}  // namespace standin
#endif

namespace rowloops {

// Forces the variant for a test's life, or skips the test where the processor cannot run it.
#define ROW_LOOPS_USE_OR_SKIP(variant)                                                        \
    do {                                                                                      \
        if (!rowloops::runsHere(variant))                                                     \
            GTEST_SKIP() << "this processor does not run the " << rowloops::name(variant)     \
                         << " row loops";                                                     \
        rowloops::use(variant);                                                               \
    } while (0)

}  // namespace rowloops
