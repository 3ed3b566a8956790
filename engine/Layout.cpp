// rebuildBuffers and ensureLayout.
#include "Layout.h"

#include <algorithm>
#include <cstring>

#include "engine/Frame.h"
#include "engine/TileLayer.h"
#include "graphics/GraphicsOps.h"

namespace tarnwick {

namespace {

// The control's size; a rectangle whose far edge lies before its near one counts as empty.
void controlSize(SurfaceData* surface, int16_t& width, int16_t& height) {
    host::HostRect bounds{0, 0, 0, 0};
    host::GetControlBounds(surface->control, &bounds);
    width = static_cast<int16_t>(bounds.right - bounds.left);
    height = static_cast<int16_t>(bounds.bottom - bounds.top);
}

}  // namespace

void releaseBuffers(SurfaceData* surface) {
    ++surface->rebuilds;
    delete surface->frameBuffer;
    surface->frameBuffer = nullptr;
    delete surface->tileBuffer;
    surface->tileBuffer = nullptr;
    delete surface->backdropImage;
    surface->backdropImage = nullptr;
    delete[] surface->dirtyMap;
    surface->dirtyMap = nullptr;
}

void rebuildBuffers(SurfaceData* surface) {
    GraphicsOps* gfx = surface->gfx;
    if (!gfx) return;
    int16_t width, height;
    controlSize(surface, width, height);
    const int16_t depth = static_cast<int16_t>(surface->depth);
    const int w = std::max<int>(0, width), h = std::max<int>(0, height);
    ++surface->rebuilds;

    delete surface->frameBuffer;
    surface->frameBuffer = gfx->newOffscreen(width, height, depth);
    delete surface->tileBuffer;
    surface->tileBuffer = gfx->newOffscreen(static_cast<int16_t>(((w + 63) / 64 + 2) * kTileSize),
                                            static_cast<int16_t>(((h + 63) / 64 + 2) * kTileSize), depth);
    delete surface->backdropImage;
    surface->backdropImage = surface->backdrop ? gfx->newSpriteImage(surface->backdrop, depth, false) : nullptr;

    surface->dirtyCols = (w + kCellSize - 1) / kCellSize;
    surface->dirtyRows = (h + kCellSize - 1) / kCellSize;
    delete[] surface->dirtyMap;
    const size_t cells = static_cast<size_t>(surface->dirtyCols) * static_cast<size_t>(surface->dirtyRows);
    surface->dirtyMap = new uint8_t[cells > 0 ? cells : 1];
    std::memset(surface->dirtyMap, 1, cells);

    paintAllTiles(surface);
    // A PaintTile handler may have rebuilt or closed the surface meanwhile: use what is there now.
    if (surface->frameBuffer && surface->tileBuffer)
        gfx = surface->gfx, gfx->drawImage(surface->tileBuffer, surface->tileOriginX, surface->tileOriginY,
                                           surface->frameBuffer->width, surface->frameBuffer->height,
                                           surface->frameBuffer, 0, 0);
    for (int i = 0; i < surface->sprites.count; ++i) {
        SpriteData* sprite = spriteAt(surface, i);
        if (sprite->onScreen) sprite->dirty = 1;
    }
}

void ensureLayout(SurfaceData* surface) {
    if (!surface->gfx) return;
    int16_t width, height;
    controlSize(surface, width, height);
    if (surface->frameBuffer && surface->frameBuffer->width == width && surface->frameBuffer->height == height) return;
    rebuildBuffers(surface);
}

}  // namespace tarnwick
