// Off-Windows extras of the stand-in for tests and the demo; not part of the Windows API.
#pragma once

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

}  // namespace standin
