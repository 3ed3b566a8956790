// Scrolling: the view moves over the surface plane; the tile layer follows by whole tiles and the
// frame buffer by shifting its picture.
#pragma once

#include <cstdint>

#include "engine/SurfaceData.h"

namespace tarnwick {

// Scrolls the view by (dx, dy) surface pixels (negative: left, up), building the buffers first
// when there are none. A ScrollX or ScrollY written through its property since the buffers last
// moved is scrolled to as part of the same call.
void scrollSurface(SurfaceData* surface, int32_t dx, int32_t dy);
// Brings the buffers to a ScrollX or ScrollY written through its property.
void followScroll(SurfaceData* surface);

}  // namespace tarnwick
