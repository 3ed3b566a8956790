// GraphicsOps: the stateless helper that makes images and copies pixels; ScreenTarget: the control on screen.
#pragma once

#include <windows.h>

#include <cstdint>

#include "Offscreen.h"
#include "host/HostApi.h"

namespace tarnwick {

class ScreenTargetBase {
public:
    virtual ~ScreenTargetBase() = default;
};

// The control's place on screen for one presentation.
class ScreenTarget : public ScreenTargetBase {
public:
    int32_t left = 0;
    int32_t top = 0;
    host::HostRef graphics = nullptr;
};

// What a monochrome 1 becomes in a colour destination. White is all bits set except at 8 bits,
// where white is entry 215 of the colour cube: there the copy asks for entry 255 instead, so that
// an AND through a mask keeps the destination's index exactly.
enum class MonoOne { White, AllBits };

// A raw copy between two bitmaps with a raster operation, through two fresh memory contexts.
void copyRect(HBITMAP source, int32_t sx, int32_t sy, int32_t width, int32_t height, HBITMAP destination,
              int32_t dx, int32_t dy, DWORD rop, MonoOne one = MonoOne::White);

class GraphicsOps {
public:
    Offscreen* newOffscreen(int16_t width, int16_t height, int16_t depth);
    Offscreen* newSpriteImage(host::HostRef picture, int16_t depth, bool withMask);
    ScreenTarget* newScreenTarget(host::HostRef control);
    // The same target by value, for a caller that presents every frame and allocates nothing.
    ScreenTarget screenTarget(host::HostRef control);

    // Copies through the source's mask when it has one (only opaque pixels change), else plainly.
    void drawImage(Offscreen* source, int32_t sx, int32_t sy, int32_t width, int32_t height, Offscreen* destination,
                   int32_t dx, int32_t dy);
    // Fills the destination rectangle with the source repeated from source point (sx, sy).
    void tileCopy(Offscreen* source, int32_t sx, int32_t sy, int32_t width, int32_t height, Offscreen* destination,
                  int32_t dx, int32_t dy);
    // Copies a rectangle of the source to the control on screen, at control-relative (dx, dy).
    // Answers whether the screen missed the copy: a failed GDI call, or a context the host refused.
    // A host without graphics for the control, or without the entry for its context, has no screen
    // to miss.
    bool presentToScreen(Offscreen* source, int32_t sx, int32_t sy, int32_t width, int32_t height,
                         ScreenTarget* target, int32_t dx, int32_t dy);
};

}  // namespace tarnwick
