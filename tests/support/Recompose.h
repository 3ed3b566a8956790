// A surface's scene composed from scratch through the graphics layer, as the screen should show it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "HostSim.h"
#include "engine/SpriteData.h"
#include "engine/SurfaceData.h"
#include "graphics/GraphicsOps.h"

// The backdrop, a tile of tileWidth x tileHeight, repeated from surface point (0, 0), then every
// sprite in list order: the pixels of a width x height picture.
inline std::vector<uint32_t> recomposeSurface(hostsim::Host& host, tarnwick::GraphicsOps& gfx,
                                              const tarnwick::SurfaceData* d, hostsim::Ref backdrop, int tileWidth,
                                              int tileHeight, int width, int height) {
    auto floorMod = [](int v, int m) { return ((v % m) + m) % m; };
    const int16_t depth = static_cast<int16_t>(d->depth);
    std::unique_ptr<tarnwick::Offscreen> fresh(gfx.newOffscreen(width, height, depth));
    std::unique_ptr<tarnwick::Offscreen> tile(gfx.newSpriteImage(backdrop, depth, false));
    gfx.tileCopy(tile.get(), floorMod(d->scrollX, tileWidth), floorMod(d->scrollY, tileHeight), width, height,
                 fresh.get(), 0, 0);
    for (int i = 0; i < d->sprites.count; ++i) {
        auto* s = static_cast<tarnwick::SpriteData*>(d->sprites.items[i]);
        if (s->spriteImage)
            gfx.drawImage(s->spriteImage, 0, 0, s->spriteImage->width, s->spriteImage->height, fresh.get(),
                          s->x - d->scrollX, s->y - d->scrollY);
    }
    hostsim::Ref screen = host.newPicture(width, height);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, fresh->bitmap);
    BitBlt(static_cast<HDC>(host.deviceContext(screen)), 0, 0, width, height, dc, 0, 0, SRCCOPY);
    SelectObject(dc, previous);
    DeleteDC(dc);
    std::vector<uint32_t> pixels = host.pixels(screen);
    host.release(screen);
    return pixels;
}
