// rebuildBuffers and ensureLayout.
#include "Layout.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <tuple>

#include "engine/Frame.h"
#include "engine/ImageCache.h"
#include "engine/TileLayer.h"
#include "graphics/Failures.h"
#include "graphics/GraphicsOps.h"

namespace tarnwick {

namespace {

constexpr int kRepaintAttempts = 4;

// The rebuilds under way, innermost first, each entry on the stack of the rebuild it marks. One GUI
// thread calls the plug-in, so one chain serves every surface.
struct LayoutMark {
    explicit LayoutMark(const SurfaceData* s) : surface(s), outer(innermost) { innermost = this; }
    ~LayoutMark() { innermost = outer; }
    LayoutMark(const LayoutMark&) = delete;
    LayoutMark& operator=(const LayoutMark&) = delete;

    const SurfaceData* surface;
    const LayoutMark* outer;
    static inline const LayoutMark* innermost = nullptr;
};

// The tile origin keeps its place unless a ScrollX or ScrollY written through its property moved the
// view off the tiles' 64-pixel grid in the buffer: then it moves to the grid, within 0 to 128.
int32_t alignedOrigin(int32_t origin, int32_t scroll) {
    const int32_t off = static_cast<int32_t>((static_cast<uint32_t>(scroll) - static_cast<uint32_t>(origin)) & 63u);
    const int32_t aligned = origin + off;
    return aligned > 2 * kTileSize ? aligned - kTileSize : aligned;
}

// The size of the view: the control's, where a rectangle whose far edge lies before its near one
// counts as empty. Positions and sizes inside a buffer are 16-bit, so a view is at most as large as
// leaves its tile buffer, with the margin, within 32767 pixels; a larger control shows that much.
void viewSize(SurfaceData* surface, int16_t& width, int16_t& height) {
    host::HostRect bounds{0, 0, 0, 0};
    host::GetControlBounds(surface->control, &bounds);
    width = static_cast<int16_t>(std::clamp<int>(static_cast<int16_t>(bounds.right - bounds.left), 0, kLargestView));
    height = static_cast<int16_t>(std::clamp<int>(static_cast<int16_t>(bounds.bottom - bounds.top), 0, kLargestView));
}

// The tile layer copies the backdrop once per repeat: a backdrop of a few pixels would cost a copy
// per few pixels of every tile. So one smaller than a tile is kept repeated up to a tile's size, a
// whole number of times, which shows the same pixel at every surface point.
std::unique_ptr<Offscreen> repeatedToATile(GraphicsOps* gfx, std::unique_ptr<Offscreen> image) {
    if (!image || !image->bitmap || (image->width >= kTileSize && image->height >= kTileSize)) return image;
    const int32_t width = image->width * ((kTileSize + image->width - 1) / image->width);
    const int32_t height = image->height * ((kTileSize + image->height - 1) / image->height);
    std::unique_ptr<Offscreen> tile(gfx->newOffscreen(static_cast<int16_t>(width), static_cast<int16_t>(height),
                                                      static_cast<int16_t>(image->depth)));
    if (!tile->bitmap) return image;
    const uint32_t failures = gdiFailures();
    gfx->tileCopy(image.get(), 0, 0, width, height, tile.get(), 0, 0);
    tile->complete = image->complete && gdiFailures() == failures;
    return tile;
}

int16_t tileBufferSize(int16_t view) { return static_cast<int16_t>(((view + kTileSize - 1) / kTileSize + 2) * kTileSize); }

std::unique_ptr<Offscreen> backdropImageFor(SurfaceData* surface, int16_t depth) {
    if (!surface->backdrop) return nullptr;
    return repeatedToATile(surface->gfx, std::unique_ptr<Offscreen>(surface->gfx->newSpriteImage(surface->backdrop, depth, false)));
}

// A PaintTile handler may rebuild or close the surface, which then painted what it needed itself,
// or scroll or draw it, which leaves the layer half painted or moved: paint it all again (a few
// times at most, against a handler that does so whenever it paints). Then the view from the layer.
void repaint(SurfaceData* surface) {
    const uint8_t rebuilds = surface->rebuilds;
    for (int attempt = 0; attempt < kRepaintAttempts; ++attempt) {
        const uint16_t changes = surface->changes;
        paintAllTiles(surface);
        if (surface->rebuilds != rebuilds) return;
        if (surface->changes == changes) break;
    }
    recomposeView(surface);
}

// The buffer made again where it lacks its bitmap; true when the new one is complete and took its place.
template <typename Make>
bool remade(Offscreen*& buffer, Make make) {
    if (!buffer || buffer->complete) return false;
    std::unique_ptr<Offscreen> fresh(make(*buffer));
    if (!fresh->complete) return false;
    delete buffer;
    buffer = fresh.release();
    return true;
}

// The buffers that a failed creation left without their bitmap, made again at their size and depth.
bool remakeBuffers(SurfaceData* surface) {
    auto sameSize = [](const Offscreen& old) {
        return std::make_tuple(static_cast<int16_t>(old.width), static_cast<int16_t>(old.height), static_cast<int16_t>(old.depth));
    };
    const bool frame = remade(surface->frameBuffer, [&](const Offscreen& old) {
        auto [width, height, depth] = sameSize(old);
        const ViewBuffer& view = static_cast<const ViewBuffer&>(old);
        auto* fresh = new ViewBuffer(width, height, depth, view.shownX, view.shownY);
        fresh->failuresSeen = view.failuresSeen;
        return fresh;
    });
    const bool tiles = remade(surface->tileBuffer, [&](const Offscreen& old) {
        auto [width, height, depth] = sameSize(old);
        return surface->gfx->newOffscreen(width, height, depth);
    });
    const bool backdrop = remade(surface->backdropImage, [&](const Offscreen&) {
        return backdropImageFor(surface, static_cast<int16_t>(surface->depth)).release();
    });
    return frame || tiles || backdrop;
}

}  // namespace

void releaseBuffers(SurfaceData* surface) {
    ++surface->rebuilds;
    ++surface->changes;
    delete surface->frameBuffer;
    surface->frameBuffer = nullptr;
    delete surface->tileBuffer;
    surface->tileBuffer = nullptr;
    delete surface->backdropImage;
    surface->backdropImage = nullptr;
    delete[] surface->dirtyMap;
    surface->dirtyMap = nullptr;
}

void rebuildBuffers(SurfaceData* surface) {
    GraphicsOps* gfx = surface->gfx;
    if (!gfx) return;
    int16_t width, height;
    viewSize(surface, width, height);
    const int16_t depth = static_cast<int16_t>(surface->depth);
    const uint32_t failures = gdiFailures();

    // Everything is made before anything is replaced: an allocation that fails leaves the old buffers.
    const int cols = (width + kCellSize - 1) / kCellSize, rows = (height + kCellSize - 1) / kCellSize;
    const size_t cells = static_cast<size_t>(cols) * static_cast<size_t>(rows);
    std::unique_ptr<uint8_t[]> map(new uint8_t[cells > 0 ? cells : 1]);
    std::unique_ptr<ViewBuffer> frame(new ViewBuffer(width, height, depth, surface->scrollX, surface->scrollY));
    std::unique_ptr<Offscreen> tiles(gfx->newOffscreen(tileBufferSize(width), tileBufferSize(height), depth));
    std::unique_ptr<Offscreen> backdrop = backdropImageFor(surface, depth);
    std::memset(map.get(), 1, cells);
    // A failure from here on is one that the next frame repairs; the first frame also looks for
    // sprite images that failures left incomplete before.
    frame->failuresSeen = failures;

    ++surface->rebuilds;
    ++surface->changes;
    surface->tileOriginX = alignedOrigin(surface->tileOriginX, surface->scrollX);
    surface->tileOriginY = alignedOrigin(surface->tileOriginY, surface->scrollY);
    delete surface->frameBuffer;
    surface->frameBuffer = frame.release();
    delete surface->tileBuffer;
    surface->tileBuffer = tiles.release();
    delete surface->backdropImage;
    surface->backdropImage = backdrop.release();
    delete[] surface->dirtyMap;
    surface->dirtyMap = map.release();
    surface->dirtyCols = cols;
    surface->dirtyRows = rows;
    const LayoutMark mark(surface);
    repaint(surface);
}

void repairAfterFailures(SurfaceData* surface) {
    ViewBuffer* view = viewBuffer(surface);
    if (!view || !surface->gfx || !surface->tileBuffer) return;
    const bool missed = view->failuresSeen != gdiFailures();
    if (!missed && !view->retry) return;
    bool left = false;
    const bool redrawn = redrawIncompleteImages(surface, left);
    const bool buffers = remakeBuffers(surface);
    if (buffers) {
        // Those who hold a buffer across a handler learn of the new ones as of a rebuild.
        ++surface->rebuilds;
        ++surface->changes;
    }
    for (const Offscreen* b : {surface->frameBuffer, surface->tileBuffer, surface->backdropImage})
        left = left || (b && !b->complete);
    // What failed while trying again is remembered by the objects left incomplete.
    view = viewBuffer(surface);
    view->failuresSeen = gdiFailures();
    view->retry = left;
    if (missed || redrawn || buffers) repaint(surface);
}

void recomposeView(SurfaceData* surface) {
    if (!surface->gfx || !surface->frameBuffer || !surface->tileBuffer) return;
    surface->gfx->drawImage(surface->tileBuffer, surface->tileOriginX, surface->tileOriginY,
                            surface->frameBuffer->width, surface->frameBuffer->height, surface->frameBuffer, 0, 0);
    if (surface->dirtyMap)
        std::memset(surface->dirtyMap, 1, static_cast<size_t>(surface->dirtyCols) * static_cast<size_t>(surface->dirtyRows));
    for (int i = 0; i < surface->sprites.count; ++i) {
        SpriteData* sprite = spriteAt(surface, i);
        sprite->needsErase = 0;
        sprite->needsDraw = 0;
        if (sprite->onScreen) sprite->dirty = 1;
    }
}

bool layoutUnderWay(const SurfaceData* surface) {
    for (const LayoutMark* mark = LayoutMark::innermost; mark; mark = mark->outer)
        if (mark->surface == surface) return true;
    return false;
}

void ensureLayout(SurfaceData* surface) {
    if (!surface->gfx) return;
    int16_t width, height;
    viewSize(surface, width, height);
    if (surface->frameBuffer && surface->frameBuffer->width == width && surface->frameBuffer->height == height) return;
    rebuildBuffers(surface);
}

}  // namespace tarnwick
