// Frame rendering: erase and redraw only what changed, then present only the dirty 128x128 cells.
#pragma once

#include <cstdint>

#include "engine/SpriteData.h"
#include "engine/SurfaceData.h"

namespace tarnwick {

constexpr int kCellSize = 128;

void renderFrame(SurfaceData* surface);
void drawSprite(SurfaceData* surface, SpriteData* sprite);
void eraseSprite(SurfaceData* surface, SpriteData* sprite);
// Marks every cell that the view rectangle touches, the cell of its far edge included.
void markDirtyCells(SurfaceData* surface, int16_t x, int16_t y, int16_t width, int16_t height);
bool currentRectsOverlap(const SpriteData* a, const SpriteData* b);
bool drawnRectsOverlap(const SpriteData* a, const SpriteData* b);

// The size of the sprite's converted image; a sprite without one is an empty rectangle.
int32_t imageWidth(const SpriteData* sprite);
int32_t imageHeight(const SpriteData* sprite);

inline SpriteData* spriteAt(SurfaceData* surface, int i) {
    return static_cast<SpriteData*>(surface->sprites.at(static_cast<int16_t>(i)));
}

}  // namespace tarnwick
