// The stand-in's count of live GDI objects by kind, and their peaks.
#include <gtest/gtest.h>
#include <windows.h>

#include <standin/extras.h>

#include <cstring>

namespace {

using standin::GdiObjectCounts;

// Makes a 32-bit DIB section whose negative height asks for rows from the top down. The pixel
// pointer is dropped, because these tests only count the object. A width of 0 gives null, which
// the first test uses as a refused creation.
HBITMAP makeDib(int width, int height) {
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

// Works on its own copy of base, so a caller's starting counts stay usable for later comparisons.
// The total moves by the sum of the three changes: plus(start, 1, 1, 1) expects it 3 higher.
GdiObjectCounts plus(GdiObjectCounts base, int dcs, int dibs, int bitmaps) {
    base.memoryDCs += dcs;
    base.dibSections += dibs;
    base.bitmaps += bitmaps;
    base.total += dcs + dibs + bitmaps;
    return base;
}

}  // namespace

TEST(GdiObjectCounts, FollowEachCreationAndDeletionByKind) {
    const GdiObjectCounts start = standin::gdiObjectCounts();
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = makeDib(4, 4);
    HBITMAP mono = CreateBitmap(8, 8, 1, 1, nullptr);
    HBITMAP stock = CreateBitmap(0, 0, 1, 1, nullptr);  // the shared 1 x 1 bitmap: the system's
    ASSERT_TRUE(dc && dib && mono && stock);
    EXPECT_EQ(standin::gdiObjectCounts(), plus(start, 1, 1, 1)) << describe(standin::gdiObjectCounts());
    // Refused creations and stale handles change nothing.
    EXPECT_EQ(makeDib(0, 4), nullptr);
    EXPECT_EQ(CreateCompatibleDC(reinterpret_cast<HDC>(dib)), nullptr);
    // The deletion answers TRUE, yet the counts stay put, since this bitmap was never among them.
    EXPECT_TRUE(DeleteObject(stock));
    EXPECT_EQ(standin::gdiObjectCounts(), plus(start, 1, 1, 1)) << describe(standin::gdiObjectCounts());

    EXPECT_TRUE(DeleteObject(mono));
    EXPECT_FALSE(DeleteObject(mono));
    EXPECT_EQ(standin::gdiObjectCounts(), plus(start, 1, 1, 0)) << describe(standin::gdiObjectCounts());
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(dib));
    EXPECT_EQ(standin::gdiObjectCounts(), start) << describe(standin::gdiObjectCounts());
}

TEST(GdiObjectCounts, ABitmapDeletedWhileSelectedCountsUntilItsContextLetsItGo) {
    const GdiObjectCounts start = standin::gdiObjectCounts();
    // The context can let the bitmap go in two ways: another bitmap is selected in its place, or
    // the context itself is deleted.
    for (bool byDeletingTheContext : {false, true}) {
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP dib = makeDib(4, 4);
        HGDIOBJ previous = SelectObject(dc, dib);
        ASSERT_NE(previous, nullptr);
        EXPECT_TRUE(DeleteObject(dib));
        EXPECT_EQ(standin::gdiObjectCounts(), plus(start, 1, 1, 0)) << "still selected";
        if (!byDeletingTheContext) {
            SelectObject(dc, previous);
            EXPECT_EQ(standin::gdiObjectCounts(), plus(start, 1, 0, 0)) << "selected out";
        }
        // In the first pass only the context is left to go; in the second this one call brings
        // down both counts.
        DeleteDC(dc);
        EXPECT_EQ(standin::gdiObjectCounts(), start) << (byDeletingTheContext ? "context deleted" : "both gone");
    }
}

TEST(GdiObjectCounts, PeaksHoldTheMostAliveAtOnceUntilReset) {
    standin::resetGdiObjectPeaks();
    const GdiObjectCounts start = standin::gdiObjectCounts();
    EXPECT_EQ(standin::gdiObjectPeaks(), start);
    HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    DeleteDC(a);
    DeleteDC(b);
    HBITMAP one = makeDib(2, 2), two = makeDib(2, 2), three = makeDib(2, 2);
    DeleteObject(three);
    // Two contexts at once, and three DIB sections at once, but never more than three objects.
    GdiObjectCounts peak = plus(start, 2, 3, 0);
    // Each kind peaked at a different moment, so the peaks by kind do not add up to the peak of
    // the total: plus gives 2 + 3 = 5 more, while at most 3 were alive together.
    peak.total = start.total + 3;
    EXPECT_EQ(standin::gdiObjectPeaks(), peak) << describe(standin::gdiObjectPeaks());
    standin::resetGdiObjectPeaks();
    // A reset lowers the peaks to what is alive now, here the two remaining DIB sections, and not
    // to zero.
    EXPECT_EQ(standin::gdiObjectPeaks(), plus(start, 0, 2, 0)) << describe(standin::gdiObjectPeaks());
    DeleteObject(one);
    DeleteObject(two);
    EXPECT_EQ(standin::gdiObjectPeaks(), plus(start, 0, 2, 0)) << "peaks do not fall with the counts";
}
