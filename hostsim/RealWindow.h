// The host's real top-level window: made on Windows where a display is there, never in the native build.
#pragma once

#include <string>

#include "Area.h"

namespace hostsim {

class Host;

// A shown top-level window whose client area is width x height and whose procedure hands its paint
// and close to the host; null, with the reason in `why`, where none can be made.
void* openRealWindow(Host& host, int width, int height, const std::string& title, std::string& why);
void destroyRealWindow(void* window);
void invalidateRealWindow(void* window, const Area& area);
// The window's own device context (GetDC), given back with releaseRealWindowDC.
void* realWindowDC(void* window);
void releaseRealWindowDC(void* window, void* dc);
// Whether the window's context collects the bounds of what is drawn into it (SetBoundsRect, GetBoundsRect).
bool realWindowCollectsBounds(void* window);

}  // namespace hostsim
