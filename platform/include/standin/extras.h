// Off-Windows extras of the stand-in for tests and the demo; not part of the Windows API.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "wintypes.h"

namespace standin {

// The clock behind GetTickCount; it moves only when set or advanced.
WINGDIAPI void setTickCount(DWORD ticks);
WINGDIAPI void advanceTickCount(DWORD ticks);

// Every OutputDebugStringA call of the process, one entry per call, oldest first.
WINGDIAPI std::vector<std::string> debugOutput();
WINGDIAPI void clearDebugOutput();

// The variants of BitBlt's row loops, each for the instructions of a processor generation. By
// default every blit uses the best one the processor runs, picked once per process from what it
// reports; tests force each in turn, so that no variant goes untested.
enum class RowLoops { Best, Plain, Ssse3, Avx2, Avx512 };
// Whether this processor (and this build) runs the variant; Best always runs.
WINGDIAPI bool rowLoopsRunHere(RowLoops loops);
// Every blit from now on uses the variant; false, and nothing changed, where it does not run.
WINGDIAPI bool useRowLoops(RowLoops loops);
// The variant in use: "plain", "ssse3", "avx2" or "avx512".
WINGDIAPI const char* rowLoopsInUse();

// Whether BitBlt may use its loops built on byte shuffles (SSSE3 and later) where the processor
// has them (the default). Switched off, every blit takes the plain loops that serve processors
// without them: useRowLoops (RowLoops::Plain), and back to RowLoops::Best.
WINGDIAPI void allowByteShuffles(bool allowed);

// The bytes that BitBlt reads and writes, for benchmarks: counted only while switched on (off, the
// default, costs one test a blit). Per blit, after clipping: what its operation needs (the source
// rows, the destination where the operation reads it, the destination written) and what the raster
// engine moved for it, which adds the rows it converts through in between where it takes such a way.
enum class BlitKind { SameFormat, MonoIntoColour, ColourConversion, IntoMono };
constexpr int kBlitKinds = 4;
struct BlitTraffic {
    // Class k holds the blits whose block (a destination row; the whole rectangle where one copy
    // moves it in one piece) has 2^k to 2^(k+1) - 1 bytes; the last class all longer ones too.
    static constexpr int kBlockClasses = 24;
    uint64_t blits = 0;
    uint64_t neededBytes = 0;
    uint64_t movedBytes = 0;
    uint64_t neededByBlock[kBlockClasses] = {};
    uint64_t neededByKind[kBlitKinds] = {};
};
// On: the counts start from zero. Off: they stop (and read as zero).
WINGDIAPI void countBlitTraffic(bool on);
WINGDIAPI BlitTraffic blitTraffic();

// Added to the clock at the start of every PeekMessageA call, so that a run loop sees exactly this
// much simulated time pass per turn without waiting on the wall clock. 0, the default, adds nothing.
WINGDIAPI void setTicksPerPeekMessage(DWORD ticks);

// Called at the start of every PeekMessageA call, after the clock step and before the queue is
// searched, so that what it posts is found by that very call. Its argument counts the calls since
// the hook was set, from 1. PeekMessageA calls made by the hook itself neither step the clock nor
// call it again. An empty function removes the hook.
using PeekMessageHook = std::function<void(unsigned call)>;
WINGDIAPI void setPeekMessageHook(PeekMessageHook hook);

// A key pressed (again, while held: the keyboard's repeat) or let go, as the system delivers it to
// the window that has the keyboard focus: WM_KEYDOWN or WM_KEYUP (WM_SYSKEYDOWN and WM_SYSKEYUP for
// Alt and F10) for `window` joins the thread's queue, with the repeat count 1 and the previous state
// and transition bits in lParam, and the asynchronous state changes at once. The thread's state
// (GetKeyboardState, GetKeyState) changes only as PeekMessageA takes the message with PM_REMOVE, as
// on Windows; a message posted with PostMessageA never changes it. A side's key (VK_LSHIFT) arrives
// as the generic one (VK_SHIFT) and sets both; a generic one counts as the left side's.
WINGDIAPI void typeKey(HWND window, int virtualKey, bool down);

// While set, GetKeyboardState answers FALSE and leaves the caller's buffer untouched.
WINGDIAPI void failGetKeyboardState(bool fail);

// The three above back to their defaults: no clock step, no hook, a working GetKeyboardState.
WINGDIAPI void resetMessageExtras();

// GDI objects of the process by kind, as a handle quota counts them. The stock 1 x 1 bitmap that
// fresh contexts share belongs to the system and is not among them; a bitmap deleted while it is
// selected counts until its context lets it go. (The host simulator's window and pictures keep
// memory contexts and DIB sections of their own, which count here like any others.)
struct GdiObjectCounts {
    unsigned memoryDCs = 0;    // made by CreateCompatibleDC and not yet deleted
    unsigned dibSections = 0;  // made by CreateDIBSection
    unsigned bitmaps = 0;      // device-dependent bitmaps made by CreateBitmap (monochrome masks)
    unsigned total = 0;        // all of them

    friend bool operator==(const GdiObjectCounts& a, const GdiObjectCounts& b) {
        return a.memoryDCs == b.memoryDCs && a.dibSections == b.dibSections && a.bitmaps == b.bitmaps &&
               a.total == b.total;
    }
    friend bool operator!=(const GdiObjectCounts& a, const GdiObjectCounts& b) { return !(a == b); }
};

// The objects alive now.
WINGDIAPI GdiObjectCounts gdiObjectCounts();
// The most of each kind, and in all, that were alive at once since the process started or the
// last resetGdiObjectPeaks (each field on its own: the peak total need not be the peaks' sum).
WINGDIAPI GdiObjectCounts gdiObjectPeaks();
// Peaks down to the objects alive now.
WINGDIAPI void resetGdiObjectPeaks();

// The most GDI objects the process may hold at once: 10 000 unless set, as on Windows. Past it
// CreateCompatibleDC, CreateDIBSection and CreateBitmap answer null and leave the thread's last
// error as it was (the system documents no code for this failure, and Wine's GDI sets none when its
// handle table is full). 0 gives back the default; a quota below the objects alive lets none be
// made until enough of them are deleted.
WINGDIAPI void setGdiObjectQuota(unsigned quota);
WINGDIAPI unsigned gdiObjectQuota();

// GDI calls made to fail on purpose, as they fail when the system runs short: a creation answers
// null (the last error left as it was, as at the quota), SelectObject null, BitBlt FALSE; the call
// does nothing else. WindowDC is the device context of the host's window, which the host simulator
// hands out (see windowDCFails).
enum class GdiCall { CreateCompatibleDC, CreateDIBSection, CreateBitmap, SelectObject, BitBlt, WindowDC };
constexpr int kGdiCallKinds = 6;
// "CreateCompatibleDC", ..., "WindowDC".
WINGDIAPI const char* gdiCallName(GdiCall call);

// When the calls of one kind fail, counting them from the moment it is set.
struct GdiFailure {
    enum class When { Never, Always, Nth, AtRandom };
    When when = When::Never;
    unsigned nth = 0;       // Nth: this call fails (the first is 1), every other succeeds
    uint64_t seed = 0;      // AtRandom: each call fails with this chance in percent, from this seed
    unsigned percent = 0;

    static GdiFailure never() { return {}; }
    static GdiFailure always() { return {When::Always, 0, 0, 0}; }
    static GdiFailure onCall(unsigned n) { return {When::Nth, n, 0, 0}; }
    static GdiFailure atRandom(uint64_t seed, unsigned percent) { return {When::AtRandom, 0, seed, percent}; }
};

// From now on the calls of the kind are counted and fail as `failure` says (never() only counts
// them), until stopGdiFailures. Setting a kind again starts its counts afresh.
WINGDIAPI void failGdiCalls(GdiCall call, GdiFailure failure);
// No call fails or is counted any more, from any module.
WINGDIAPI void stopGdiFailures();
// The calls of the kind counted since its failure was set, and how many of them failed; they stay
// readable after stopGdiFailures.
WINGDIAPI unsigned gdiCallsMade(GdiCall call);
WINGDIAPI unsigned gdiCallsFailed(GdiCall call);
// Only calls made from the code of the module (executable or library) that holds this address are
// counted and fail: the plug-in's calls fail while the host's own drawing, which the plug-in cannot
// see fail, goes on. Null: calls from anywhere (the default, and after stopGdiFailures). False, and
// nothing changed, when no loaded module holds the address. The window's context is not filtered.
WINGDIAPI bool failOnlyCallsFrom(const void* addressInModule);
// Asked by the host simulator each time it hands plug-in code the device context of its window:
// true when this one is to fail (GdiCall::WindowDC), counted as the stand-in's own calls are.
WINGDIAPI bool windowDCFails();

// "3 memory DCs, 2 DIB sections, 1 bitmap, 6 in all", for failure messages and tables.
inline std::string describe(const GdiObjectCounts& c) {
    auto some = [](unsigned n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    return some(c.memoryDCs, "memory DC", "memory DCs") + ", " + some(c.dibSections, "DIB section", "DIB sections") +
           ", " + some(c.bitmaps, "bitmap", "bitmaps") + ", " + std::to_string(c.total) + " in all";
}

}  // namespace standin
