// GDI calls made to fail on purpose: every call of a kind, the nth, or at random from a seed, and
// only those made from one module's code where a test asks for it.
#include "Failures.h"

#include <link.h>

#include "Lock.h"

namespace gdi {

// Decides for each kind of GDI call whether it fails, and counts the calls judged and those
// failed. A test sets a plan per kind and may narrow the watch to one module's code; entry points
// check gdiCallsWatched without the lock and, when it is set, have decide() consult the plan.
// Plans, counts and code ranges are shared by all threads and used only under gdiLock.
std::atomic<uint32_t> gdiCallsWatched{0};

namespace {

using standin::GdiCall;
using standin::GdiFailure;

struct Plan {
    bool watched;
    GdiFailure failure;
    uint64_t random;  // splitmix64's state
    uint32_t made, failed;
};

// The code of the module whose calls alone are watched; no ranges: calls from anywhere.
struct CodeRange {
    uintptr_t start, end;
};
constexpr int kMaxRanges = 8;

// Plain data with no destructor, like the object table: it serves until the process is gone.
struct Failures {
    Plan plans[standin::kGdiCallKinds];
    CodeRange ranges[kMaxRanges];
    int rangeCount;
} failures;

uint64_t nextRandom(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

bool fromWatchedCode(const void* caller) {
    if (failures.rangeCount == 0) return true;
    const auto address = reinterpret_cast<uintptr_t>(caller);
    for (int i = 0; i < failures.rangeCount; ++i)
        if (address >= failures.ranges[i].start && address < failures.ranges[i].end) return true;
    return false;
}

// Finds the loaded module with a segment holding the address, and takes its code segments.
struct ModuleSearch {
    uintptr_t address;
    CodeRange found[kMaxRanges];
    int count;
};

int searchModule(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<ModuleSearch*>(data);
    bool holds = false;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        holds = holds || (segment.p_type == PT_LOAD && search->address >= start && search->address < start + segment.p_memsz);
    }
    // Zero sends dl_iterate_phdr on to the next module; the 1 below ends the walk and becomes its
    // result.
    if (!holds) return 0;
    // Only executable segments are kept, as return addresses are compared with them; any beyond
    // kMaxRanges are left out.
    for (int i = 0; i < info->dlpi_phnum && search->count < kMaxRanges; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
        const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        search->found[search->count++] = {start, start + segment.p_memsz};
    }
    return 1;
}

}  // namespace

namespace {

bool decide(GdiCall call, const void* caller) {
    Plan& plan = failures.plans[static_cast<int>(call)];
    // WindowDC skips the module filter because windowDCFails has no caller address to give. A call
    // filtered out here is not counted and draws no random number, so it shifts neither the nth
    // call nor the random sequence.
    if (!plan.watched || (call != GdiCall::WindowDC && !fromWatchedCode(caller))) return false;
    ++plan.made;
    bool fails = false;
    switch (plan.failure.when) {
        case GdiFailure::When::Never: break;
        case GdiFailure::When::Always: fails = true; break;
        // This call is already in made, so nth counts from 1: with nth 3, two calls pass, the
        // third fails and the fourth passes again.
        case GdiFailure::When::Nth: fails = plan.made == plan.failure.nth; break;
        // With percent 25, remainders 0 to 24 fail; 0 never fails and 100 always does.
        case GdiFailure::When::AtRandom: fails = nextRandom(plan.random) % 100 < plan.failure.percent; break;
    }
    plan.failed += fails;
    return fails;
}

}  // namespace

bool failsOnPurposeNow(GdiCall call, const void* caller) {
    // The lock does not nest, so the caller must not hold it yet. If stopGdiFailures ran since the
    // caller's unlocked check, decide() finds the plan unwatched and answers false.
    GdiHold hold(gdiLock);
    return decide(call, caller);
}

}  // namespace gdi

namespace standin {

using namespace gdi;

const char* gdiCallName(GdiCall call) {
    static const char* const names[kGdiCallKinds] = {"CreateCompatibleDC", "CreateDIBSection", "CreateBitmap",
                                                     "SelectObject",       "BitBlt",           "WindowDC"};
    const int i = static_cast<int>(call);
    return i >= 0 && i < kGdiCallKinds ? names[i] : "?";
}

void failGdiCalls(GdiCall call, GdiFailure failure) {
    GdiHold hold(gdiLock);
    const int i = static_cast<int>(call);
    if (i < 0 || i >= kGdiCallKinds) return;
    // Setting a plan again restarts its counts and its random sequence; other kinds and the module
    // filter stay as they are.
    failures.plans[i] = Plan{true, failure, failure.seed, 0, 0};
    gdiCallsWatched = 1;
}

void stopGdiFailures() {
    GdiHold hold(gdiLock);
    // Only the flag is cleared, so the counts can still be read after stopping.
    for (Plan& plan : failures.plans) plan.watched = false;
    failures.rangeCount = 0;
    gdiCallsWatched = 0;
}

unsigned gdiCallsMade(GdiCall call) {
    GdiHold hold(gdiLock);
    const int i = static_cast<int>(call);
    return i >= 0 && i < kGdiCallKinds ? failures.plans[i].made : 0;
}

unsigned gdiCallsFailed(GdiCall call) {
    GdiHold hold(gdiLock);
    const int i = static_cast<int>(call);
    return i >= 0 && i < kGdiCallKinds ? failures.plans[i].failed : 0;
}

bool failOnlyCallsFrom(const void* addressInModule) {
    GdiHold hold(gdiLock);
    if (!addressInModule) {
        failures.rangeCount = 0;
        return true;
    }
    ModuleSearch search{reinterpret_cast<uintptr_t>(addressInModule), {}, 0};
    // On failure the earlier filter stays in force, since the ranges are replaced only after a
    // successful search.
    if (!dl_iterate_phdr(searchModule, &search) || search.count == 0) return false;
    for (int i = 0; i < search.count; ++i) failures.ranges[i] = search.found[i];
    failures.rangeCount = search.count;
    return true;
}

bool windowDCFails() {
    GdiHold hold(gdiLock);
    return gdiCallsWatched && decide(GdiCall::WindowDC, nullptr);
}

}  // namespace standin
