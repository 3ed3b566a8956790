// paintAllTiles and paintTiles: the backdrop repeated over the surface plane, then PaintTile per tile.
#include "TileLayer.h"

#include "engine/Arithmetic.h"
#include "engine/Layout.h"
#include "engine/SurfaceEvents.h"
#include "graphics/GraphicsOps.h"

namespace tarnwick {

namespace {

int64_t floorDiv(int64_t v, int64_t d) { return v >= 0 ? v / d : -1 - (-(v + 1)) / d; }
int64_t floorMod(int64_t v, int64_t d) { return v - d * floorDiv(v, d); }

}  // namespace

int32_t floorTile(int32_t v) { return static_cast<int32_t>(floorDiv(v, kTileSize)); }
int16_t tileIndex(int32_t v) { return static_cast<int16_t>(floorTile(v)); }

void paintAllTiles(SurfaceData* surface) {
    if (!surface->tileBuffer) return;
    paintTiles(surface, 0, 0, surface->tileBuffer->width, surface->tileBuffer->height);
}

// Tile positions are worked out in 64 bits from the 32-bit surface coordinates, so the layer is exact
// wherever the view is: only the column and row that PaintTile receives are 16-bit values and wrap.
void paintTiles(SurfaceData* surface, int32_t x, int32_t y, int32_t w, int32_t h) {
    Offscreen* buffer = surface->tileBuffer;
    if (!buffer || !surface->gfx) return;
    const int64_t wx = wrapSub(wrapAdd(x, surface->scrollX), surface->tileOriginX);
    const int64_t wy = wrapSub(wrapAdd(y, surface->scrollY), surface->tileOriginY);
    const int64_t col0 = floorDiv(wx, kTileSize), col1 = floorDiv(wx + w, kTileSize);
    const int64_t row0 = floorDiv(wy, kTileSize), row1 = floorDiv(wy + h, kTileSize);
    const int32_t bx0 = static_cast<int32_t>(kTileSize * col0 - wx + x);
    const int32_t by0 = static_cast<int32_t>(kTileSize * row0 - wy + y);
    if (Offscreen* backdrop = surface->backdropImage; backdrop && backdrop->width > 0 && backdrop->height > 0)
        surface->gfx->tileCopy(backdrop, static_cast<int32_t>(floorMod(kTileSize * col0, backdrop->width)),
                               static_cast<int32_t>(floorMod(kTileSize * row0, backdrop->height)),
                               static_cast<int32_t>((col1 - col0 + 1) * kTileSize),
                               static_cast<int32_t>((row1 - row0 + 1) * kTileSize), buffer, bx0, by0);
    host::HostFunction handler = eventHandler(surface, SurfaceEvent::PaintTile);
    if (!handler) return;
    const uint16_t changes = surface->changes;
    int32_t ty = by0;
    for (int64_t row = row0; row <= row1; ++row, ty += kTileSize) {
        int32_t tx = bx0;
        for (int64_t column = col0; column <= col1; ++column, tx += kTileSize) {
            buffer->paintTile(handler, surface->control, static_cast<int16_t>(column), static_cast<int16_t>(row), tx, ty);
            // The handler may have rebuilt, scrolled, drawn or closed the surface: the old buffer may be
            // gone or moved (and a new one may sit at its address), and the caller starts again.
            if (surface->changes != changes || surface->tileBuffer != buffer) return;
        }
    }
}

}  // namespace tarnwick
