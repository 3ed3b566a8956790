// scrollSurface: the tile layer shifted and painted by whole tiles, the frame buffer shifted and its
// uncovered strips refilled, and the sprites cut by an incoming edge marked for drawing.
#include "Scroll.h"

#include <algorithm>

#include "engine/Arithmetic.h"
#include "engine/DrawMarks.h"
#include "engine/Frame.h"
#include "engine/Layout.h"
#include "engine/Rect16.h"
#include "engine/TileLayer.h"
#include "graphics/GraphicsOps.h"

namespace tarnwick {

namespace {

constexpr int32_t kMargin = 2 * kTileSize;  // the view's corner stays within 0 to 128 of the buffer
// A jump of more 64-pixel steps than this (some 4096 pixels) paints only the steps whose tiles the buffer
// still holds when the jump ends: the tiles of the earlier ones would be shifted out before anyone
// saw them, at a PaintTile event each.
constexpr int64_t kLongJumpSteps = 64;

// The 64-pixel steps that bring an origin back into 0 to 128: positive to the right, negative left.
int64_t stepsBack(int64_t origin) {
    if (origin < 0) return (-origin + kTileSize - 1) / kTileSize;
    if (origin > kMargin) return -((origin - kMargin + kTileSize - 1) / kTileSize);
    return 0;
}

// Moves one axis of the tile layer by whole tiles until its origin lies within the margin again,
// painting the column or row that each shift uncovers. False when a PaintTile handler changed the
// buffers on the way (see SurfaceData::changes).
bool settleAxis(SurfaceData* surface, int32_t& origin, int64_t target, bool horizontal, uint16_t changes) {
    int64_t steps = stepsBack(target);
    const int64_t along = horizontal ? surface->tileBuffer->width / kTileSize : surface->tileBuffer->height / kTileSize;
    if (steps > kLongJumpSteps || -steps > kLongJumpSteps) {
        const int64_t skipped = (steps > 0 ? steps : -steps) - along;
        target += (steps > 0 ? kTileSize : -kTileSize) * skipped;
        steps = stepsBack(target);
    }
    origin = static_cast<int32_t>(target);
    for (; steps != 0; steps += steps > 0 ? -1 : 1) {
        Offscreen* tiles = surface->tileBuffer;
        const int16_t shift = static_cast<int16_t>(steps > 0 ? kTileSize : -kTileSize);
        const int32_t farEdge = (horizontal ? tiles->width : tiles->height) - (kTileSize - 1);
        if (horizontal) tiles->scrollContents(shift, 0);
        else tiles->scrollContents(0, shift);
        origin += shift;
        if (horizontal) paintTiles(surface, steps > 0 ? 0 : farEdge, 0, steps > 0 ? 1 : 0, tiles->height);
        else paintTiles(surface, 0, steps > 0 ? 0 : farEdge, tiles->width, steps > 0 ? 1 : 0);
        if (surface->changes != changes) return false;
    }
    return true;
}

// Shifts the composed view against the scroll and refills the strips that came in from the tile
// layer, then marks the whole view for presentation and the sprites cut at an incoming edge.
void scrollFrame(SurfaceData* surface, int32_t dx, int32_t dy, int32_t oldX, int32_t oldY) {
    ViewBuffer* view = viewBuffer(surface);
    Offscreen* tiles = surface->tileBuffer;
    const int32_t width = view->width, height = view->height;
    // A shift by the whole view or more keeps nothing: the incoming strip is then the whole view.
    const int32_t sx = std::clamp(dx, -width, width), sy = std::clamp(dy, -height, height);
    view->scrollContents(static_cast<int16_t>(-sx), static_cast<int16_t>(-sy));
    GraphicsOps* gfx = surface->gfx;
    const int32_t ox = surface->tileOriginX, oy = surface->tileOriginY;
    if (sx < 0) gfx->drawImage(tiles, ox, oy, -sx, height, view, 0, 0);
    if (sx > 0) gfx->drawImage(tiles, width - sx + ox, oy, sx, height, view, width - sx, 0);
    if (sy < 0) gfx->drawImage(tiles, ox, oy, width, -sy, view, 0, 0);
    if (sy > 0) gfx->drawImage(tiles, ox, height - sy + oy, width, sy, view, 0, height - sy);
    markDirtyCells(surface, 0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height));
    // The shown sprites, which the last frame noted, give the cut ones and all that a cut sprite
    // can pass its mark on to; the marks are then passed among those alone. Only before the first
    // frame into this buffer, or after one that failed, does the whole list have to be walked.
    try {
        DrawMarks& marks = view->marks;
        marks.begin();
        const int32_t newX = surface->scrollX, newY = surface->scrollY;
        auto note = [&](SpriteData* sprite) {
            if (!sprite->onScreen) return;
            const int32_t w = imageWidth(sprite), h = imageHeight(sprite);
            const int place = marks.add(sprite, rect16(wrapSub(sprite->x, newX), wrapSub(sprite->y, newY), w, h));
            const int64_t px = wrapSub(sprite->x, oldX), py = wrapSub(sprite->y, oldY);
            if ((dx > 0 && px + w > width) || (dx < 0 && px < 0) || (dy > 0 && py + h > height) || (dy < 0 && py < 0))
                marks.start(place);
        };
        if (!view->onScreenSprites.forEach(note))
            for (int i = 0; i < surface->sprites.count; ++i) note(spriteAt(surface, i));
        marks.finish();
    } catch (...) {
        // Some cut sprites could not be marked: the next frame draws everything afresh.
        recomposeView(surface);
        throw;
    }
}

}  // namespace

void scrollSurface(SurfaceData* surface, int32_t dx, int32_t dy) {
    if (!surface->tileBuffer) rebuildBuffers(surface);
    if (!surface->tileBuffer) return;
    ViewBuffer* view = viewBuffer(surface);
    if (view) {
        dx = wrapAdd(dx, wrapSub(surface->scrollX, view->shownX));
        dy = wrapAdd(dy, wrapSub(surface->scrollY, view->shownY));
        surface->scrollX = view->shownX;
        surface->scrollY = view->shownY;
    }
    if (dx == 0 && dy == 0) return;
    const int32_t oldX = surface->scrollX, oldY = surface->scrollY;
    // The scroll counts as made from here on, so that a scroll or a frame reached from a PaintTile
    // handler below does not take it for one written through the properties.
    if (view) {
        view->shownX = wrapAdd(oldX, dx);
        view->shownY = wrapAdd(oldY, dy);
    }
    const uint16_t changes = ++surface->changes;
    surface->scrollX = wrapAdd(oldX, dx);
    bool settled = settleAxis(surface, surface->tileOriginX, int64_t{surface->tileOriginX} + dx, true, changes);
    const bool vertical = settled;
    if (settled) {
        surface->scrollY = wrapAdd(surface->scrollY, dy);
        settled = settleAxis(surface, surface->tileOriginY, int64_t{surface->tileOriginY} + dy, false, changes);
    }
    if (settled) {
        if (surface->frameBuffer) scrollFrame(surface, dx, dy, oldX, oldY);
        return;
    }
    // A PaintTile handler rebuilt, scrolled, drew or closed the surface half way: finish the
    // scroll's values and, if the surface is still open, build the layer and the view afresh there.
    if (!vertical) surface->scrollY = wrapAdd(surface->scrollY, dy);
    surface->tileOriginX = static_cast<int32_t>(surface->tileOriginX + kTileSize * stepsBack(surface->tileOriginX));
    surface->tileOriginY = static_cast<int32_t>(surface->tileOriginY + kTileSize * stepsBack(surface->tileOriginY));
    if (surface->gfx && surface->tileBuffer) rebuildBuffers(surface);
}

void followScroll(SurfaceData* surface) {
    ViewBuffer* view = viewBuffer(surface);
    if (view && surface->tileBuffer && (surface->scrollX != view->shownX || surface->scrollY != view->shownY))
        scrollSurface(surface, 0, 0);
}

}  // namespace tarnwick
