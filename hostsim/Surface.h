// The pixels behind pictures, graphics objects and the window: a DIB section with a context of its own.
#pragma once

#include <windows.h>

#include <cstdint>

#include "HostSim.h"

namespace hostsim {

// A 32-bit top-down DIB with a memory context of its own that keeps it selected.
struct Surface {
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    HDC dc = nullptr;
    uint32_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int depthAsked = 32;
    int descriptionLocks = 0;
};

struct Graphics {
    Surface* surface;
    Ref owner;  // the picture it draws into, locked while the graphics object lives; null for the window
};

Surface* makeSurface(int width, int height);
void destroySurface(Surface* s);

}  // namespace hostsim
