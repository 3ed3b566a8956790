// paintTile: one 64x64 tile through the process-wide tile picture and the PaintTile handler.
#include "Diagnostics.h"
#include "Failures.h"
#include "Offscreen.h"

namespace tarnwick {

namespace {

constexpr int kTileSize = 64;

host::HostRef sTilePic = nullptr;
int32_t sTileDepth = -1;

using PaintTileHandler = void (*)(host::HostRef control, host::HostRef graphics, int32_t column, int32_t row);

// What one tile holds while its handler runs, given back however the handler returns: a host
// whose event function unwinds would otherwise keep the context, with the bitmap selected in it,
// and the lock on the graphics.
struct TileHold {
    host::HostRef graphics = nullptr;
    HDC dc = nullptr;
    HGDIOBJ previous = nullptr;
    void releaseGraphics() {
        if (graphics) host::REALUnlockObject(graphics);
        graphics = nullptr;
    }
    ~TileHold() {
        releaseGraphics();
        if (previous) SelectObject(dc, previous);
        if (dc) DeleteDC(dc);
    }
};

}  // namespace

host::HostRef tilePicture() { return sTilePic; }
int32_t tilePictureDepth() { return sTileDepth; }

void releaseTilePicture() {
    if (sTilePic) host::REALUnlockObject(sTilePic);
    sTilePic = nullptr;
    sTileDepth = -1;
}

void Offscreen::paintTile(host::HostFunction handler, host::HostRef control, int16_t column, int16_t row, int32_t x,
                          int32_t y) {
    if (!handler || !bitmap) return;
    if (!sTilePic || sTileDepth != depth) {
        if (sTilePic) host::REALUnlockObject(sTilePic);
        sTilePic = host::newPicture(kTileSize, kTileSize, depth);
        if (!sTilePic) OutputDebugStringA(kNewTilePicIsNil);
        sTileDepth = depth;
    }
    // Without a tile picture or its graphics there is nothing to hand over: the tile keeps its
    // background, and is painted again once a host that has them gives them.
    if (!sTilePic) {
        if (host::newPicture.bound()) noteGdiFailure();
        return;
    }
    // The handler may paint tiles of another depth, which replaces sTilePic: hold on to this one.
    host::HostRef tile = sTilePic;
    host::CallLock held(tile);
    TileHold hold;
    host::HostRef graphics = hold.graphics = host::pluginPictureGraphicsGetter(tile);
    if (!graphics) {
        OutputDebugStringA(kGIsNil);
        if (host::pluginPictureGraphicsGetter.bound()) noteGdiFailure();
        return;
    }
    HDC tileDC = static_cast<HDC>(host::REALGraphicsDC(graphics));
    if (!tileDC && host::REALGraphicsDC.bound()) noteGdiFailure();

    HDC selfDC = hold.dc = CreateCompatibleDC(nullptr);
    if (!selfDC) OutputDebugStringA(kSelfDCIsNil);
    HGDIOBJ previous = hold.previous = selfDC ? SelectObject(selfDC, bitmap) : nullptr;
    // Without its own bitmap selected, or with the copy into the tile refused, this tile is not painted.
    if (!previous || (tileDC && !BitBlt(tileDC, 0, 0, kTileSize, kTileSize, selfDC, x, y, SRCCOPY)))
        noteGdiFailure();

    reinterpret_cast<PaintTileHandler>(handler)(control, graphics, column, row);
    hold.releaseGraphics();

    if (previous) {
        host::HostRect where{static_cast<int16_t>(y), static_cast<int16_t>(x), static_cast<int16_t>(y + kTileSize),
                             static_cast<int16_t>(x + kTileSize)};
        host::drawPicturePrimitive(selfDC, tile, &where, 0);
    }
    // The earlier selection goes back and the context is deleted as the hold ends.
}

}  // namespace tarnwick
