// The sprite list of a surface, in ascending priority: attaching, detaching and re-sorting.
#pragma once

#include "engine/SpriteData.h"
#include "engine/SurfaceData.h"

namespace tarnwick {

// Puts the sprite on the surface (taking it off another first) with its converted image.
void attachSprite(SurfaceData* surface, SpriteData* sprite);
// Takes it off, repairing the picture where it was drawn.
void detachSprite(SurfaceData* surface, SpriteData* sprite);
// Moves one sprite to its place after its priority changed.
void resortSprite(SurfaceData* surface, SpriteData* sprite);
// The sprite, on this surface's list, was given another converted image.
void imageChanged(SurfaceData* surface, SpriteData* sprite);

}  // namespace tarnwick
