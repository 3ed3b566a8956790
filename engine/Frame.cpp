// renderFrame with its six passes over the sprite list, the dirty map and the presentation.
#include "Frame.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/Arithmetic.h"
#include "engine/Layout.h"
#include "engine/OverlapIndex.h"
#include "engine/Rect16.h"
#include "engine/Scroll.h"
#include "graphics/GraphicsOps.h"

namespace tarnwick {

namespace {

int16_t floorCell(int16_t v) { return static_cast<int16_t>(v >= 0 ? v / kCellSize : -((-v + kCellSize - 1) / kCellSize)); }

void present(SurfaceData* surface) {
    host::HostRect bounds{0, 0, 0, 0};
    host::GetControlBounds(surface->control, &bounds);
    const int16_t width = static_cast<int16_t>(bounds.right - bounds.left);
    const int16_t height = static_cast<int16_t>(bounds.bottom - bounds.top);
    std::unique_ptr<ScreenTarget> target(surface->gfx->newScreenTarget(surface->control));
    const int cells = surface->dirtyMap ? surface->dirtyRows * surface->dirtyCols : 0;
    bool allSet = true;
    for (int i = cells - 1; i >= 0; --i)
        if (!surface->dirtyMap[i]) {
            allSet = false;
            break;
        }
    if (allSet) {
        surface->gfx->presentToScreen(surface->frameBuffer, 0, 0, width, height, target.get(), 0, 0);
        for (int i = 0; i < cells; ++i) surface->dirtyMap[i] = 0;
        return;
    }
    for (int r = 0; r < surface->dirtyRows; ++r)
        for (int c = 0; c < surface->dirtyCols; ++c) {
            uint8_t& cell = surface->dirtyMap[r * surface->dirtyCols + c];
            if (!cell) continue;
            cell = 0;
            const int x = kCellSize * c, y = kCellSize * r;
            const int cutWidth = std::min(kCellSize, width - x), cutHeight = std::min(kCellSize, height - y);
            if (cutWidth <= 0 || cutHeight <= 0) continue;
            surface->gfx->presentToScreen(surface->frameBuffer, x, y, cutWidth, cutHeight, target.get(), x, y);
        }
}

}  // namespace

int32_t imageWidth(const SpriteData* sprite) { return sprite->spriteImage ? sprite->spriteImage->width : 0; }
int32_t imageHeight(const SpriteData* sprite) { return sprite->spriteImage ? sprite->spriteImage->height : 0; }

namespace {

// Rectangles are compared in 16 bits, as seen from the view's corner: near the view, where the
// frame needs them, their edges then never wrap, wherever in the surface plane the view is.
struct ViewOrigin {
    int32_t x, y;
};

ViewOrigin originOf(const SpriteData* sprite) {
    return sprite->surface ? ViewOrigin{sprite->surface->scrollX, sprite->surface->scrollY} : ViewOrigin{0, 0};
}

Rect16 currentRect(const SpriteData* s, ViewOrigin o) {
    return rect16(wrapSub(s->x, o.x), wrapSub(s->y, o.y), imageWidth(s), imageHeight(s));
}

Rect16 drawnRect(const SpriteData* s, ViewOrigin o) {
    return rect16(wrapSub(s->drawnX, o.x), wrapSub(s->drawnY, o.y), s->drawnWidth, s->drawnHeight);
}

}  // namespace

bool currentRectsOverlap(const SpriteData* a, const SpriteData* b) {
    const ViewOrigin o = originOf(a);
    return overlap(currentRect(a, o), currentRect(b, o));
}

bool drawnRectsOverlap(const SpriteData* a, const SpriteData* b) {
    const ViewOrigin o = originOf(a);
    return overlap(drawnRect(a, o), drawnRect(b, o));
}

void markDirtyCells(SurfaceData* surface, int16_t x, int16_t y, int16_t width, int16_t height) {
    if (!surface->dirtyMap) return;
    const int16_t right = static_cast<int16_t>(x + width), bottom = static_cast<int16_t>(y + height);
    if (right <= 0 || bottom <= 0) return;
    const int c0 = std::max<int>(0, floorCell(x)), c1 = std::min<int>(surface->dirtyCols - 1, floorCell(right));
    const int r0 = std::max<int>(0, floorCell(y)), r1 = std::min<int>(surface->dirtyRows - 1, floorCell(bottom));
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) surface->dirtyMap[r * surface->dirtyCols + c] = 1;
}

void drawSprite(SurfaceData* surface, SpriteData* sprite) {
    const int32_t relX = wrapSub(sprite->x, surface->scrollX), relY = wrapSub(sprite->y, surface->scrollY);
    const int32_t width = imageWidth(sprite), height = imageHeight(sprite);
    if (sprite->onScreen && sprite->spriteImage) {
        surface->gfx->drawImage(sprite->spriteImage, 0, 0, width, height, surface->frameBuffer, relX, relY);
        markDirtyCells(surface, static_cast<int16_t>(relX), static_cast<int16_t>(relY), static_cast<int16_t>(width),
                       static_cast<int16_t>(height));
    }
    sprite->drawnX = sprite->x;
    sprite->drawnY = sprite->y;
    sprite->drawnWidth = width;
    sprite->drawnHeight = height;
    sprite->dirty = 0;
}

void eraseSprite(SurfaceData* surface, SpriteData* sprite) {
    if (!surface->frameBuffer || !surface->gfx) return;
    ++surface->changes;
    // Where the frame buffer shows it, which lags a ScrollX or ScrollY written since the last frame.
    const ViewBuffer* view = viewBuffer(surface);
    const int32_t relX = wrapSub(sprite->drawnX, view->shownX), relY = wrapSub(sprite->drawnY, view->shownY);
    const int32_t width = sprite->drawnWidth, height = sprite->drawnHeight;
    if (relX >= surface->frameBuffer->width || int64_t{relX} + width < 0 || relY >= surface->frameBuffer->height ||
        int64_t{relY} + height < 0)
        return;
    surface->gfx->drawImage(surface->tileBuffer, relX + surface->tileOriginX, relY + surface->tileOriginY, width, height,
                            surface->frameBuffer, relX, relY);
    markDirtyCells(surface, static_cast<int16_t>(relX), static_cast<int16_t>(relY), static_cast<int16_t>(width),
                   static_cast<int16_t>(height));
}

namespace {

// What a frame reads of each sprite again and again, in one contiguous table per frame.
struct FrameRects {
    Rect16 current;
    Rect16 drawn;
    int32_t priority;
    uint8_t onScreen;
    uint8_t marked;  // mirrors needsDraw while the draws are chosen
};

// Marks `start` and every on-screen sprite of higher priority that overlaps a marked one. The list
// is in ascending priority, so those lie after their marker; an explicit stack instead of recursion
// keeps a long chain of stacked sprites off the host thread's stack. Which sprites end up marked
// does not depend on the order of the walk. Frames raise no events, so nothing re-enters here.
void markInTable(SurfaceData* surface, std::vector<FrameRects>& rects, const OverlapIndex* index, int start) {
    static std::vector<int> pending;
    pending.clear();
    rects[start].marked = 1;
    spriteAt(surface, start)->needsDraw = 1;
    pending.push_back(start);
    const int count = static_cast<int>(rects.size());
    while (!pending.empty()) {
        const int i = pending.back();
        pending.pop_back();
        const FrameRects& below = rects[i];
        auto consider = [&](int j) {
            FrameRects& above = rects[j];
            if (j > i && !above.marked && above.onScreen && above.priority > below.priority &&
                overlap(above.current, below.current)) {
                above.marked = 1;
                spriteAt(surface, j)->needsDraw = 1;
                pending.push_back(j);
            }
        };
        if (index && index->forCandidates(below.current, consider)) continue;
        for (int j = i + 1; j < count; ++j) consider(j);
    }
}

std::vector<FrameRects>& frameRects() {
    static std::vector<FrameRects> rects;
    return rects;
}

}  // namespace

void markSpriteAndAbove(SurfaceData* surface, SpriteData* sprite) {
    int at = surface->sprites.count - 1;
    while (at >= 0 && spriteAt(surface, at) != sprite) --at;
    if (at < 0) {
        sprite->needsDraw = 1;
        return;
    }
    std::vector<FrameRects> rects(surface->sprites.count);
    for (int i = 0; i < surface->sprites.count; ++i) {
        const SpriteData* s = spriteAt(surface, i);
        rects[i] = {currentRect(s, {surface->scrollX, surface->scrollY}), {}, s->priority, s->onScreen, s->needsDraw};
    }
    markInTable(surface, rects, nullptr, at);
}

namespace {

void composePasses(SurfaceData* surface) {
    PtrArray& list = surface->sprites;
    const int32_t viewWidth = surface->frameBuffer->width, viewHeight = surface->frameBuffer->height;

    std::vector<FrameRects>& rects = frameRects();
    rects.resize(list.count);
    for (int i = 0; i < list.count; ++i) {  // 1. classify
        SpriteData* s = spriteAt(surface, i);
        const int32_t relX = wrapSub(s->x, surface->scrollX), relY = wrapSub(s->y, surface->scrollY);
        const int32_t width = imageWidth(s), height = imageHeight(s);
        const ViewOrigin origin{surface->scrollX, surface->scrollY};
        rects[i] = {rect16(relX, relY, width, height), drawnRect(s, origin),
                    s->priority, 0, s->needsDraw};
        s->wasOnScreen = s->onScreen;
        s->onScreen = relX < viewWidth && int64_t{relX} + width >= 0 && relY < viewHeight && int64_t{relY} + height >= 0;
        rects[i].onScreen = s->onScreen;
        if (!s->dirty && (s->x != s->drawnX || s->y != s->drawnY || width != s->drawnWidth || height != s->drawnHeight))
            s->dirty = 1;
    }
    for (int i = 0; i < list.count; ++i) {  // 2. choose erasures
        SpriteData* s = spriteAt(surface, i);
        if (s->dirty && s->wasOnScreen) s->needsErase = 1;
    }
    // 3. repair what the erasures damage; only sprites that were on screen and stay unerased can be damaged
    static std::vector<uint8_t> damageable;
    damageable.assign(list.count, 0);
    bool anyDamageable = false, anyErased = false;
    for (int j = 0; j < list.count; ++j) {
        SpriteData* u = spriteAt(surface, j);
        damageable[j] = u->wasOnScreen && !u->needsErase;
        anyDamageable = anyDamageable || damageable[j];
        anyErased = anyErased || u->needsErase;
    }
    if (anyDamageable && anyErased) {
        static OverlapIndex drawn;
        drawn.build(list.count, [&](int j) { return damageable[j] ? &rects[j].drawn : nullptr; });
        for (int i = 0; i < list.count; ++i) {
            if (!spriteAt(surface, i)->needsErase) continue;
            auto repair = [&](int j) {
                if (damageable[j] && overlap(rects[i].drawn, rects[j].drawn)) spriteAt(surface, j)->dirty = 1;
            };
            if (!drawn.forCandidates(rects[i].drawn, repair))
                for (int j = 0; j < list.count; ++j) repair(j);
        }
    }
    static OverlapIndex onScreen;  // built once a frame, when the first draw is chosen
    bool indexed = false;
    for (int i = 0; i < list.count; ++i) {  // 4. choose draws
        SpriteData* s = spriteAt(surface, i);
        if (!s->onScreen || s->needsDraw || !(!s->wasOnScreen || s->needsErase || s->dirty)) continue;
        if (!indexed) {
            onScreen.build(list.count, [&rects](int j) { return rects[j].onScreen ? &rects[j].current : nullptr; });
            indexed = true;
        }
        markInTable(surface, rects, &onScreen, i);
    }
    for (int i = 0; i < list.count; ++i) {  // 5. erase, all before any drawing
        SpriteData* s = spriteAt(surface, i);
        if (!s->needsErase) continue;
        eraseSprite(surface, s);
        s->needsErase = 0;
    }
    for (int i = 0; i < list.count; ++i) {  // 6. draw in ascending priority
        SpriteData* s = spriteAt(surface, i);
        if (!s->needsDraw) continue;
        drawSprite(surface, s);
        s->needsDraw = 0;
    }
    present(surface);
}

}  // namespace

void renderFrame(SurfaceData* surface) {
    // Scrolling to a ScrollX or ScrollY written since the last frame can raise PaintTile, whose
    // handler may close or rebuild the surface: what the passes use is read after it.
    followScroll(surface);
    if (!surface->frameBuffer || !surface->gfx || !surface->tileBuffer) return;
    ++surface->changes;
    try {
        composePasses(surface);
    } catch (...) {
        // An allocation failed with the flags half way: the next frame draws everything afresh.
        recomposeView(surface);
        throw;
    }
}

}  // namespace tarnwick
