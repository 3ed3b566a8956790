// GDI objects: making DIB sections and monochrome bitmaps, selection rules, deletion, bad handles.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// A BITMAPINFO with room for a full colour table.
struct Info {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
};

// The memset matters beyond tidiness: biClrUsed stays 0, which GDI reads as a full colour table
// for depths up to 8, and biSizeImage may be 0 for BI_RGB. The height is passed on with its sign,
// so a negative one asks for a top-down DIB.
Info makeInfo(LONG width, LONG height, WORD bpp) {
    Info info;
    std::memset(&info, 0, sizeof info);
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = bpp;
    info.header.biCompression = BI_RGB;
    for (int i = 0; i < 256; ++i) {  // a grey ramp, so that every index has its own colour
        // At depth 1 only entries 0 and 1 are used: 0 * 255 is black and 1 * 255 is white. Later
        // products overflow a BYTE and are cut, 2 * 255 becoming 254, which does no harm because a
        // 1-bit pixel cannot name them. At depth 8, index 200 is grey level 200.
        const BYTE level = static_cast<BYTE>(bpp == 1 ? i * 255 : i);
        info.colours[i] = RGBQUAD{level, level, level, 0};
    }
    return info;
}

// The header can be a local because it is needed only during the call. The null DC is allowed with
// DIB_RGB_COLORS, since the colours come from the table and not from a palette. Callers that never
// look at the memory pass null for bits. The pixel memory belongs to the bitmap and goes with it,
// so it must not be read after the bitmap is freed.
HBITMAP makeDib(LONG width, LONG height, WORD bpp, void** bits) {
    Info info = makeInfo(width, height, bpp);
    return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, bits,
                            nullptr, 0);
}

// GetObjectA answers the number of bytes it wrote, or 0 for a handle it does not accept, so a full
// BITMAP proves that the handle still names a bitmap. It is a test for bitmaps only: a live
// context gives false.
bool alive(HGDIOBJ object) {
    BITMAP bm;
    return GetObjectA(object, sizeof bm, &bm) == sizeof bm;
}

const WORD kDepths[] = {1, 8, 16, 24, 32};

}  // namespace

TEST(GdiObjects, DibSectionsHaveRowsPaddedToFourBytesAndZeroedBits) {
    struct Case {
        LONG width;
        WORD bpp;
        LONG widthBytes;
    };
    // The expected size is the row's bits rounded up to whole 32-bit units. For 17 pixels at 24
    // bits that is 51 bytes, padded to 52; for 33 pixels at 1 bit it is 5 bytes, padded to 8. The
    // widths 32 and 33 stand on either side of a boundary.
    const Case cases[] = {
        {1, 1, 4},    {32, 1, 4},  {33, 1, 8},   {3, 8, 4},  {17, 8, 20},  {3, 16, 8},
        {17, 16, 36}, {3, 24, 12}, {17, 24, 52}, {1, 32, 4}, {17, 32, 68},
    };
    for (const Case& c : cases) {
        // Both signs must give the same layout: the sign changes the order of the rows, not their
        // size or number.
        for (LONG height : {5L, -5L}) {
            void* bits = nullptr;
            HBITMAP bitmap = makeDib(c.width, height, c.bpp, &bits);
            ASSERT_NE(bitmap, nullptr)
                << "depth " << c.bpp << ", width " << c.width << ", height " << height;
            ASSERT_NE(bits, nullptr);
            BITMAP bm;
            ASSERT_EQ(GetObjectA(bitmap, sizeof bm, &bm), int(sizeof bm));
            EXPECT_EQ(bm.bmWidth, c.width) << "depth " << c.bpp;
            // BITMAP carries the height without its sign, so a top-down DIB of -5 also reports 5
            // and cannot be told from a bottom-up one here.
            EXPECT_EQ(bm.bmHeight, 5) << "depth " << c.bpp << ", height " << height;
            EXPECT_EQ(bm.bmWidthBytes, c.widthBytes) << "depth " << c.bpp << ", width " << c.width;
            EXPECT_EQ(bm.bmBitsPixel, c.bpp);
            EXPECT_EQ(bm.bmPlanes, 1);
            EXPECT_EQ(bm.bmBits, bits) << "depth " << c.bpp;
            const auto* bytes = static_cast<const uint8_t*>(bits);
            // The comparison covers the padding as well as the pixels: 17 pixels at 32 bits give
            // 68 * 5 = 340 bytes.
            const std::vector<uint8_t> zeros(size_t(c.widthBytes) * 5, 0);
            EXPECT_EQ(std::memcmp(bytes, zeros.data(), zeros.size()), 0)
                << "depth " << c.bpp << ", width " << c.width << ": a new DIB is not all zero";
            EXPECT_TRUE(DeleteObject(bitmap));
        }
    }
}

TEST(GdiObjects, RowZeroIsFirstInMemoryOnlyForTopDownDibs) {
    for (WORD bpp : kDepths) {
        for (LONG height : {4L, -4L}) {
            void* bits = nullptr;
            HBITMAP bitmap = makeDib(8, height, bpp, &bits);
            ASSERT_NE(bitmap, nullptr) << "depth " << bpp;
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ previous = SelectObject(dc, bitmap);
            // White is non-zero in the first byte of the pixel at each tested depth, so one byte
            // per row is enough to find it. At 1 bit it sets the top bit of the byte, and at 8
            // bits it is index 255 of the grey ramp.
            SetPixel(dc, 0, 0, RGB(255, 255, 255));
            // GDI may hold drawing calls back in a batch, so the memory may be read directly only
            // after a flush.
            GdiFlush();
            BITMAP bm;
            GetObjectA(bitmap, sizeof bm, &bm);
            const auto* bytes = static_cast<const uint8_t*>(bits);
            // With height 4 the rows are stored from the bottom up, so row 0 of the picture is
            // memory row 3; with -4 it is memory row 0.
            const int expectedRow = height < 0 ? 0 : 3;
            for (int row = 0; row < 4; ++row) {
                // The stride comes from bmWidthBytes and not from the width, because narrow rows
                // are padded: 8 pixels at 1 bit fill one byte of a 4-byte row.
                const bool touched = bytes[row * bm.bmWidthBytes] != 0;
                EXPECT_EQ(touched, row == expectedRow)
                    << "depth " << bpp << ", height " << height << ": memory row " << row;
            }
            SelectObject(dc, previous);
            DeleteDC(dc);
            DeleteObject(bitmap);
        }
    }
}

TEST(GdiObjects, UnsupportedDepthsAndSizesMakeNoDib) {
    struct Case {
        const char* name;
        LONG width, height;
        WORD bpp;
    };
    // Each entry breaks one thing, so a DIB that does get made points at one missing check. The
    // huge sizes also catch 32-bit arithmetic: 100000 x 100000 at 32 bits needs 40,000,000,000
    // bytes, and the top-down one at 8 bits 10,000,000,000, both beyond 32 bits.
    const Case cases[] = {
        {"depth 0", 4, 4, 0},
        {"depth 2", 4, 4, 2},
        {"depth 7", 4, 4, 7},
        {"depth 33", 4, 4, 33},
        {"width 0", 0, 4, 32},
        {"height 0", 4, 0, 32},
        {"negative width", -4, 4, 32},
        {"100000 x 100000", 100000, 100000, 32},
        {"100000 x -100000", 100000, -100000, 8},
    };
    for (const Case& c : cases) {
        void* bits = nullptr;
        EXPECT_EQ(makeDib(c.width, c.height, c.bpp, &bits), nullptr) << c.name;
    }
    // The plane count needs a header of its own because makeInfo writes 1 plane for its callers.
    Info info = makeInfo(4, 4, 32);
    info.header.biPlanes = 2;
    void* bits = nullptr;
    EXPECT_EQ(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits,
                               nullptr, 0),
              nullptr)
        << "two planes";
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr)
        << "no header";
}

TEST(GdiObjects, MonochromeBitmapsPadRowsToTwoBytesAndTakeInitialBits) {
    struct Case {
        int width;
        LONG widthBytes;
    };
    // Rows are padded to 16 bits here, not to 32 as in a DIB: 17 pixels need 3 bytes and take 4,
    // and 33 need 5 and take 6. The same 33 pixels in a DIB section take 8.
    for (const Case& c : {Case{1, 2}, Case{16, 2}, Case{17, 4}, Case{33, 6}}) {
        // With null initial bits the contents are undefined, so this loop checks the shape only
        // and reads no pixel.
        HBITMAP bitmap = CreateBitmap(c.width, 3, 1, 1, nullptr);
        ASSERT_NE(bitmap, nullptr) << "width " << c.width;
        BITMAP bm;
        ASSERT_EQ(GetObjectA(bitmap, sizeof bm, &bm), int(sizeof bm));
        EXPECT_EQ(bm.bmWidthBytes, c.widthBytes) << "width " << c.width;
        EXPECT_EQ(bm.bmBitsPixel, 1);
        EXPECT_EQ(bm.bmHeight, 3);
        EXPECT_EQ(bm.bmBits, nullptr) << "a device-dependent bitmap shows no bits";
        DeleteObject(bitmap);
    }
    // 17 pixels: rows of 4 bytes. Row 0 = 1010..., row 1 has only pixel 16 set.
    const uint8_t initial[8] = {0xAA, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00};
    HBITMAP bitmap = CreateBitmap(17, 2, 1, 1, initial);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 17; ++x) {
            // The top bit of a byte is its leftmost pixel. 0xAA therefore sets pixels 0, 2, 4 and
            // 6 of row 0, and the zero bytes after it leave 8 to 16 black. In row 1 the third
            // byte, 0x80, is pixel 16. A set bit reads back as white.
            const bool white = y == 0 ? (x < 8 && x % 2 == 0) : x == 16;
            EXPECT_EQ(GetPixel(dc, x, y), white ? RGB(255, 255, 255) : RGB(0, 0, 0))
                << "pixel (" << x << ", " << y << ")";
        }
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

TEST(GdiObjects, CreateBitmapRefusesPlanesAndAbsurdSizesAndAnswersTheDefaultForEmpty) {
    EXPECT_EQ(CreateBitmap(4, 4, 2, 1, nullptr), nullptr) << "two planes";
    EXPECT_EQ(CreateBitmap(4, 4, 0, 1, nullptr), nullptr) << "no plane";
    EXPECT_EQ(CreateBitmap(100000, 100000, 1, 1, nullptr), nullptr) << "100000 x 100000";
    HDC dc = CreateCompatibleDC(nullptr);
    // A new memory context holds the default bitmap, which makes it the way to learn that handle.
    // An empty size is answered with this shared object, so a caller gets a valid handle that is
    // not its own new bitmap.
    HGDIOBJ defaultBitmap = GetCurrentObject(dc, OBJ_BITMAP);
    EXPECT_EQ(CreateBitmap(0, 0, 1, 1, nullptr), defaultBitmap) << "0 x 0";
    EXPECT_EQ(CreateBitmap(4, 0, 1, 1, nullptr), defaultBitmap) << "4 x 0";
    DeleteDC(dc);
}

TEST(GdiObjects, FreshContextsShareOneMonochromePixelAndStartWhiteOnBlack) {
    HDC a = CreateCompatibleDC(nullptr);
    HDC b = CreateCompatibleDC(nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetBkColor(a), RGB(255, 255, 255));
    EXPECT_EQ(GetTextColor(a), RGB(0, 0, 0));
    HGDIOBJ stock = GetCurrentObject(a, OBJ_BITMAP);
    EXPECT_EQ(GetCurrentObject(b, OBJ_BITMAP), stock);
    BITMAP bm;
    ASSERT_EQ(GetObjectA(stock, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // Column 1 is the first one outside a bitmap of width 1, and a read outside the bitmap answers
    // CLR_INVALID.
    EXPECT_EQ(GetPixel(a, 1, 0), CLR_INVALID) << "the default bitmap is one pixel";

    HBITMAP bitmap = makeDib(4, 4, 32, nullptr);
    // Each SelectObject answers what it replaced, so this pair of calls checks the handover in
    // both directions and leaves the context with its default bitmap again.
    EXPECT_EQ(SelectObject(a, bitmap), stock) << "selecting answers the previous object";
    EXPECT_EQ(SelectObject(a, stock), bitmap);
    EXPECT_TRUE(DeleteObject(stock)) << "deleting the default bitmap is allowed but does nothing";
    EXPECT_TRUE(alive(stock));
    DeleteDC(a);
    DeleteDC(b);
    DeleteObject(bitmap);
}

// The order carries the test: a holds the bitmap while b is refused, then a lets go and b
// succeeds. The default bitmap is exempt from the rule, since both contexts hold it at the same
// time.
TEST(GdiObjects, ABitmapIsSelectedIntoOneContextAtATime) {
    HDC a = CreateCompatibleDC(nullptr);
    HDC b = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = makeDib(4, 4, 24, nullptr);
    HGDIOBJ stock = SelectObject(a, bitmap);
    EXPECT_EQ(SelectObject(b, bitmap), nullptr) << "held by another context";
    EXPECT_EQ(GetCurrentObject(b, OBJ_BITMAP), stock) << "the refused selection changed nothing";
    EXPECT_EQ(GetCurrentObject(a, OBJ_BITMAP), bitmap);
    // Selecting the bitmap where it already is must not count as a second holder, or a context
    // would be refused its own bitmap.
    EXPECT_EQ(SelectObject(a, bitmap), bitmap) << "selecting it again where it is answers itself";
    EXPECT_EQ(SelectObject(a, stock), bitmap);
    EXPECT_EQ(SelectObject(b, bitmap), stock) << "free again after it was selected out";
    SelectObject(b, stock);

    HBITMAP mono = CreateBitmap(8, 8, 1, 1, nullptr);
    EXPECT_EQ(SelectObject(a, mono), stock);
    EXPECT_EQ(SelectObject(b, mono), nullptr) << "monochrome bitmaps follow the same rule";
    SelectObject(a, stock);
    DeleteDC(a);
    DeleteDC(b);
    DeleteObject(bitmap);
    DeleteObject(mono);
}

TEST(GdiObjects, ADeletedBitmapServesItsContextUntilSelectedOut) {
    void* bits = nullptr;
    // Height -1 makes a single row, so bits indexes the pixels 0 to 3 directly from left to right.
    HBITMAP bitmap = makeDib(4, -1, 32, &bits);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ stock = SelectObject(dc, bitmap);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(alive(bitmap)) << "still selected";
    // WHITENESS needs no source, hence the null source context. The rectangle starts at x = 1 and
    // is 2 wide, so it covers pixels 1 and 2 and leaves 3 for SetPixel.
    EXPECT_TRUE(BitBlt(dc, 1, 0, 2, 1, nullptr, 0, 0, WHITENESS));
    EXPECT_EQ(SetPixel(dc, 3, 0, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 255, 255));
    GdiFlush();
    const auto* pixels = static_cast<const uint32_t*>(bits);
    // The fill sets all four bytes of the pixel, the unused top one included, whereas SetPixel
    // below leaves that byte 0.
    EXPECT_EQ(pixels[2], 0xFFFFFFFFu) << "pixel 2 of the deleted, selected bitmap";
    // A COLORREF keeps red in its lowest byte, while a 32-bit DIB keeps blue there. RGB(1, 2, 3)
    // is thus 0x030201 as a colour and 0x010203 in memory.
    EXPECT_EQ(pixels[3], 0x010203u) << "pixel 3 of the deleted, selected bitmap";
    HDC other = CreateCompatibleDC(nullptr);
    // A pending deletion does not lift the rule of one context at a time.
    EXPECT_EQ(SelectObject(other, bitmap), nullptr);
    DeleteDC(other);
    // The call still answers the old handle, although replacing the bitmap is what completes its
    // deletion; from here on neither the handle nor bits may be used.
    EXPECT_EQ(SelectObject(dc, stock), bitmap);
    EXPECT_FALSE(alive(bitmap)) << "freed once selected out";
    EXPECT_FALSE(DeleteObject(bitmap)) << "already gone";
    DeleteDC(dc);
}

TEST(GdiObjects, DeletingAContextFreesOnlyABitmapAlreadyDeleted) {
    HBITMAP kept = makeDib(4, 4, 8, nullptr);
    HBITMAP doomed = makeDib(4, 4, 8, nullptr);
    HDC a = CreateCompatibleDC(nullptr);
    HDC b = CreateCompatibleDC(nullptr);
    // Both bitmaps go through the same steps except for the DeleteObject on doomed, so that call
    // alone accounts for their different ends.
    SelectObject(a, kept);
    SelectObject(b, doomed);
    EXPECT_TRUE(DeleteObject(doomed));
    EXPECT_TRUE(DeleteDC(a));
    EXPECT_TRUE(DeleteDC(b));
    EXPECT_TRUE(alive(kept)) << "a bitmap not deleted survives its context";
    EXPECT_FALSE(alive(doomed)) << "a deleted bitmap goes with its context";
    HDC c = CreateCompatibleDC(nullptr);
    EXPECT_NE(SelectObject(c, kept), nullptr) << "the surviving bitmap is free to select";
    DeleteDC(c);
    EXPECT_TRUE(DeleteObject(kept));
}

TEST(GdiObjects, BadHandlesFailSafely) {
    HDC dead = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(DeleteDC(dead));
    HBITMAP gone = makeDib(2, 2, 32, nullptr);
    ASSERT_TRUE(DeleteObject(gone));
    HBITMAP live = makeDib(2, 2, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    // Only handle values that differ from the dead ones can show a refusal. If dc had the value of
    // dead, the calls below would act on a live context.
    ASSERT_NE(dc, dead) << "a handle was reused at once; the stale-handle cases would be void";
    ASSERT_NE(static_cast<HGDIOBJ>(live), static_cast<HGDIOBJ>(gone));

    struct Handle {
        const char* name;
        HDC dc;
    };
    // The three kinds fail for different reasons: no handle, a handle whose object is gone, and a
    // live handle of the wrong type.
    const Handle badDcs[] = {{"null", nullptr},
                             {"deleted context", dead},
                             {"bitmap as context", reinterpret_cast<HDC>(live)}};
    for (const Handle& h : badDcs) {
        EXPECT_EQ(SelectObject(h.dc, live), nullptr) << h.name;
        // For the third kind this must fail without harming the bitmap, because live is selected
        // and measured again afterwards.
        EXPECT_FALSE(DeleteDC(h.dc)) << h.name;
        EXPECT_EQ(GetPixel(h.dc, 0, 0), CLR_INVALID) << h.name;
        EXPECT_EQ(SetBkColor(h.dc, RGB(1, 2, 3)), CLR_INVALID) << h.name;
        EXPECT_EQ(GetBkColor(h.dc), CLR_INVALID) << h.name;
        EXPECT_EQ(SetTextColor(h.dc, RGB(1, 2, 3)), CLR_INVALID) << h.name;
        EXPECT_EQ(GetCurrentObject(h.dc, OBJ_BITMAP), nullptr) << h.name;
        // Null is a valid argument here and means a context compatible with the screen, so the
        // null case is replaced by the dead handle.
        EXPECT_EQ(CreateCompatibleDC(h.dc == nullptr ? dead : h.dc), nullptr) << h.name;
        // The source dc is valid, so the refusal can only come from the destination.
        EXPECT_FALSE(BitBlt(h.dc, 0, 0, 1, 1, dc, 0, 0, SRCCOPY)) << h.name << " as destination";
    }
    const HGDIOBJ badObjects[] = {nullptr, gone, dead};
    for (HGDIOBJ object : badObjects) {
        EXPECT_EQ(SelectObject(dc, object), nullptr) << "object " << object;
        EXPECT_FALSE(DeleteObject(object)) << "object " << object;
        BITMAP bm;
        EXPECT_EQ(GetObjectA(object, sizeof bm, &bm), 0) << "object " << object;
    }
    BITMAP bm;
    // A buffer one byte short is refused outright and not filled in part, while a null buffer,
    // below, asks for the size needed.
    EXPECT_EQ(GetObjectA(live, sizeof bm - 1, &bm), 0) << "buffer too small";
    EXPECT_EQ(GetObjectA(live, 0, nullptr), int(sizeof(BITMAP))) << "size query";
    EXPECT_EQ(SelectObject(dc, reinterpret_cast<HGDIOBJ>(dc)), nullptr) << "a context is no bitmap";
    DeleteDC(dc);
    DeleteObject(live);
}

TEST(GdiObjects, DeleteObjectDeletesAContextToo) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = makeDib(2, 2, 16, nullptr);
    // The bitmap stays selected on purpose: selecting it elsewhere afterwards succeeds only if
    // deleting the context released it.
    SelectObject(dc, bitmap);
    EXPECT_TRUE(DeleteObject(dc));
    EXPECT_EQ(GetBkColor(dc), CLR_INVALID) << "the context is gone";
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_NE(SelectObject(other, bitmap), nullptr) << "its bitmap was released";
    DeleteDC(other);
    DeleteObject(bitmap);
}

TEST(GdiObjects, AContextMadeAfterOthersWereDeletedStartsFresh) {
    // Contexts come and go by the hundred each frame; none may inherit anything from one before.
    HBITMAP bitmap = makeDib(4, 4, 32, nullptr);
    // The probe supplies the default bitmap's handle, which stays valid after the probe is deleted
    // because the object is shared.
    HDC probe = CreateCompatibleDC(nullptr);
    const HGDIOBJ stock = GetCurrentObject(probe, OBJ_BITMAP);
    DeleteDC(probe);
    std::vector<HDC> gone;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 4; ++i) {
            HDC dc = CreateCompatibleDC(nullptr);
            ASSERT_NE(dc, nullptr) << "round " << round;
            EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255)) << "round " << round << ", context " << i;
            EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0)) << "round " << round << ", context " << i;
            EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), stock) << "round " << round;
            // Each new handle is compared with those deleted so far; the twelfth context is
            // checked against 11.
            for (HDC old : gone) EXPECT_NE(dc, old) << "a deleted context's handle came back";
            // The colours are changed just before the deletion, so a context built on a used one
            // without a reset would show 1, 2, 3 in place of white.
            SetBkColor(dc, RGB(1, 2, 3));
            SetTextColor(dc, RGB(4, 5, 6));
            // One context per round dies with the bitmap still selected. If its deletion did not
            // release the bitmap, the selection in the next round would be refused.
            if (i == 0) {
                EXPECT_EQ(SelectObject(dc, bitmap), stock) << "round " << round;
            }
            EXPECT_TRUE(DeleteDC(dc));
            gone.push_back(dc);
        }
    }
    for (HDC old : gone) {
        EXPECT_EQ(GetBkColor(old), CLR_INVALID) << "a deleted context still answers";
        EXPECT_FALSE(DeleteDC(old)) << "a deleted context was deleted again";
    }
    HDC last = CreateCompatibleDC(nullptr);
    EXPECT_NE(SelectObject(last, bitmap), nullptr) << "the bitmap went free with its contexts";
    SelectObject(last, stock);
    DeleteDC(last);
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(GdiObjects, StaleHandlesStayRefusedWhileTheirSlotsAreReusedManyTimes) {
    // A long run: contexts and bitmaps made and deleted in a scrambled order, so that the places
    // behind the handles are reused again and again, with some objects alive all the while.
    struct Live {
        // Both kinds share the type HGDIOBJ, so isDc has to travel with the handle to choose the
        // right way to delete and to check it.
        HGDIOBJ handle;
        bool isDc;
    };
    std::vector<Live> live;
    std::vector<HGDIOBJ> staleDcs, staleBitmaps;
    // The seed is fixed, so each run draws the same sequence. It must not be 0, because shifts and
    // exclusive ors would keep a zero state at 0 for good.
    unsigned seed = 2463534242u;
    auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    for (int round = 0; round < 6000; ++round) {
        if (next() % 2 == 0) {
            HDC dc = CreateCompatibleDC(nullptr);
            ASSERT_NE(dc, nullptr) << "round " << round;
            live.push_back({dc, true});
        } else {
            HBITMAP bitmap = CreateBitmap(1 + int(next() % 9), 1 + int(next() % 9), 1, 1, nullptr);
            ASSERT_NE(bitmap, nullptr) << "round " << round;
            live.push_back({bitmap, false});
        }
        // While 40 or fewer are alive, about two rounds in three delete one, so the number grows
        // slowly. Above 40 a deletion is certain, and no number is drawn for it. A round thus ends
        // with at most 40 alive, and the 6000 rounds delete at least 5960 objects.
        if (live.size() > 40 || next() % 3 != 0) {
            // The list cannot be empty here, since this round has just added an object.
            const size_t victim = next() % live.size();
            const Live gone = live[victim];
            ASSERT_TRUE(gone.isDc ? DeleteDC(static_cast<HDC>(gone.handle))
                                  : DeleteObject(gone.handle))
                << "round " << round;
            (gone.isDc ? staleDcs : staleBitmaps).push_back(gone.handle);
            // The last entry fills the gap, which avoids shifting the rest; order means nothing in
            // this list. The victim was copied to gone first because this line overwrites it.
            live[victim] = live.back();
            live.pop_back();
        }
    }
    ASSERT_GT(staleDcs.size(), 1000u);
    ASSERT_GT(staleBitmaps.size(), 1000u);
    // No live handle is one that was deleted, and each live one still works as its kind.
    std::vector<HGDIOBJ> stale(staleDcs);
    stale.insert(stale.end(), staleBitmaps.begin(), staleBitmaps.end());
    // Sorting is what allows the binary search below, in place of comparing each live handle with
    // thousands of stale ones.
    std::sort(stale.begin(), stale.end());
    for (const Live& object : live) {
        EXPECT_FALSE(std::binary_search(stale.begin(), stale.end(), object.handle))
            << "live handle " << object.handle << " was handed out before and deleted";
        if (object.isDc)
            EXPECT_EQ(GetBkColor(static_cast<HDC>(object.handle)), RGB(255, 255, 255));
        else
            EXPECT_TRUE(alive(object.handle));
    }
    HBITMAP probe = CreateBitmap(2, 2, 1, 1, nullptr);
    HDC probeDc = CreateCompatibleDC(nullptr);
    int refusedDcs = 0, refusedBitmaps = 0;
    for (HGDIOBJ old : staleDcs) {
        const HDC dc = static_cast<HDC>(old);
        // A handle counts only if all four calls refuse it. DeleteDC comes last because, on a
        // handle that still answered, it would destroy the object the other calls look at.
        refusedDcs += GetBkColor(dc) == CLR_INVALID && SelectObject(dc, probe) == nullptr &&
                      GetPixel(dc, 0, 0) == CLR_INVALID && !DeleteDC(dc);
    }
    for (HGDIOBJ old : staleBitmaps)
        refusedBitmaps +=
            !alive(old) && SelectObject(probeDc, old) == nullptr && !DeleteObject(old);
    // Totals are compared instead of checking handle by handle, so a fault common to thousands of
    // handles gives one message.
    EXPECT_EQ(refusedDcs, int(staleDcs.size())) << "deleted contexts that still answered";
    EXPECT_EQ(refusedBitmaps, int(staleBitmaps.size())) << "deleted bitmaps that still answered";
    // Had a stale context accepted the probe, the probe would still be held there and this
    // selection would be refused.
    EXPECT_NE(SelectObject(probeDc, probe), nullptr) << "no stale selection took the probe";
    DeleteDC(probeDc);
    DeleteObject(probe);
    for (const Live& object : live)
        EXPECT_TRUE(object.isDc ? DeleteDC(static_cast<HDC>(object.handle))
                                : DeleteObject(object.handle));
}

// The process's quota on the stand-in (10 000 objects), the handle table under Wine (some 65 000).
TEST(GdiObjects, AtTheHandleLimitCreationsAnswerNullLeaveTheLastErrorAndWorkAgainOnceOneGoes) {
    std::vector<HDC> contexts;
    // The loop ends at the first null, which is not stored. The cap keeps it finite where no limit
    // exists, and the assertion on 200000 then reports that.
    for (HDC dc; contexts.size() < 200000 && (dc = CreateCompatibleDC(nullptr)) != nullptr;) contexts.push_back(dc);
    ASSERT_GT(contexts.size(), 1000u);
    ASSERT_LT(contexts.size(), 200000u) << "no limit reached";
    // The pointer starts as a non-null value that is never dereferenced, so finding null
    // afterwards proves that the failed call wrote to it.
    void* bits = reinterpret_cast<void*>(1);
    // Set just before the failing calls, so that any of them that changed the last error would
    // show.
    SetLastError(12345);
    EXPECT_EQ(CreateCompatibleDC(nullptr), nullptr);
    EXPECT_EQ(makeDib(4, 4, 32, &bits), nullptr);
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(CreateBitmap(8, 8, 1, 1, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), 12345u);
    // What is alive still works, and the shared empty bitmap is the system's, not one more.
    HBITMAP empty = CreateBitmap(0, 0, 1, 1, nullptr);
    EXPECT_NE(empty, nullptr);
    EXPECT_EQ(GetBkColor(contexts.back()), RGB(255, 255, 255));
    // This makes room for exactly one object. The DIB takes it, so the next CreateBitmap must fail
    // again.
    DeleteDC(contexts.back());
    contexts.pop_back();
    HBITMAP dib = makeDib(4, 4, 32, &bits);
    ASSERT_NE(dib, nullptr) << "one deleted makes room for one";
    EXPECT_EQ(CreateBitmap(8, 8, 1, 1, nullptr), nullptr);
    // Selecting makes no new object, so it has to work at the limit too.
    EXPECT_NE(SelectObject(contexts.front(), dib), nullptr);
    // The shared empty bitmap replaces the DIB in the context, so the DeleteObject that follows
    // can free it at once.
    SelectObject(contexts.front(), empty);
    DeleteObject(dib);
    for (HDC dc : contexts) DeleteDC(dc);
    HBITMAP mono = CreateBitmap(8, 8, 1, 1, nullptr);
    EXPECT_NE(mono, nullptr);
    DeleteObject(mono);
}

TEST(GdiObjects, SeveralThreadsShareTheObjectsAndTheSelectionRule) {
    // Each thread reads its own mask through fresh contexts, as the collision test does, in
    // bursts with pauses between them, so that now one thread calls alone and now all at once.
    // All of them also contend for one shared bitmap: whoever has it selected writes its colour
    // everywhere and must read only that colour back, since no one else can select it.
    constexpr int kThreads = 4;
    constexpr int kBursts = 100;
    constexpr int kReadsPerBurst = 300;
    HBITMAP shared = makeDib(4, 4, 32, nullptr);
    ASSERT_NE(shared, nullptr);
    // Each thread writes only the element at its own id, and the vectors never grow, so they need
    // no lock. They are read after the threads are joined.
    std::vector<std::string> failures(kThreads);
    std::vector<int> turnsWithShared(kThreads, 0);
    std::atomic<int> ready{0};
    auto work = [&](int id) {
        std::string& failure = failures[id];
        // The bitmap starts with undefined contents. The block below paints row id alone, and
        // later reads stay in that row.
        HBITMAP mask = CreateBitmap(16, kThreads, 1, 1, nullptr);
        {
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ previous = SelectObject(dc, mask);
            for (int x = 0; x < 16; ++x)  // only row `id`, white where x + id is odd
                if ((x + id) % 2) SetPixel(dc, x, id, RGB(255, 255, 255));
            SelectObject(dc, previous);
            DeleteDC(dc);
        }
        ++ready;  // all start together
        while (ready.load() < kThreads) std::this_thread::yield();
        // The colours differ by thread in red, from 10 for thread 0 to 40 for thread 3, so a pixel
        // written by another thread cannot pass for one's own.
        const COLORREF mine = RGB(10 * (id + 1), 20, 30);
        unsigned pause = 7u * unsigned(id) + 1;
        for (int burst = 0; burst < kBursts && failure.empty(); ++burst) {
            for (int read = 0; read < kReadsPerBurst; ++read) {
                const int x = read % 16;
                HDC dc = CreateCompatibleDC(nullptr);
                HGDIOBJ previous = SelectObject(dc, mask);
                const COLORREF colour = GetPixel(dc, x, id);
                SelectObject(dc, previous);
                DeleteDC(dc);
                const COLORREF expected = (x + id) % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0);
                // The checks come after the context is cleaned up, so leaving the loop on a
                // failure leaves no context behind and the mask free to delete.
                if (!dc || !previous || colour != expected) {
                    failure = "burst " + std::to_string(burst) + ", read " +
                              std::to_string(read) + ": pixel " + std::to_string(x) +
                              " of its own mask gave " + std::to_string(colour);
                    break;
                }
            }
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ before = SelectObject(dc, shared);
            // Null means that another thread holds the bitmap. The turn is then skipped without
            // waiting, so this selection is itself the lock under test.
            if (before) {
                ++turnsWithShared[id];
                // p runs over the 4 x 4 pixels row by row; p = 6 is column 2 of row 1.
                for (int p = 0; p < 16; ++p) SetPixel(dc, p % 4, p / 4, mine);
                for (int p = 0; p < 16 && failure.empty(); ++p)
                    if (GetPixel(dc, p % 4, p / 4) != mine)
                        failure = "burst " + std::to_string(burst) +
                                  ": the shared bitmap changed under its only holder";
                // This ends the thread's hold on the bitmap, and from here another thread may
                // select it and overwrite the pixels.
                SelectObject(dc, before);
            }
            DeleteDC(dc);
            pause = pause * 1103515245u + 12345u;
            // The pause is 0 to 399 microseconds, taken from the upper bits of a generator that
            // each thread seeds differently. Thread 0 starts at 1, steps to 1103527590, and gets
            // 16838 % 400 = 38.
            std::this_thread::sleep_for(std::chrono::microseconds((pause >> 16) % 400));
        }
        DeleteObject(mask);
    };
    std::vector<std::thread> threads;
    for (int id = 1; id < kThreads; ++id) threads.emplace_back(work, id);
    // The main thread does the work of id 0. It has to take part, because the others spin until
    // all four have reported ready.
    work(0);
    for (std::thread& t : threads) t.join();
    for (int id = 0; id < kThreads; ++id) {
        EXPECT_EQ(failures[id], "") << "thread " << id;
        // A thread refused at each of its turns would never have tested the shared bitmap, so one
        // success in up to 100 bursts is required.
        EXPECT_GT(turnsWithShared[id], 0) << "thread " << id << " never had the shared bitmap";
    }
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_NE(SelectObject(dc, shared), nullptr) << "the shared bitmap was left selected";
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(shared));
}
