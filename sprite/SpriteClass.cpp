// The Sprite class: registration records, property accessors and the Close method.
#include "SpriteClass.h"

#include <cstddef>
#include "host/Boundary.h"

#include "engine/Arithmetic.h"
#include "engine/CollisionMonitor.h"
#include "engine/ImageCache.h"
#include "engine/SpriteList.h"
#include "engine/SurfaceData.h"

namespace tarnwick {

using host::HostRef;
using host::guarded;
using host::standardAccessor;

namespace {

// Group, Priority and Image are read straight from their fields but written through setters,
// because a change has to reach the surface's collision monitor, its sorted list or its image
// cache. X and Y are plain fields. ScreenX and ScreenY are worked out from them and the scroll, so
// their accessors ignore the 0 given in place of an offset.
const host::PropertyRecord spriteProperties[] = {
    {nullptr, "Group", "Integer", 0, standardAccessor, guarded<setGroup>(), offsetof(SpriteData, group), {}},
    {nullptr, "Priority", "Integer", 0, standardAccessor, guarded<setPriority>(), offsetof(SpriteData, priority), {}},
    {nullptr, "Image", "Picture", 0, standardAccessor, guarded<setImage>(), offsetof(SpriteData, image), {}},
    {nullptr, "Y", "Integer", 0, standardAccessor, standardAccessor, offsetof(SpriteData, y), {}},
    {nullptr, "X", "Integer", 0, standardAccessor, standardAccessor, offsetof(SpriteData, x), {}},
    {nullptr, "ScreenY", "Integer", 0, guarded<getScreenY>(), guarded<setScreenY>(), 0, {}},
    {nullptr, "ScreenX", "Integer", 0, guarded<getScreenX>(), guarded<setScreenX>(), 0, {}},
};

const host::MethodRecord spriteMethods[] = {
    {guarded<spriteClose>(), 0, "Close"},
};

}  // namespace

host::ClassRecord spriteClass = {
    host::kInterfaceVersion, "Sprite", 0, sizeof(SpriteData), 0,
    guarded<spriteConstructor>(), nullptr,
    spriteProperties, host::tableCount(spriteProperties), spriteMethods, host::tableCount(spriteMethods), {},
};

SpriteData* spriteData(HostRef instance) { return host::instanceData<SpriteData>(instance, spriteClass); }

// A sprite starts on no surface: until it is attached, the null surface makes the accessors take X
// and Y as screen positions and the setters skip list, cache and collision work.
void spriteConstructor(HostRef instance) {
    SpriteData* sprite = spriteData(instance);
    sprite->object = instance;
    sprite->x = sprite->y = sprite->priority = sprite->group = 0;
    sprite->image = nullptr;
    sprite->surface = nullptr;
    sprite->spriteImage = nullptr;
    sprite->dirty = 1;
    sprite->onScreen = 1;
}

// Screen positions are relative to the top-left corner of the surface's visible area.
int32_t getScreenX(HostRef instance, int32_t) {
    const SpriteData* sprite = spriteData(instance);
    return sprite->surface ? wrapSub(sprite->x, sprite->surface->scrollX) : sprite->x;
}

int32_t getScreenY(HostRef instance, int32_t) {
    const SpriteData* sprite = spriteData(instance);
    return sprite->surface ? wrapSub(sprite->y, sprite->surface->scrollY) : sprite->y;
}

void setScreenX(HostRef instance, int32_t, int32_t value) {
    SpriteData* sprite = spriteData(instance);
    // The inverse of getScreenX: with scrollX at 30, a value of 70 stores x = 100. Only x is kept,
    // so a later scroll moves ScreenX and leaves X alone.
    sprite->x = sprite->surface ? wrapAdd(value, sprite->surface->scrollX) : value;
}

void setScreenY(HostRef instance, int32_t, int32_t value) {
    SpriteData* sprite = spriteData(instance);
    sprite->y = sprite->surface ? wrapAdd(value, sprite->surface->scrollY) : value;
}

void setGroup(HostRef instance, int32_t, int32_t value) {
    SpriteData* sprite = spriteData(instance);
    sprite->group = value;
    // The monitor exists only when the program handles Collision. The group is stored first, so
    // regroupSprite finds the new one in the sprite.
    if (sprite->surface && sprite->surface->collisions) sprite->surface->collisions->regroupSprite(sprite);
}

// The new stacking shows where the sprite is next redrawn: nothing is marked here.
void setPriority(HostRef instance, int32_t, int32_t value) {
    SpriteData* sprite = spriteData(instance);
    sprite->priority = value;
    // The list has to stay in priority order: newSprite takes the last sprite's priority as the
    // highest.
    if (sprite->surface) resortSprite(sprite->surface, sprite);
}

void setImage(HostRef instance, int32_t, HostRef picture) { setSpriteImage(spriteData(instance), picture); }

void setSpriteImage(SpriteData* sprite, HostRef picture) {
    // Called while the sprite still has its old picture and cached image, before either is
    // replaced.
    if (sprite->surface) imageChanged(sprite->surface, sprite);
    if (sprite->spriteImage) {
        // The cache is told which picture to release, so this has to run before sprite->image
        // takes the new one.
        if (sprite->surface) releaseImage(sprite->surface, sprite->image);
        sprite->spriteImage = nullptr;
    }
    // The new picture is locked before the old one is let go, so giving the same picture again can
    // never free it in between.
    host::REALLockObject(picture);
    if (sprite->image) host::REALUnlockObject(sprite->image);
    sprite->image = picture;
    // Off a surface there is no cache to ask, and spriteImage stays null.
    if (sprite->surface) sprite->spriteImage = acquireImage(sprite->surface, sprite->image);
    sprite->dirty = 1;
}

// Serves the program's Close, surfaceClose for the sprites still listed, and newSprite when it
// gives up on a half-made sprite.
void spriteClose(HostRef instance) {
    SpriteData* sprite = spriteData(instance);
    // Detaching gives back the surface's lock: the object must outlive the rest of this call.
    host::CallLock held(instance);
    if (sprite->surface) detachSprite(sprite->surface, sprite);
    if (sprite->image) {
        host::REALUnlockObject(sprite->image);
        // Cleared so that a second Close does not unlock the picture again.
        sprite->image = nullptr;
    }
}

}  // namespace tarnwick
