// attachSprite, detachSprite and resortSprite.
#include "SpriteList.h"

#include <utility>

#include "engine/CollisionMonitor.h"
#include "engine/Frame.h"
#include "engine/ImageCache.h"
#include "graphics/Offscreen.h"

namespace tarnwick {

namespace {

int findSprite(SurfaceData* surface, const SpriteData* sprite) {
    for (int i = surface->sprites.count - 1; i >= 0; --i)
        if (spriteAt(surface, i) == sprite) return i;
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
    host::REALLockObject(sprite->object);
    sprite->spriteImage = image;
    // A monitor that cannot take it leaves it attached, out of collisions until its Group is set again.
    if (surface->collisions) surface->collisions->addSprite(sprite);
}

void detachSprite(SurfaceData* surface, SpriteData* sprite) {
    eraseSprite(surface, sprite);
    for (int i = 0; i < surface->sprites.count; ++i) {
        SpriteData* u = spriteAt(surface, i);
        if (u->wasOnScreen && !u->needsErase && drawnRectsOverlap(u, sprite)) u->dirty = 1;
    }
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
    host::REALUnlockObject(sprite->object);
}

void resortSprite(SurfaceData* surface, SpriteData* sprite) {
    int pos = findSprite(surface, sprite);
    if (pos < 0) return;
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
}

}  // namespace tarnwick
