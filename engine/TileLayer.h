// The tile layer: 64x64 tiles on a fixed grid of surface coordinates, filled from the repeated
// backdrop and by the program's PaintTile event.
#pragma once

#include <cstdint>

#include "engine/SurfaceData.h"

namespace tarnwick {

// floor(v / 64), rounding towards minus infinity, for every 32-bit v.
int32_t floorTile(int32_t v);
// The same as a 16-bit tile index, the form in which the PaintTile event receives it.
int16_t tileIndex(int32_t v);
void paintAllTiles(SurfaceData* surface);
// Repaints every tile that touches the closed rectangle (x, y) to (x + w, y + h) of the tile buffer.
void paintTiles(SurfaceData* surface, int32_t x, int32_t y, int32_t w, int32_t h);

}  // namespace tarnwick
