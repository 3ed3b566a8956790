// The SpriteSurface events: their records (the host writes their keys) and how the engine raises them.
#pragma once

#include "engine/SurfaceData.h"
#include "host/Records.h"

namespace tarnwick {

enum class SurfaceEvent { PaintTile = 0, NextFrame = 1, Collision = 2 };
constexpr int kSurfaceEventCount = 3;

extern host::EventRecord surfaceEvents[kSurfaceEventCount];

// The program's handler for this control's event, or null when it has none.
host::HostFunction eventHandler(const SurfaceData* surface, SurfaceEvent event);

}  // namespace tarnwick
