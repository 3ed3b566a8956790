// The SpriteSurface control as the host sees it: its records, accessors, handlers and methods.
#pragma once

#include <cstdint>

#include "engine/SurfaceData.h"
#include "host/Records.h"

namespace tarnwick {

extern host::ControlRecord surfaceControl;

// The param of the four bound properties: which bound the shared accessors read or write.
enum BoundSelector : int32_t { kBoundLeft = 0, kBoundTop = 1, kBoundWidth = 2, kBoundHeight = 3 };

SurfaceData* surfaceData(host::HostRef control);

void surfaceConstructor(host::HostRef control);
void setDepth(host::HostRef control, int32_t param, int32_t value);
void setBackdrop(host::HostRef control, int32_t param, host::HostRef picture);
int32_t getSurfaceBound(host::HostRef control, int32_t selector);
void setSurfaceBound(host::HostRef control, int32_t selector, int32_t value);

// Behaviour handlers.
void surfaceOpen(host::HostRef control);
void surfaceClose(host::HostRef control);
void surfaceRedraw(host::HostRef control);

// Methods.
void run(host::HostRef control);
void stop(host::HostRef control);  // also bound to Close
host::HostRef newSprite(host::HostRef control, host::HostRef image, int32_t x, int32_t y);
void attach(host::HostRef control, host::HostRef sprite);
void scroll(host::HostRef control, int32_t dx, int32_t dy);
void update(host::HostRef control);

// One frame: compose and show it, raise its Collision events, then refresh the keys and raise NextFrame.
void composeFrame(SurfaceData* surface);
// The end of every frame: the key refresh and the program's NextFrame.
void endFrame(SurfaceData* surface);

// Depth as stored: 0, 8, 16 or 32.
int32_t quantiseDepth(int32_t value);

}  // namespace tarnwick
