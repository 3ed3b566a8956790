// attachSprite, detachSprite and resortSprite.
#include "SpriteList.h"

#include <utility>

#include "engine/CollisionMonitor.h"
#include "engine/Frame.h"
#include "engine/ImageCache.h"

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
    if (sprite->surface) detachSprite(sprite->surface, sprite);
    sprite->surface = surface;
    resortSprite(surface, sprite);
    host::REALLockObject(sprite->object);
    if (sprite->image) sprite->spriteImage = acquireImage(surface, sprite->image);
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
