// GDI calls that fail on purpose, for tests: the one question each entry point asks.
#pragma once

#include <standin/extras.h>

#include <atomic>
#include <cstdint>

namespace gdi {

// Non-zero while calls are counted (from failGdiCalls to stopGdiFailures): only then does an entry
// point ask further, so that the question costs one load and branch otherwise.
extern std::atomic<uint32_t> gdiCallsWatched __attribute__((visibility("hidden")));

// Takes the lock itself: the entry points ask first, before their own work, so that the address
// they return to is read only when calls are watched.
bool failsOnPurposeNow(standin::GdiCall call, const void* caller) __attribute__((visibility("hidden"), noinline));

// Asked at the top of an entry point, with the address it returns to (whose module may be
// filtered). A macro, so that the address is read only once calls are watched: read up front, it
// would cost every call a frame pointer.
#define GDI_FAILS_ON_PURPOSE(call)                                                          \
    (__builtin_expect(::gdi::gdiCallsWatched.load(std::memory_order_relaxed) != 0, 0) && \
     ::gdi::failsOnPurposeNow(::standin::GdiCall::call, __builtin_return_address(0)))

}  // namespace gdi
