// Off-Windows extras of the stand-in for tests and the demo; not part of the Windows API.
#pragma once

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

// Whether BitBlt uses its loops built on SSSE3 byte shuffles where the processor has them (the
// default). Switched off, every blit takes the plain loops that serve processors without them,
// so that tests check those too.
WINGDIAPI void allowByteShuffles(bool allowed);

// Added to the clock at the start of every PeekMessageA call, so that a run loop sees exactly this
// much simulated time pass per turn without waiting on the wall clock. 0, the default, adds nothing.
WINGDIAPI void setTicksPerPeekMessage(DWORD ticks);

// Called at the start of every PeekMessageA call, after the clock step and before the queue is
// searched, so that what it posts is found by that very call. Its argument counts the calls since
// the hook was set, from 1. PeekMessageA calls made by the hook itself neither step the clock nor
// call it again. An empty function removes the hook.
using PeekMessageHook = std::function<void(unsigned call)>;
WINGDIAPI void setPeekMessageHook(PeekMessageHook hook);

// While set, GetKeyboardState answers FALSE and leaves the caller's buffer untouched.
WINGDIAPI void failGetKeyboardState(bool fail);

// The three above back to their defaults: no clock step, no hook, a working GetKeyboardState.
WINGDIAPI void resetMessageExtras();

}  // namespace standin
