// The block copies: copyRect, drawImage, tileCopy and presentToScreen.
#include <algorithm>

#include "Diagnostics.h"
#include "Failures.h"
#include "GraphicsOps.h"

namespace tarnwick {

// Copies pixel rectangles through GDI, between bitmaps in memory and from them to the control on
// screen. tileCopy cuts its area into pieces and hands each to drawImage, which chooses a plain
// copy or a masked pair and leaves the work to copyRect. copyRect makes and deletes its contexts
// within the call, so no selection outlives it. It counts a failed copy through noteGdiFailure,
// while presentToScreen reports a missed one in its return value.
void copyRect(HBITMAP source, int32_t sx, int32_t sy, int32_t width, int32_t height, HBITMAP destination,
              int32_t dx, int32_t dy, DWORD rop, MonoOne one) {
    HDC sourceDC = CreateCompatibleDC(nullptr);
    if (!sourceDC) OutputDebugStringA(kSrcDCIsNil);
    HGDIOBJ previous = sourceDC && source ? SelectObject(sourceDC, source) : nullptr;
    HDC destinationDC = CreateCompatibleDC(nullptr);
    if (!destinationDC) OutputDebugStringA(kDestDCIsNil);
    bool destinationSelected = destinationDC && destination && SelectObject(destinationDC, destination);
    // Without both bitmaps a context holds only its default 1x1 bitmap: copy nothing rather than that.
    bool copied = false;
    if (previous && destinationSelected) {
        // GDI gives the 1 bits of a monochrome source the destination context's background colour.
        // With index 255, SRCAND keeps index 37 as 37 & 255 = 37; white's index 215 would turn it
        // into 37 & 215 = 5.
        if (one == MonoOne::AllBits) SetBkColor(destinationDC, DIBINDEX(255));
        copied = BitBlt(destinationDC, dx, dy, width, height, sourceDC, sx, sy, rop);
    }
    if (source && destination && !copied) noteGdiFailure();
    // Should the earlier selection not go back, deleting the context still lets the bitmap go.
    if (previous) SelectObject(sourceDC, previous);
    if (destinationDC) DeleteDC(destinationDC);
    if (sourceDC) DeleteDC(sourceDC);
}

void GraphicsOps::drawImage(Offscreen* source, int32_t sx, int32_t sy, int32_t width, int32_t height,
                            Offscreen* destination, int32_t dx, int32_t dy) {
    if (!source || !destination || !source->bitmap || !destination->bitmap) return;
    if (source->hasMask) {
        MonoOne one = destination->depth == 8 ? MonoOne::AllBits : MonoOne::White;
        // The order matters: the AND blackens the destination where the mask is 0, then the OR
        // puts the picture there. Where the mask is 1 the destination survives only if the picture
        // is 0 at that pixel.
        copyRect(source->mask, sx, sy, width, height, destination->bitmap, dx, dy, SRCAND, one);
        copyRect(source->bitmap, sx, sy, width, height, destination->bitmap, dx, dy, SRCPAINT);
    } else {
        copyRect(source->bitmap, sx, sy, width, height, destination->bitmap, dx, dy, SRCCOPY);
    }
}

// The arguments are 16-bit values; the loop runs in 32 bits so that a rectangle reaching past
// 32767 neither wraps nor stops early, and an empty source draws nothing instead of dividing by 0.
void GraphicsOps::tileCopy(Offscreen* source, int32_t sx, int32_t sy, int32_t width, int32_t height,
                           Offscreen* destination, int32_t dx, int32_t dy) {
    if (!source || !destination) return;
    const int32_t sourceWidth = source->width, sourceHeight = source->height;
    const int32_t x0 = static_cast<int16_t>(dx), y0 = static_cast<int16_t>(dy);
    const int32_t xEnd = x0 + static_cast<int16_t>(width), yEnd = y0 + static_cast<int16_t>(height);
    if (sourceWidth <= 0 || sourceHeight <= 0) return;
    int32_t fromY = static_cast<int16_t>(sy) % sourceHeight;
    // The remainder keeps the sign of sy: with a source 64 high, -5 stays -5 and becomes row 59
    // here.
    if (fromY < 0) fromY += sourceHeight;
    for (int32_t y = y0; y < yEnd;) {
        const int32_t rowHeight = std::min(sourceHeight - fromY, yEnd - y);
        int32_t fromX = static_cast<int16_t>(sx) % sourceWidth;
        if (fromX < 0) fromX += sourceWidth;
        for (int32_t x = x0; x < xEnd;) {
            // The first piece runs to the source's right edge and later ones start at column 0. A
            // source 64 wide from column 50 fills 150 pixels as 14 + 64 + 64 + 8. Each piece is at
            // least 1 wide, so the loop ends.
            const int32_t columnWidth = std::min(sourceWidth - fromX, xEnd - x);
            drawImage(source, fromX, fromY, columnWidth, rowHeight, destination, x, y);
            fromX = 0;
            x += columnWidth;
        }
        fromY = 0;
        y += rowHeight;
    }
}

// The caller owns the target and has to delete it.
ScreenTarget* GraphicsOps::newScreenTarget(host::HostRef control) { return new ScreenTarget(screenTarget(control)); }

ScreenTarget GraphicsOps::screenTarget(host::HostRef control) {
    host::HostRect bounds{0, 0, 0, 0};
    host::GetControlBounds(control, &bounds);
    ScreenTarget target;
    target.graphics = host::REALGetControlGraphics(control);
    target.left = bounds.left;
    target.top = bounds.top;
    return target;
}

bool GraphicsOps::presentToScreen(Offscreen* source, int32_t sx, int32_t sy, int32_t width, int32_t height,
                                  ScreenTarget* target, int32_t dx, int32_t dy) {
    if (!source || !target || width <= 0 || height <= 0) return false;
    HDC sourceDC = CreateCompatibleDC(nullptr);
    if (!sourceDC) OutputDebugStringA(kSrcDCIsNil);
    HGDIOBJ previous = sourceDC && source->bitmap ? SelectObject(sourceDC, source->bitmap) : nullptr;
    // The screen's context belongs to the host: it is neither selected into nor deleted.
    HDC screen = target->graphics ? static_cast<HDC>(host::REALGraphicsDC(target->graphics)) : nullptr;
    bool copied = false;
    if (previous && screen)
        copied = BitBlt(screen, target->left + dx, target->top + dy, width, height, sourceDC, sx, sy, SRCCOPY);
    if (previous) SelectObject(sourceDC, previous);
    if (sourceDC) DeleteDC(sourceDC);
    // True means the copy was missed, not that it worked. A failed memory context or a null screen
    // context also ends here with `copied` false.
    return source->bitmap && target->graphics && host::REALGraphicsDC.bound() && !copied;
}

// Depth 32 gives a 24-bit buffer. A size that is not positive still gives an object, but one
// without a bitmap, which drawImage skips.
Offscreen* GraphicsOps::newOffscreen(int16_t width, int16_t height, int16_t depth) {
    return new Offscreen(width, height, depth);
}

Offscreen* GraphicsOps::newSpriteImage(host::HostRef picture, int16_t depth, bool withMask) {
    return new Offscreen(picture, depth, withMask);
}

}  // namespace tarnwick
