// acquireImage and releaseImage: conversion once per surface and picture, shared and counted.
#include "ImageCache.h"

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
    auto* entry = new ImageCacheEntry{picture, nullptr, 1};
    host::REALLockObject(picture);
    entry->spriteImage = surface->gfx->newSpriteImage(picture, static_cast<int16_t>(surface->depth), true);
    if (!surface->images.append(entry)) {
        // A cache that cannot grow any further gives out no image for this picture.
        destroyEntry(entry);
        return nullptr;
    }
    return entry->spriteImage;
}

void releaseImage(SurfaceData* surface, host::HostRef picture) {
    int found = findEntry(surface, picture);
    if (found < 0) return;
    ImageCacheEntry* entry = entryAt(surface, found);
    if (--entry->useCount != 0) return;
    surface->images.removeAt(static_cast<int16_t>(found));
    destroyEntry(entry);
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
