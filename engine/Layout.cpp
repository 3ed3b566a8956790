// rebuildBuffers and ensureLayout.
#include "Layout.h"

#include <algorithm>
#include <cstring>

#include "engine/Frame.h"
#include "engine/TileLayer.h"
#include "graphics/GraphicsOps.h"

namespace tarnwick {

namespace {

constexpr int kRepaintAttempts = 4;

// The tile origin keeps its place unless a ScrollX or ScrollY written through its property moved the
// view off the tiles' 64-pixel grid in the buffer: then it moves to the grid, within 0 to 128.
int32_t alignedOrigin(int32_t origin, int32_t scroll) {
    const int32_t off = static_cast<int32_t>((static_cast<uint32_t>(scroll) - static_cast<uint32_t>(origin)) & 63u);
    const int32_t aligned = origin + off;
    return aligned > 2 * kTileSize ? aligned - kTileSize : aligned;
}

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
    ++surface->changes;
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
    const uint8_t rebuilds = ++surface->rebuilds;
    ++surface->changes;
    surface->tileOriginX = alignedOrigin(surface->tileOriginX, surface->scrollX);
    surface->tileOriginY = alignedOrigin(surface->tileOriginY, surface->scrollY);

    delete surface->frameBuffer;
    surface->frameBuffer = new ViewBuffer(width, height, depth, surface->scrollX, surface->scrollY);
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

    // A PaintTile handler may rebuild or close the surface, which then painted what it needed itself,
    // or scroll or draw it, which leaves the layer half painted or moved: paint it all again (a few
    // times at most, against a handler that does so whenever it paints).
    for (int attempt = 0; attempt < kRepaintAttempts; ++attempt) {
        const uint16_t changes = surface->changes;
        paintAllTiles(surface);
        if (surface->rebuilds != rebuilds) return;
        if (surface->changes == changes) break;
    }
    surface->gfx->drawImage(surface->tileBuffer, surface->tileOriginX, surface->tileOriginY,
                            surface->frameBuffer->width, surface->frameBuffer->height, surface->frameBuffer, 0, 0);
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
