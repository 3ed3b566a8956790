// Bounds accumulation on memory contexts: the rectangle that block transfers and single pixels touched.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/Dib32.h"

namespace {

struct Context {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    Context(LONG width, LONG height) {
        bitmap = makeDib32(width, height);
        previous = SelectObject(dc, bitmap);
    }
    ~Context() {
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

std::string text(const RECT& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " + std::to_string(r.bottom);
}

// The bounds as GetBoundsRect reads them, with its answer, then reset.
std::string take(HDC dc) {
    RECT r{-1, -1, -1, -1};
    const UINT answer = GetBoundsRect(dc, &r, DCB_RESET);
    return (answer == DCB_SET ? "set " : answer == DCB_RESET ? "empty " : "answer " + std::to_string(answer) + " ") + text(r);
}

}  // namespace

TEST(GdiBounds, TransfersAddTheirRectangleCutAtTheBitmap) {
    Context window(300, 200), source(300, 200);
    ASSERT_EQ(SetBoundsRect(window.dc, nullptr, DCB_RESET | DCB_ENABLE), UINT{DCB_DISABLE | DCB_RESET});
    struct Step {
        int x, y, w, h;
        const char* expected;
    };
    const Step steps[] = {
        {10, 20, 30, 40, "set 10 20 40 60"},
        {280, 190, 128, 128, "set 280 190 300 200"},  // cut at the bitmap's edges
        {-50, -50, 60, 60, "set 0 0 10 10"},
        {400, 400, 60, 60, "empty 0 0 0 0"},  // wholly outside: nothing drawn, nothing added
        {10, 10, 0, 60, "empty 0 0 0 0"},
    };
    for (const Step& s : steps) {
        BitBlt(window.dc, s.x, s.y, s.w, s.h, source.dc, 0, 0, SRCCOPY);
        EXPECT_EQ(take(window.dc), s.expected) << "a copy of " << s.w << " x " << s.h << " at (" << s.x << ", " << s.y << ")";
    }
    // Between two reads the rectangle grows to hold every transfer, with or without a source.
    BitBlt(window.dc, 5, 5, 10, 10, source.dc, 0, 0, SRCCOPY);
    BitBlt(window.dc, 100, 100, 10, 10, nullptr, 0, 0, WHITENESS);
    SetPixel(window.dc, 150, 7, RGB(1, 2, 3));
    EXPECT_EQ(take(window.dc), "set 5 5 151 110");
}

TEST(GdiBounds, OnlyAnEnabledContextCollectsAndTheStateIsReported) {
    Context window(64, 64), source(64, 64);
    // A fresh context does not collect; the source of a transfer never does.
    BitBlt(window.dc, 1, 1, 4, 4, source.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(take(window.dc), "empty 0 0 0 0");
    SetBoundsRect(window.dc, nullptr, DCB_ENABLE);
    SetBoundsRect(source.dc, nullptr, DCB_ENABLE);
    BitBlt(window.dc, 1, 1, 4, 4, source.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(take(source.dc), "empty 0 0 0 0");
    // A read without DCB_RESET leaves the rectangle; SetBoundsRect answers the state before it.
    RECT r{};
    EXPECT_EQ(GetBoundsRect(window.dc, &r, 0), UINT{DCB_SET});
    EXPECT_EQ(SetBoundsRect(window.dc, nullptr, DCB_DISABLE), UINT{DCB_ENABLE | DCB_SET});
    EXPECT_EQ(take(window.dc), "set 1 1 5 5");
    BitBlt(window.dc, 1, 1, 4, 4, source.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(take(window.dc), "empty 0 0 0 0");
    // A rectangle can be added by hand; DCB_RESET with it starts from that rectangle.
    const RECT added{20, 30, 25, 33};
    SetBoundsRect(window.dc, &added, DCB_ACCUMULATE);
    SetBoundsRect(window.dc, &added, DCB_ACCUMULATE);
    EXPECT_EQ(take(window.dc), "set 20 30 25 33");
    // A bad context or a missing rectangle answers 0.
    EXPECT_EQ(GetBoundsRect(window.dc, nullptr, 0), 0u);
    EXPECT_EQ(GetBoundsRect(reinterpret_cast<HDC>(0x1234), &r, 0), 0u);
    EXPECT_EQ(SetBoundsRect(reinterpret_cast<HDC>(0x1234), nullptr, DCB_ENABLE), 0u);
}

TEST(GdiBounds, AReusedContextStartsWithoutBounds) {
    Context source(8, 8);
    HDC first = CreateCompatibleDC(nullptr);
    SetBoundsRect(first, nullptr, DCB_ENABLE);
    BitBlt(first, 0, 0, 1, 1, source.dc, 0, 0, SRCCOPY);
    DeleteDC(first);
    HDC second = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SetBoundsRect(second, nullptr, 0), UINT{DCB_DISABLE | DCB_RESET});
    DeleteDC(second);
}
