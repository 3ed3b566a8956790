// Offscreen: the blank constructor, destruction, shifting the contents and reading the mask.
#include <cstdlib>

#include "Diagnostics.h"
#include "Failures.h"
#include "Offscreen.h"

namespace tarnwick {

namespace {

bool drawableDepth(int32_t depth) { return depth == 8 || depth == 16 || depth == 24 || depth == 32; }

}  // namespace

// A surface of depth 32 gets 24-bit buffers; its sprite images keep 32 bits.
Offscreen::Offscreen(int16_t width_, int16_t height_, int16_t depth_)
    : width(width_), height(height_), depth(depth_ > 24 ? 24 : depth_) {
    if (width > 0 && height > 0 && drawableDepth(depth)) {
        bitmap = createDibBitmap(width, height, depth);
        complete = bitmap != nullptr;
    }
}

Offscreen::~Offscreen() {
    if (bitmap) DeleteObject(bitmap);
    if (mask) DeleteObject(mask);
}

void Offscreen::scrollContents(int16_t dx, int16_t dy) {
    if (dx == 0 && dy == 0) return;
    // A shift by the whole size or more leaves no pixel to move; the callers repaint all of it.
    if (std::abs(dx) >= width || std::abs(dy) >= height || !bitmap) return;
    int16_t dLeft = 0, dTop = 0, dRight = static_cast<int16_t>(width), dBottom = static_cast<int16_t>(height);
    int16_t sLeft = 0, sTop = 0;
    if (dx < 0) {
        dRight = static_cast<int16_t>(dRight + dx);
        sLeft = static_cast<int16_t>(-dx);
    } else {
        dLeft = dx;
    }
    if (dy < 0) {
        dBottom = static_cast<int16_t>(dBottom + dy);
        sTop = static_cast<int16_t>(-dy);
    } else {
        dTop = dy;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) {
        OutputDebugStringA(kSrcDCIsNil);
        noteGdiFailure();
        return;
    }
    HGDIOBJ previous = SelectObject(dc, bitmap);
    if (!previous || !BitBlt(dc, dLeft, dTop, dRight - dLeft, dBottom - dTop, dc, sLeft, sTop, SRCCOPY))
        noteGdiFailure();
    if (previous) SelectObject(dc, previous);
    DeleteDC(dc);
}

bool Offscreen::pixelAt(int16_t x, int16_t y) {
    if (!mask) return true;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) {
        OutputDebugStringA(kSrcDCIsNil);
        return true;
    }
    HGDIOBJ previous = SelectObject(dc, mask);
    COLORREF colour = previous ? GetPixel(dc, x, y) : CLR_INVALID;
    if (previous) SelectObject(dc, previous);
    DeleteDC(dc);
    // Outside the mask GetPixel answers CLR_INVALID, which is not white: opaque.
    return colour != RGB(255, 255, 255);
}

}  // namespace tarnwick
