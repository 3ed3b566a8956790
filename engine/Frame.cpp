// renderFrame: its six passes (one walk of the whole list, the rest among the sprites at the view) and the presentation.
#include "Frame.h"

#include <algorithm>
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

// Copies the dirty cells, or the whole control when every cell is dirty, and clears them. Answers
// whether the screen missed one of the copies.
bool presentDirtyCells(SurfaceData* surface, ScreenTarget* target, int16_t width, int16_t height) {
    const int cells = surface->dirtyMap ? surface->dirtyRows * surface->dirtyCols : 0;
    bool allSet = true;
    for (int i = cells - 1; i >= 0; --i)
        if (!surface->dirtyMap[i]) {
            allSet = false;
            break;
        }
    if (allSet) {
        const bool missed = surface->gfx->presentToScreen(surface->frameBuffer, 0, 0, width, height, target, 0, 0);
        for (int i = 0; i < cells; ++i) surface->dirtyMap[i] = 0;
        return missed;
    }
    bool missed = false;
    for (int r = 0; r < surface->dirtyRows; ++r)
        for (int c = 0; c < surface->dirtyCols; ++c) {
            uint8_t& cell = surface->dirtyMap[r * surface->dirtyCols + c];
            if (!cell) continue;
            cell = 0;
            const int x = kCellSize * c, y = kCellSize * r;
            const int cutWidth = std::min(kCellSize, width - x), cutHeight = std::min(kCellSize, height - y);
            if (cutWidth <= 0 || cutHeight <= 0) continue;
            missed = surface->gfx->presentToScreen(surface->frameBuffer, x, y, cutWidth, cutHeight, target, x, y) || missed;
        }
    return missed;
}

void present(SurfaceData* surface) {
    host::HostRect bounds{0, 0, 0, 0};
    host::GetControlBounds(surface->control, &bounds);
    const int16_t width = static_cast<int16_t>(bounds.right - bounds.left);
    const int16_t height = static_cast<int16_t>(bounds.bottom - bounds.top);
    ScreenTarget target = surface->gfx->screenTarget(surface->control);
    // What the screen missed is presented whole by the next frame.
    if (presentDirtyCells(surface, &target, width, height)) markDirtyCells(surface, 0, 0, width, height);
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

// The frame's tables, kept from frame to frame so that a frame allocates nothing once the list
// has reached its size.
struct FrameTables {
    std::vector<FrameRects> rects;
    std::vector<SpriteData*> sprites;
    std::vector<uint8_t> damageable;
    std::vector<int> erased;
    std::vector<int> unsettled;  // positions in the list
    GrowingOverlapIndex erasing, drawing;
};

FrameTables& frameTables() {
    static FrameTables tables;
    return tables;
}

}  // namespace

namespace {

// How many sprites ahead of the walk the start of their records, where the position lies, is fetched.
constexpr int kFetchAhead = 32;

// Whether a rectangle at (relX, relY) of the view meets it; one whose right or bottom edge lies on
// the view's left or top edge does.
inline bool meetsView(int32_t relX, int32_t relY, int32_t width, int32_t height, int32_t viewWidth, int32_t viewHeight) {
    return relX < viewWidth && int64_t{relX} + width >= 0 && relY < viewHeight && int64_t{relY} + height >= 0;
}

void composePasses(SurfaceData* surface) {
    const int count = surface->sprites.count;
    const int32_t viewWidth = surface->frameBuffer->width, viewHeight = surface->frameBuffer->height;
    const ViewOrigin origin{surface->scrollX, surface->scrollY};

    FrameTables& t = frameTables();
    t.rects.resize(static_cast<size_t>(count));
    t.sprites.resize(static_cast<size_t>(count));
    t.damageable.resize(static_cast<size_t>(count));
    std::vector<FrameRects>& rects = t.rects;
    SpriteData** const sprites = t.sprites.data();
    uint8_t* const damageable = t.damageable.data();
    // 1. classify and 2. choose erasures, in the one walk over the whole list: what pass 2 decides
    // for a sprite depends on that sprite alone. The later passes act only on sprites that were or
    // are on screen, or carry a mark already; the walk collects those, in list order, and leaves
    // the others as it found them but for their classification (flags that keep their value are
    // not written again, so that the records of sprites far from the view stay clean in the cache).
    // A sprite that the last frame left quiet off the view, and that is still off it, keeps every
    // flag: the digest tells which those are from the sprite's position alone. Between frames the
    // host writes nothing of a record but X and Y; what the plug-in changes there (the list, a
    // picture) it tells the digest.
    bool anyDamageable = false;
    std::vector<int>& erased = t.erased;
    erased.clear();
    ShownSprites& shown = viewBuffer(surface)->shown;
    shown.forget();
    NotedSprites& onScreenSprites = viewBuffer(surface)->onScreenSprites;
    onScreenSprites.forget();
    SpriteData* const* const list = reinterpret_cast<SpriteData* const*>(surface->sprites.items);
    SpriteDigest& digest = viewBuffer(surface)->digest;
    int noted = 0;
    SpriteDigest::Entry* entries = nullptr;
    SpriteDigest::Place* places = nullptr;
    digest.begin(count, noted, entries, places);
    t.unsettled.resize(static_cast<size_t>(count));
    int* const unsettled = t.unsettled.data();
    // The walk itself only reads the positions of the quiet sprites; the few that it cannot pass
    // over are looked at whole afterwards, in list order. A short loop keeps many records on
    // their way from memory at once.
    int unsettledCount = 0;
    for (int i = 0; i < count; ++i) {
        // The records lie wherever the host put them: each is fetched well before it is read.
        if (i + kFetchAhead < count) __builtin_prefetch(list[i + kFetchAhead]);
        if (i < noted) {
            const SpriteDigest::Entry e = entries[i];
            if (!e.isBusy()) {
                const SpriteData* s = list[i];
                const int32_t x = s->x, y = s->y;
                if ((!e.isClean() || (x == places[i].x && y == places[i].y)) &&
                    !meetsView(wrapSub(x, origin.x), wrapSub(y, origin.y), e.width(), e.height(), viewWidth, viewHeight))
                    continue;
            }
        }
        unsettled[unsettledCount++] = i;
    }
    int involved = 0;
    for (int n = 0; n < unsettledCount; ++n) {
        const int i = unsettled[n];
        SpriteData* s = list[i];
        const int32_t x = s->x, y = s->y;
        const int32_t relX = wrapSub(x, origin.x), relY = wrapSub(y, origin.y);
        const Offscreen* image = s->spriteImage;
        const int32_t width = image ? image->width : 0, height = image ? image->height : 0;
        const uint8_t was = s->onScreen;
        const uint8_t now = meetsView(relX, relY, width, height, viewWidth, viewHeight);
        if (s->wasOnScreen != was) s->wasOnScreen = was;
        if (now != was) s->onScreen = now;
        if (!s->dirty && (x != s->drawnX || y != s->drawnY || width != s->drawnWidth || height != s->drawnHeight))
            s->dirty = 1;
        if (!was && !now && !s->needsDraw && !s->needsErase) {
            entries[i] = SpriteDigest::Entry::quiet(width, height, s->dirty);
            places[i] = {x, y};
            continue;
        }
        entries[i] = SpriteDigest::Entry::busy();
        const int k = involved++;
        sprites[k] = s;
        rects[static_cast<size_t>(k)] = {rect16(relX, relY, width, height), drawnRect(s, origin), s->priority, now, s->needsDraw};
        if (was) shown.add(s);
        if (now) onScreenSprites.add(s);
        if (s->dirty && was) {
            s->needsErase = 1;
            erased.push_back(k);
        }
        damageable[k] = was && !s->needsErase;
        anyDamageable = anyDamageable || damageable[k];
    }
    digest.end(count);
    // 3. repair what the erasures damage: each sprite that can be damaged looks for an erased sprite
    // under it among the few erased ones, which are indexed by their drawn rectangles. The same
    // walk finds the last sprite that pass 4 draws only if a sprite under it is drawn.
    auto startsDraw = [](const SpriteData* s) {
        return s->onScreen && !s->needsDraw && (!s->wasOnScreen || s->needsErase || s->dirty);
    };
    const bool repairs = anyDamageable && !erased.empty();
    GrowingOverlapIndex& erasing = t.erasing;
    erasing.clear();
    if (repairs)
        for (int i : erased) erasing.add(i, rects[i].drawn);
    int lastAsking = -1;
    for (int j = 0; j < involved; ++j) {
        SpriteData* u = sprites[j];
        if (repairs && damageable[j] &&
            erasing.any(rects[j].drawn, [&](int i) { return overlap(rects[i].drawn, rects[j].drawn); }))
            u->dirty = 1;
        if (u->onScreen && !u->needsDraw && !startsDraw(u)) lastAsking = j;
    }
    // 4. choose draws. What markSpriteAndAbove does for each sprite that starts a draw comes to this
    // in one walk up the list: a sprite is drawn when it starts one, or when it is on screen and
    // overlaps a sprite of lower priority drawn for that reason; sprites already marked before the
    // frame (by a scroll) are drawn but pass nothing on. Marks only ever pass up the list, which is
    // in ascending priority, so every sprite that could pass one on is known when a sprite is
    // reached; only those are indexed, and only while a later sprite may still ask.
    GrowingOverlapIndex& drawing = t.drawing;
    drawing.clear();
    for (int i = 0; i < involved; ++i) {
        SpriteData* s = sprites[i];
        if (!s->onScreen || s->needsDraw) continue;
        const FrameRects& above = rects[i];
        const bool drawn = startsDraw(s) || (i < lastAsking + 1 && drawing.any(above.current, [&](int j) {
                               const FrameRects& below = rects[j];
                               return below.priority < above.priority && overlap(above.current, below.current);
                           }));
        if (!drawn) continue;
        s->needsDraw = 1;
        if (i < lastAsking) drawing.add(i, above.current);
    }
    for (int i = 0; i < involved; ++i) {  // 5. erase, all before any drawing
        SpriteData* s = sprites[i];
        if (!s->needsErase) continue;
        eraseSprite(surface, s);
        s->needsErase = 0;
    }
    for (int i = 0; i < involved; ++i) {  // 6. draw in ascending priority
        SpriteData* s = sprites[i];
        if (!s->needsDraw) continue;
        drawSprite(surface, s);
        s->needsDraw = 0;
    }
    shown.settle();
    onScreenSprites.settle();
    present(surface);
}

}  // namespace

void renderFrame(SurfaceData* surface) {
    // Repairing what failed GDI calls left, and scrolling to a ScrollX or ScrollY written since the
    // last frame, can raise PaintTile, whose handler may close or rebuild the surface: what the
    // passes use is read after them.
    repairAfterFailures(surface);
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
