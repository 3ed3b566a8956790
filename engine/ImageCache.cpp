// acquireImage and releaseImage: conversion once per surface and picture, shared and counted.
#include "ImageCache.h"

#include <memory>

#include "graphics/GraphicsOps.h"

namespace tarnwick {

namespace {

ImageCacheEntry* entryAt(SurfaceData* surface, int i) {
    return static_cast<ImageCacheEntry*>(surface->images.at(static_cast<int16_t>(i)));
}

int findEntry(SurfaceData* surface, host::HostRef picture) {
    for (int i = surface->images.count - 1; i >= 0; --i)
        if (entryAt(surface, i)->picture == picture) return i;
    return -1;
}

void destroyEntry(ImageCacheEntry* entry) {
    delete entry->spriteImage;
    host::REALUnlockObject(entry->picture);
    delete entry;
}

}  // namespace

Offscreen* acquireImage(SurfaceData* surface, host::HostRef picture) {
    // Without its helper (before the surface opened) a surface converts nothing.
    if (!picture || !surface->gfx) return nullptr;
    int found = findEntry(surface, picture);
    if (found >= 0) {
        ImageCacheEntry* entry = entryAt(surface, found);
        ++entry->useCount;
        return entry->spriteImage;
    }
    // Made before the picture is locked: an allocation that fails leaves nothing behind.
    std::unique_ptr<Offscreen> image(surface->gfx->newSpriteImage(picture, static_cast<int16_t>(surface->depth), true));
    std::unique_ptr<ImageCacheEntry> entry(new ImageCacheEntry{picture, image.get(), 1});
    // A cache that cannot grow any further gives out no image for this picture.
    if (!surface->images.append(entry.get())) return nullptr;
    host::REALLockObject(picture);
    image.release();
    return entry.release()->spriteImage;
}

void releaseImage(SurfaceData* surface, host::HostRef picture) {
    int found = findEntry(surface, picture);
    if (found < 0) return;
    ImageCacheEntry* entry = entryAt(surface, found);
    if (--entry->useCount != 0) return;
    surface->images.removeAt(static_cast<int16_t>(found));
    destroyEntry(entry);
}

bool redrawIncompleteImages(SurfaceData* surface, bool& incompleteLeft) {
    bool redrawn = false;
    for (int i = 0; i < surface->images.count; ++i) {
        ImageCacheEntry* entry = entryAt(surface, i);
        if (entry->spriteImage->complete) continue;
        entry->spriteImage->redrawFrom(entry->picture);
        redrawn = redrawn || entry->spriteImage->complete;
        incompleteLeft = incompleteLeft || !entry->spriteImage->complete;
    }
    return redrawn;
}

void clearImageCache(SurfaceData* surface) {
    while (surface->images.count > 0) {
        int last = surface->images.count - 1;
        ImageCacheEntry* entry = entryAt(surface, last);
        surface->images.removeAt(static_cast<int16_t>(last));
        destroyEntry(entry);
    }
    surface->images.reset();
}

}  // namespace tarnwick
