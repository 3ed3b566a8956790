// GDI calls that fail on purpose, for tests: the one question each entry point asks.
#pragma once

#include <standin/extras.h>

#include <cstdint>

namespace gdi {

// Non-zero while calls are counted (from failGdiCalls to stopGdiFailures): only then does an entry
// point ask further, so that the question costs one load and branch otherwise.
extern uint32_t gdiCallsWatched __attribute__((visibility("hidden")));

bool failsOnPurposeNow(standin::GdiCall call, const void* caller) __attribute__((visibility("hidden")));

// Asked under the lock, with the address the entry point returns to (whose module may be filtered).
inline bool failsOnPurpose(standin::GdiCall call, const void* caller) {
    return __builtin_expect(gdiCallsWatched != 0, 0) && failsOnPurposeNow(call, caller);
}

}  // namespace gdi
