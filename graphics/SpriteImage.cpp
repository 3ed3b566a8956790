// The Offscreen made from a host picture: the picture drawn once, and a mask where white is transparent.
#include "Diagnostics.h"
#include "Failures.h"
#include "GraphicsOps.h"
#include "Offscreen.h"

namespace tarnwick {

Offscreen::Offscreen(host::HostRef picture, int16_t depth_, bool withMask) : depth(depth_), hasMask(withMask) {
    drawFrom(picture);
}

void Offscreen::redrawFrom(host::HostRef picture) {
    if (bitmap) DeleteObject(bitmap);
    if (mask) DeleteObject(mask);
    bitmap = mask = nullptr;
    width = height = 0;
    drawFrom(picture);
}

void Offscreen::drawFrom(host::HostRef picture) {
    // The drawing calls no plug-in code, so a failure counted meanwhile was one of its own.
    const uint32_t failures = gdiFailures();
    if (!picture) return;
    host::PictureDescription description{};
    // Only a description that was locked is unlocked again.
    const bool locked = host::lockPictureDescription.bound();
    if (locked) host::lockPictureDescription(picture, &description);
    // Sizes inside the engine are 16-bit: a picture larger than that, or of no size, gives an empty image.
    if (description.width > 0 && description.height > 0 && description.width <= 32767 && description.height <= 32767) {
        width = description.width;
        height = description.height;
    }
    if (width > 0 && height > 0 && (depth == 8 || depth == 16 || depth == 24 || depth == 32))
        bitmap = createDibBitmap(width, height, depth);

    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) OutputDebugStringA(kDestDCIsNil);
    HGDIOBJ previous = dc && bitmap ? SelectObject(dc, bitmap) : nullptr;
    if (bitmap && !previous) noteGdiFailure();
    if (previous) {
        host::HostRect whole{0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)};
        host::drawPicturePrimitive(dc, picture, &whole, 0);
        SelectObject(dc, previous);
    }
    if (dc) DeleteDC(dc);

    if (hasMask) buildMask();
    if (locked) host::unlockPictureDescription(picture);
    complete = gdiFailures() == failures;
}

// Colour to monochrome gives 1 where the pixel is white in the image's own format (the fresh source
// context's background). The temporary holds NOT that; ANDing it back turns white pixels black and
// leaves the others as drawn, which is the form the two-step masked copy needs.
void Offscreen::buildMask() {
    if (!bitmap) return;
    HBITMAP opaque = CreateBitmap(width, height, 1, 1, nullptr);
    if (!opaque) noteGdiFailure();
    copyRect(bitmap, 0, 0, width, height, opaque, 0, 0, NOTSRCCOPY);
    mask = CreateBitmap(width, height, 1, 1, nullptr);
    if (!mask) noteGdiFailure();
    copyRect(bitmap, 0, 0, width, height, mask, 0, 0, SRCCOPY);
    copyRect(opaque, 0, 0, width, height, bitmap, 0, 0, SRCAND, depth == 8 ? MonoOne::AllBits : MonoOne::White);
    if (opaque) DeleteObject(opaque);
}

}  // namespace tarnwick
