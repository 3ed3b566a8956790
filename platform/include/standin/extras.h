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

}  // namespace standin
