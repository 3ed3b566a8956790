// A 32-bit DIB section, rows from the top down, for tests that only need something to draw into.
#pragma once

#include <windows.h>

// Null where the system makes none (an empty size, a failure made on purpose, the quota).
inline HBITMAP makeDib32(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}
