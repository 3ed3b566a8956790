// The SpriteSurface instance record: the engine's working state, laid out as the host expects.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/PtrArray.h"
#include "host/HostApi.h"

namespace tarnwick {

class Offscreen;
class GraphicsOps;
class CollisionMonitor;

struct SurfaceData {
    host::HostRef backdrop;  // locked while set
    uint8_t clickToStop;
    // Counters (wrapping) by which a loop that raised an event learns what the handler did meanwhile:
    // closes of the surface; rebuilds and releases of its buffers; and every change of the frame
    // buffer or the tile layer outside the loop itself (rebuilds, releases, scrolls, frames, erasures).
    uint8_t closes;
    uint16_t changes;
    int32_t frameSpeed;
    int32_t depth;
    int32_t scrollX;
    int32_t scrollY;
    host::HostRef control;
    Offscreen* backdropImage;
    GraphicsOps* gfx;
    Offscreen* frameBuffer;
    Offscreen* tileBuffer;
    int32_t tileOriginX;
    int32_t tileOriginY;
    uint8_t running;
    uint8_t reserved53;
    uint8_t rebuilds;
    uint8_t closed;  // the close handler ran, and open has not run since
    int32_t dirtyRows;
    int32_t dirtyCols;
    uint8_t* dirtyMap;
    PtrArray sprites;  // SpriteData, in draw order
    uint8_t keyBits[32];
    CollisionMonitor* collisions;
    PtrArray images;  // ImageCacheEntry, in order of creation
};

static_assert(!host::kHostWords || sizeof(SurfaceData) == 128);
static_assert(!host::kHostWords || offsetof(SurfaceData, clickToStop) == 4);
static_assert(!host::kHostWords || offsetof(SurfaceData, closes) == 5);
static_assert(!host::kHostWords || offsetof(SurfaceData, changes) == 6);
static_assert(!host::kHostWords || offsetof(SurfaceData, frameSpeed) == 8);
static_assert(!host::kHostWords || offsetof(SurfaceData, depth) == 12);
static_assert(!host::kHostWords || offsetof(SurfaceData, scrollX) == 16);
static_assert(!host::kHostWords || offsetof(SurfaceData, scrollY) == 20);
static_assert(!host::kHostWords || offsetof(SurfaceData, control) == 24);
static_assert(!host::kHostWords || offsetof(SurfaceData, backdropImage) == 28);
static_assert(!host::kHostWords || offsetof(SurfaceData, gfx) == 32);
static_assert(!host::kHostWords || offsetof(SurfaceData, frameBuffer) == 36);
static_assert(!host::kHostWords || offsetof(SurfaceData, tileBuffer) == 40);
static_assert(!host::kHostWords || offsetof(SurfaceData, tileOriginX) == 44);
static_assert(!host::kHostWords || offsetof(SurfaceData, tileOriginY) == 48);
static_assert(!host::kHostWords || offsetof(SurfaceData, running) == 52);
static_assert(!host::kHostWords || offsetof(SurfaceData, reserved53) == 53);
static_assert(!host::kHostWords || offsetof(SurfaceData, rebuilds) == 54);
static_assert(!host::kHostWords || offsetof(SurfaceData, closed) == 55);
static_assert(!host::kHostWords || offsetof(SurfaceData, dirtyRows) == 56);
static_assert(!host::kHostWords || offsetof(SurfaceData, dirtyCols) == 60);
static_assert(!host::kHostWords || offsetof(SurfaceData, dirtyMap) == 64);
static_assert(!host::kHostWords || offsetof(SurfaceData, sprites) == 68);
static_assert(!host::kHostWords || offsetof(SurfaceData, keyBits) == 80);
static_assert(!host::kHostWords || offsetof(SurfaceData, collisions) == 112);
static_assert(!host::kHostWords || offsetof(SurfaceData, images) == 116);

}  // namespace tarnwick
