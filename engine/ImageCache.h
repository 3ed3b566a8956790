// The per-surface image cache: one converted sprite image per distinct host picture, counted by use.
#pragma once

#include <cstdint>

#include "engine/SurfaceData.h"

namespace tarnwick {

struct ImageCacheEntry {
    host::HostRef picture;  // the key, by identity; locked for the life of the entry
    Offscreen* spriteImage;
    int32_t useCount;
};

// The picture's converted image, made on first use; null for a null picture.
Offscreen* acquireImage(SurfaceData* surface, host::HostRef picture);
// Gives one use back; the last one destroys the image and unlocks the picture.
void releaseImage(SurfaceData* surface, host::HostRef picture);
// Destroys whatever entries remain (none once every sprite has been detached).
void clearImageCache(SurfaceData* surface);
// Draws again, in place, every image that a failed GDI call left incomplete. Answers whether one
// of them came out complete; `incompleteLeft` tells whether some still are not.
bool redrawIncompleteImages(SurfaceData* surface, bool& incompleteLeft);

}  // namespace tarnwick
