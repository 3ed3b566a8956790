// paintAllTiles and paintTiles: the backdrop repeated over the surface plane, then PaintTile per tile.
#include "TileLayer.h"

#include "engine/Arithmetic.h"
#include "engine/Layout.h"
#include "graphics/GraphicsOps.h"
#include "engine/SurfaceEvents.h"

namespace tarnwick {

int16_t tileIndex(int32_t v) {
    return static_cast<int16_t>(v >= 0 ? v / kTileSize : -((-v + kTileSize - 1) / kTileSize));
}

void paintAllTiles(SurfaceData* surface) {
    if (!surface->tileBuffer) return;
    paintTiles(surface, 0, 0, surface->tileBuffer->width, surface->tileBuffer->height);
}

void paintTiles(SurfaceData* surface, int32_t x, int32_t y, int32_t w, int32_t h) {
    Offscreen* buffer = surface->tileBuffer;
    if (!buffer || !surface->gfx) return;
    const int32_t wx = wrapSub(wrapAdd(x, surface->scrollX), surface->tileOriginX);
    const int32_t wy = wrapSub(wrapAdd(y, surface->scrollY), surface->tileOriginY);
    const int16_t col0 = tileIndex(wx), col1 = tileIndex(wrapAdd(wx, w));
    const int16_t row0 = tileIndex(wy), row1 = tileIndex(wrapAdd(wy, h));
    const int16_t bx0 = static_cast<int16_t>(wrapAdd(wrapSub(kTileSize * col0, surface->scrollX), surface->tileOriginX));
    const int16_t by0 = static_cast<int16_t>(wrapAdd(wrapSub(kTileSize * row0, surface->scrollY), surface->tileOriginY));
    if (surface->backdropImage)
        surface->gfx->tileCopy(surface->backdropImage, static_cast<int16_t>(kTileSize * col0),
                               static_cast<int16_t>(kTileSize * row0), (col1 - col0 + 1) * kTileSize,
                               (row1 - row0 + 1) * kTileSize, buffer, bx0, by0);
    host::HostFunction handler = eventHandler(surface, SurfaceEvent::PaintTile);
    if (!handler) return;
    const uint8_t generation = surface->rebuilds;
    int32_t ty = by0;
    for (int row = row0; row <= row1; ++row, ty += kTileSize) {
        int32_t tx = bx0;
        for (int column = col0; column <= col1; ++column, tx += kTileSize) {
            buffer->paintTile(handler, surface->control, static_cast<int16_t>(column), static_cast<int16_t>(row), tx, ty);
            // The handler may have rebuilt the buffers or closed the surface: the old buffer is gone
            // (and a new one may sit at its address).
            if (surface->rebuilds != generation || surface->tileBuffer != buffer) return;
        }
    }
}

}  // namespace tarnwick
