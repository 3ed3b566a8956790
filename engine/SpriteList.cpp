// attachSprite, detachSprite and resortSprite.
#include "SpriteList.h"

#include <algorithm>
#include <utility>

#include "engine/Arithmetic.h"
#include "engine/CollisionMonitor.h"
#include "engine/Frame.h"
#include "engine/ImageCache.h"
#include "engine/Layout.h"
#include "engine/Rect16.h"
#include "graphics/Offscreen.h"

namespace tarnwick {

namespace {

// The first position from `from` whose priority is not below p, in a list kept in ascending
// priority (but for the one sprite whose priority just changed).
int lowerBound(SurfaceData* surface, int32_t p) {
    int low = 0, high = surface->sprites.count;
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (spriteAt(surface, mid)->priority < p) low = mid + 1;
        else high = mid;
    }
    return low;
}

// The sprite's position, or -1. A sprite appears at most once, so any search finds the position
// that a search from the end finds; this one starts where the sprite's priority puts it and looks
// outwards, which costs about as far as the sprite stands from there. That is nothing for a sprite
// in its place, and for one whose priority just changed the distance that re-sorting moves it.
int findSprite(SurfaceData* surface, const SpriteData* sprite) {
    const int count = surface->sprites.count;
    const int start = lowerBound(surface, sprite->priority);
    for (int d = 0; start + d < count || start - d - 1 >= 0; ++d) {
        if (start + d < count && spriteAt(surface, start + d) == sprite) return start + d;
        if (start - d - 1 >= 0 && spriteAt(surface, start - d - 1) == sprite) return start - d - 1;
    }
    return -1;
}

}  // namespace

void attachSprite(SurfaceData* surface, SpriteData* sprite) {
    if (sprite->surface == surface) return;
    // A list that cannot grow any further refuses the sprite, which stays where it was.
    if (!surface->sprites.append(sprite)) return;
    // The new converted image is made before the sprite leaves its old surface: an allocation that
    // fails leaves it where it was, as it was.
    Offscreen* image = nullptr;
    try {
        if (sprite->image) image = acquireImage(surface, sprite->image);
    } catch (...) {
        surface->sprites.removeAt(static_cast<int16_t>(surface->sprites.count - 1));
        throw;
    }
    if (sprite->surface) detachSprite(sprite->surface, sprite);
    sprite->surface = surface;
    resortSprite(surface, sprite);
    if (ViewBuffer* view = viewBuffer(surface)) {
        view->shown.joined(sprite);
        if (sprite->onScreen) view->onScreenSprites.joined(sprite);
    }
    host::REALLockObject(sprite->object);
    sprite->spriteImage = image;
    // A monitor that cannot take it leaves it attached, out of collisions until its Group is set again.
    if (surface->collisions) surface->collisions->addSprite(sprite);
}

void detachSprite(SurfaceData* surface, SpriteData* sprite) {
    eraseSprite(surface, sprite);
    auto repair = [&](SpriteData* u) {
        if (u->wasOnScreen && !u->needsErase && drawnRectsOverlap(u, sprite)) u->dirty = 1;
    };
    // Only sprites that were on screen can be damaged; the last frame noted them.
    ViewBuffer* view = viewBuffer(surface);
    const Rect16 drawn = rect16(wrapSub(sprite->drawnX, surface->scrollX), wrapSub(sprite->drawnY, surface->scrollY),
                                sprite->drawnWidth, sprite->drawnHeight);
    if (!view || !view->shown.forCandidates(drawn, surface->scrollX, surface->scrollY, repair))
        for (int i = 0; i < surface->sprites.count; ++i) repair(spriteAt(surface, i));
    if (sprite->spriteImage) {
        releaseImage(surface, sprite->image);
        sprite->spriteImage = nullptr;
    }
    if (surface->collisions) surface->collisions->removeSprite(sprite);
    if (sprite->surface != surface) return;
    sprite->surface = nullptr;
    int found = findSprite(surface, sprite);
    if (found < 0) return;
    surface->sprites.removeAt(static_cast<int16_t>(found));
    if (view) {
        view->digest.changedFrom(found);
        view->shown.left(sprite);
        view->onScreenSprites.left(sprite);
    }
    host::REALUnlockObject(sprite->object);
}

void resortSprite(SurfaceData* surface, SpriteData* sprite) {
    int pos = findSprite(surface, sprite);
    if (pos < 0) return;
    const int from = pos;
    const int32_t p = sprite->priority;
    PtrArray& list = surface->sprites;
    while (pos > 0 && p < spriteAt(surface, pos - 1)->priority) {
        std::swap(list.at(static_cast<int16_t>(pos)), list.at(static_cast<int16_t>(pos - 1)));
        --pos;
    }
    while (pos < list.count - 1 && p > spriteAt(surface, pos + 1)->priority) {
        std::swap(list.at(static_cast<int16_t>(pos)), list.at(static_cast<int16_t>(pos + 1)));
        ++pos;
    }
    ViewBuffer* view = viewBuffer(surface);
    if (view && pos != from) view->digest.changedFrom(std::min(pos, from));
}

void imageChanged(SurfaceData* surface, SpriteData* sprite) {
    if (ViewBuffer* view = viewBuffer(surface)) view->digest.changedAt(findSprite(surface, sprite));
}

}  // namespace tarnwick
