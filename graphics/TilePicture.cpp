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
        if (host::newPicture.bound()) noteGdiFailure(MissedIn::Bitmaps);
        return;
    }
    // The handler may paint tiles of another depth, which replaces sTilePic: hold on to this one.
    host::HostRef tile = sTilePic;
    host::CallLock held(tile);
    host::HostRef graphics = host::pluginPictureGraphicsGetter(tile);
    if (!graphics) {
        OutputDebugStringA(kGIsNil);
        if (host::pluginPictureGraphicsGetter.bound()) noteGdiFailure(MissedIn::Bitmaps);
        return;
    }
    HDC tileDC = static_cast<HDC>(host::REALGraphicsDC(graphics));
    if (!tileDC && host::REALGraphicsDC.bound()) noteGdiFailure(MissedIn::Bitmaps);

    HDC selfDC = CreateCompatibleDC(nullptr);
    if (!selfDC) OutputDebugStringA(kSelfDCIsNil);
    HGDIOBJ previous = selfDC ? SelectObject(selfDC, bitmap) : nullptr;
    // Without its own bitmap selected, or with the copy into the tile refused, this tile is not painted.
    if (!previous || (tileDC && !BitBlt(tileDC, 0, 0, kTileSize, kTileSize, selfDC, x, y, SRCCOPY)))
        noteGdiFailure(MissedIn::Bitmaps);

    reinterpret_cast<PaintTileHandler>(handler)(control, graphics, column, row);
    host::REALUnlockObject(graphics);

    if (previous) {
        host::HostRect where{static_cast<int16_t>(y), static_cast<int16_t>(x), static_cast<int16_t>(y + kTileSize),
                             static_cast<int16_t>(x + kTileSize)};
        host::drawPicturePrimitive(selfDC, tile, &where, 0);
        SelectObject(selfDC, previous);
    }
    if (selfDC) DeleteDC(selfDC);
}

}  // namespace tarnwick
