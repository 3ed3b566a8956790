// The stand-in's count of the bytes BitBlt needs and moves, which the benchmarks' floors rest on.
#include <gtest/gtest.h>
#include <windows.h>

#include <standin/extras.h>

#include <cstdint>
#include <string>

namespace {

using standin::BlitKind;

HBITMAP makeDib(int width, int height, int bpp) {
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = width;
    info.header.biHeight = -height;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(bpp);
    for (int i = 0; i < 256; ++i) info.colours[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    void* bits = nullptr;
    return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
}

// One blit between fresh contexts, counted on its own.
standin::BlitTraffic countOne(HBITMAP from, HBITMAP to, int x, int y, int width, int height, int sx, DWORD rop) {
    HDC source = CreateCompatibleDC(nullptr), destination = CreateCompatibleDC(nullptr);
    HGDIOBJ previousSource = SelectObject(source, from), previousDestination = SelectObject(destination, to);
    standin::countBlitTraffic(true);
    BitBlt(destination, x, y, width, height, source, sx, 0, rop);
    const standin::BlitTraffic counted = standin::blitTraffic();
    standin::countBlitTraffic(false);
    SelectObject(source, previousSource);
    SelectObject(destination, previousDestination);
    DeleteDC(source);
    DeleteDC(destination);
    return counted;
}

int blockClass(const standin::BlitTraffic& t) {
    for (int k = 0; k < standin::BlitTraffic::kBlockClasses; ++k)
        if (t.neededByBlock[k]) return k;
    return -1;
}

}  // namespace

// A frame's copies (a sprite's mask and image onto a 24-bit buffer, an erasure, a presentation),
// a whole-bitmap copy, a clipped one, and a conversion that goes through rows in between.
TEST(BlitTraffic, CountsWhatEachBlitNeedsAndWhatItMoves) {
    HBITMAP mask = CreateBitmap(40, 40, 1, 1, nullptr);
    HBITMAP image32 = makeDib(40, 40, 32), buffer24 = makeDib(64, 48, 24), tiles24 = makeDib(64, 48, 24);
    HBITMAP window32 = makeDib(64, 48, 32), indexed8 = makeDib(40, 40, 8), copy24 = makeDib(64, 48, 24);
    struct Case {
        const char* name;
        HBITMAP from, to;
        int x, y, width, height, sx;
        DWORD rop;
        uint64_t needed, moved;
        BlitKind kind;
        int blockClass;  // of the destination row, or the whole block
    } cases[] = {
        // 32 rows: the mask's 5 bytes (from bit 3), the destination read and written, 96 bytes each.
        {"mask onto 24 bits", mask, buffer24, 5, 2, 32, 32, 3, SRCAND, 32 * (5 + 96 + 96), 32 * (5 + 96 + 96),
         BlitKind::MonoIntoColour, 6},
        {"image onto 24 bits", image32, buffer24, 5, 2, 32, 32, 0, SRCPAINT, 32 * (128 + 96 + 96), 32 * (128 + 96 + 96),
         BlitKind::ColourConversion, 6},
        {"erasure", tiles24, buffer24, 5, 2, 32, 32, 0, SRCCOPY, 32 * (96 + 96), 32 * (96 + 96), BlitKind::SameFormat, 6},
        {"presentation", buffer24, window32, 0, 0, 64, 48, 0, SRCCOPY, 48 * (192 + 256), 48 * (192 + 256),
         BlitKind::ColourConversion, 8},
        {"whole bitmap in one block", tiles24, copy24, 0, 0, 64, 48, 0, SRCCOPY, 2 * 48 * 192, 2 * 48 * 192,
         BlitKind::SameFormat, 13},  // 9216 bytes
        {"cut at the destination's corner", image32, buffer24, 54, 40, 32, 32, 0, SRCPAINT, 8 * (40 + 30 + 30),
         8 * (40 + 30 + 30), BlitKind::ColourConversion, 4},
        // Through a row of colours (4 bytes a pixel, written and read back) and a row of the
        // destination's format (likewise).
        {"8 bits onto 24, through colours", indexed8, buffer24, 0, 0, 40, 10, 0, SRCCOPY, 10 * (40 + 120),
         10 * (40 + 120 + 2 * 160 + 2 * 120), BlitKind::ColourConversion, 6},
    };
    for (const Case& c : cases) {
        const standin::BlitTraffic t = countOne(c.from, c.to, c.x, c.y, c.width, c.height, c.sx, c.rop);
        EXPECT_EQ(t.blits, 1u) << c.name;
        EXPECT_EQ(t.neededBytes, c.needed) << c.name;
        EXPECT_EQ(t.movedBytes, c.moved) << c.name;
        EXPECT_EQ(t.neededByKind[static_cast<int>(c.kind)], c.needed) << c.name;
        EXPECT_EQ(blockClass(t), c.blockClass) << c.name;
    }
    for (HBITMAP b : {mask, image32, buffer24, tiles24, window32, indexed8, copy24}) DeleteObject(b);
}

TEST(BlitTraffic, CountsNothingWhileOffOrWhereNothingIsDrawn) {
    HBITMAP from = makeDib(16, 16, 24), to = makeDib(16, 16, 24);
    HDC source = CreateCompatibleDC(nullptr), destination = CreateCompatibleDC(nullptr);
    HGDIOBJ previousSource = SelectObject(source, from), previousDestination = SelectObject(destination, to);
    BitBlt(destination, 0, 0, 16, 16, source, 0, 0, SRCCOPY);
    EXPECT_EQ(standin::blitTraffic().blits, 0u) << "counted while off";
    standin::countBlitTraffic(true);
    BitBlt(destination, 20, 0, 16, 16, source, 0, 0, SRCCOPY);  // wholly outside
    BitBlt(destination, 0, 0, 0, 16, source, 0, 0, SRCCOPY);    // empty
    EXPECT_EQ(standin::blitTraffic().blits, 0u);
    EXPECT_EQ(standin::blitTraffic().neededBytes, 0u);
    BitBlt(destination, 0, 0, 4, 4, source, 0, 0, SRCCOPY);
    EXPECT_EQ(standin::blitTraffic().blits, 1u);
    standin::countBlitTraffic(true);  // from zero again
    EXPECT_EQ(standin::blitTraffic().blits, 0u);
    standin::countBlitTraffic(false);
    SelectObject(source, previousSource);
    SelectObject(destination, previousDestination);
    DeleteDC(source);
    DeleteDC(destination);
    DeleteObject(from);
    DeleteObject(to);
}
