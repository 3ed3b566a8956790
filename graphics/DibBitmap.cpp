// createDibBitmap: DIB sections at 8, 16, 24 and 32 bits, rows from the top down.
#include <cstdlib>

#include "Failures.h"
#include "Offscreen.h"

namespace tarnwick {

namespace {

// Builds the bitmaps behind the offscreen images. createDibBitmap fills in a temporary header,
// adds the colour cube at 8 bits only, and frees the header once GDI has made the bitmap. A
// failure at either allocation is counted and answered with null.
constexpr int kCubeLevels = 6;
constexpr int kCubeStep = 51;

// Entry 36r + 6g + b is (51r, 51g, 51b); entries 216 to 255 stay black. White is entry 215.
void fillColourCube(RGBQUAD* table) {
    for (int r = 0; r < kCubeLevels; ++r)
        for (int g = 0; g < kCubeLevels; ++g)
            for (int b = 0; b < kCubeLevels; ++b) {
                // For example r = 1, g = 2, b = 3 gives entry 36 + 12 + 3 = 51, coloured (51, 102,
                // 153).
                RGBQUAD& entry = table[36 * r + 6 * g + b];
                entry.rgbRed = static_cast<BYTE>(kCubeStep * r);
                entry.rgbGreen = static_cast<BYTE>(kCubeStep * g);
                entry.rgbBlue = static_cast<BYTE>(kCubeStep * b);
                entry.rgbReserved = 0;
            }
}

}  // namespace

HBITMAP createDibBitmap(int32_t width, int32_t height, int32_t depth) {
    // BITMAPINFO itself declares a single colour, so room for 256 is added; calloc's zeros leave
    // the unfilled entries black.
    const size_t size = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);
    auto* info = static_cast<BITMAPINFO*>(std::calloc(1, size));
    if (!info) {
        noteGdiFailure();
        return nullptr;
    }
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = width;
    // A negative height makes row 0 the top row.
    info->bmiHeader.biHeight = -height;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = static_cast<WORD>(depth);
    info->bmiHeader.biCompression = BI_RGB;
    if (depth == 8) fillColourCube(info->bmiColors);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::free(info);
    if (!bitmap) noteGdiFailure();
    return bitmap;
}

}  // namespace tarnwick
