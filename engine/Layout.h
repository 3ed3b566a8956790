// The surface's buffers: frame buffer, tile buffer, backdrop image and dirty map, sized to the control.
#pragma once

#include <cstdint>

#include "engine/DrawMarks.h"
#include "engine/NotedSprites.h"
#include "engine/ShownSprites.h"
#include "engine/SpriteDigest.h"
#include "engine/SurfaceData.h"
#include "graphics/Offscreen.h"

namespace tarnwick {

constexpr int kTileSize = 64;
// The widest and highest view whose tile buffer, a tile of margin on each side, fits 16 bits.
constexpr int kLargestView = 32576;

// The frame buffer. It remembers the scroll position its picture shows: ScrollX and ScrollY are
// written by the host without plug-in code, and the next frame scrolls to what was written.
class ViewBuffer : public Offscreen {
public:
    ViewBuffer(int16_t width, int16_t height, int16_t depth, int32_t scrollX, int32_t scrollY)
        : Offscreen(width, height, depth), shownX(scrollX), shownY(scrollY) {}
    int32_t shownX;
    int32_t shownY;
    // The count of failed GDI calls on bitmaps that the surface's pictures are known to have
    // recovered from, and whether an image or buffer was left incomplete to try again.
    uint32_t failuresSeen = 0;
    bool retry = true;
    ShownSprites shown;  // what a detach can damage, kept by the frames drawn into this buffer
    DrawMarks marks;     // the scrolls' table of the shown sprites, kept so that a scroll allocates nothing
    NotedSprites onScreenSprites;  // those whose onScreen flag is set, which a scroll looks at
    SpriteDigest digest;  // the quiet sprites off the view, by list position, kept by the list's changes
};

// The frame buffer as the engine made it, or null.
inline ViewBuffer* viewBuffer(SurfaceData* surface) { return static_cast<ViewBuffer*>(surface->frameBuffer); }

// Makes all four anew from the control's current size and paints the whole background.
void rebuildBuffers(SurfaceData* surface);
// Rebuilds only when the frame buffer no longer has the control's size.
void ensureLayout(SurfaceData* surface);
// The view from the tile layer alone, every cell to be presented and every on-screen sprite to be
// drawn by the next frame: after a rebuild, and to recover a frame or scroll that could not finish.
void recomposeView(SurfaceData* surface);
// Whether a rebuild of the surface's buffers is under way further up the call stack: its PaintTile
// handlers run while the tile layer is still being painted.
bool layoutUnderWay(const SurfaceData* surface);
// Destroys the buffers and the map (the surface's close).
void releaseBuffers(SurfaceData* surface);
// Where GDI calls failed since the last look (anywhere in the process: the count is shared), or an
// image or buffer was left incomplete: what lacks its bitmap is made again, incomplete sprite
// images are drawn again, and where pixels went missing the tile layer and the view are painted
// afresh. A frame starts with it, so that the first frame after failures stop draws as if none
// had happened.
void repairAfterFailures(SurfaceData* surface);

}  // namespace tarnwick
