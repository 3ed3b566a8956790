// The surface's buffers: frame buffer, tile buffer, backdrop image and dirty map, sized to the control.
#pragma once

#include "engine/SurfaceData.h"

namespace tarnwick {

constexpr int kTileSize = 64;

// Makes all four anew from the control's current size and paints the whole background.
void rebuildBuffers(SurfaceData* surface);
// Rebuilds only when the frame buffer no longer has the control's size.
void ensureLayout(SurfaceData* surface);
// Destroys the buffers and the map (the surface's close).
void releaseBuffers(SurfaceData* surface);

}  // namespace tarnwick
