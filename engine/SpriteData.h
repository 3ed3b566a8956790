// The Sprite instance record: the host reads and writes it at fixed offsets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/HostApi.h"

namespace tarnwick {

// Lays out the record that the sprite code and the host share. Its `surface` is null while the
// sprite is detached; attachSprite fills it and `spriteImage`, and detachSprite clears both.
class Offscreen;
struct SurfaceData;

struct SpriteData {
    int32_t x;
    int32_t y;
    int32_t priority;
    int32_t group;
    host::HostRef image;   // locked while stored
    host::HostRef object;  // the host instance that owns this record
    // Comes from acquireImage; detachSprite gives it back through releaseImage, which finds it by
    // `image`.
    Offscreen* spriteImage;
    SurfaceData* surface;
    // Surface coordinates: detachSprite subtracts scrollX and scrollY to place the drawn rectangle
    // in the view.
    int32_t drawnX;
    int32_t drawnY;
    int32_t drawnWidth;
    int32_t drawnHeight;
    uint8_t dirty;
    uint8_t wasOnScreen;
    uint8_t onScreen;
    uint8_t needsErase;
    uint8_t needsDraw;
    uint8_t unused[3];
};

// With 4-byte pointers the fields add up to 16 + 16 + 16 + 8 = 56 bytes, the last 8 being
// single-byte fields.
static_assert(!host::kHostWords || sizeof(SpriteData) == 56);
static_assert(!host::kHostWords || offsetof(SpriteData, x) == 0);
static_assert(!host::kHostWords || offsetof(SpriteData, y) == 4);
static_assert(!host::kHostWords || offsetof(SpriteData, priority) == 8);
static_assert(!host::kHostWords || offsetof(SpriteData, group) == 12);
static_assert(!host::kHostWords || offsetof(SpriteData, image) == 16);
static_assert(!host::kHostWords || offsetof(SpriteData, object) == 20);
static_assert(!host::kHostWords || offsetof(SpriteData, spriteImage) == 24);
static_assert(!host::kHostWords || offsetof(SpriteData, surface) == 28);
static_assert(!host::kHostWords || offsetof(SpriteData, drawnX) == 32);
static_assert(!host::kHostWords || offsetof(SpriteData, drawnHeight) == 44);
static_assert(!host::kHostWords || offsetof(SpriteData, dirty) == 48);
static_assert(!host::kHostWords || offsetof(SpriteData, needsDraw) == 52);

}  // namespace tarnwick
