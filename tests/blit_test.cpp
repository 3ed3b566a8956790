// Block copies: the repeated fill of tileCopy and the presentation on the control's window.
#include <gtest/gtest.h>

#include "support/GraphicsTest.h"

using gfxtest::Colour;
using gfxtest::rgb;

namespace {

// Checks block copies pixel by pixel: tileCopy repeating a source over a rectangle, and
// presentToScreen copying part of a frame to the control's place in the window. Each source pixel
// encodes its own coordinates, so a wrong colour shows where it was taken from. The expected
// pixels are worked out from coordinates alone, separately from the copying code. The images are
// 32 bits deep.
Colour sourcePixel(int x, int y) { return rgb(x, y, 9); }  // a 100x80 source names its own pixels
// None of its bytes is 9, so no source pixel can be mistaken for it.
const Colour kUntouched = 0x123456;

// The remainder in C++ keeps the sign of a, so m is added and the remainder taken again: -10 by
// 100 gives -10, then 90. Needs m above 0.
int mod(int a, int m) { return ((a % m) + m) % m; }

}  // namespace

TEST_F(GraphicsTest, TileCopyRepeatsTheSourceFromItsSourcePoint) {
    struct Case {
        int sx, sy, w, h, dx, dy;
    } cases[] = {
        {0, 0, 300, 200, 0, 0},        // nine pieces: columns 100, 100, 100; rows 80, 80, 40
        {-10, 0, 300, 200, 0, 0},      // rows start with source columns 90 to 99
        {250, 170, 300, 200, 0, 0},    // starts at source point (50, 10)
        {-250, -170, 120, 90, 17, 33},
        {37, -1, 64, 64, 250, 150},    // cut at the destination's edges
        {0, 0, 32700, 100, 100, 0},    // the end lies past 32767
        {5, 5, 0, 50, 0, 0},           // empty
        {5, 5, 50, -3, 0, 0},          // negative height
    };
    auto source = spriteImage(picture(100, 80, sourcePixel), 32, false);
    for (const Case& c : cases) {
        // Made afresh for each case, so nothing drawn by an earlier one shows through.
        auto destination = filled(300, 200, 32, [](int, int) { return kUntouched; });
        gfx.tileCopy(source.get(), c.sx, c.sy, c.w, c.h, destination.get(), c.dx, c.dy);
        expectPixels(destination.get(), [&](int x, int y) {
            // Position within the filled rectangle. In the fourth case, destination pixel (17, 33)
            // gives (0, 0) and expects source pixel (50, 70), from -250 by 100 and -170 by 80.
            int i = x - c.dx, j = y - c.dy;
            // With a zero width or negative height this is never true, so the whole destination
            // must stay untouched.
            bool inside = i >= 0 && i < c.w && j >= 0 && j < c.h;
            return inside ? sourcePixel(mod(c.sx + i, 100), mod(c.sy + j, 80)) : kUntouched;
        }, "tileCopy from (" + std::to_string(c.sx) + ", " + std::to_string(c.sy) + ") into " + std::to_string(c.w) +
               "x" + std::to_string(c.h) + " at (" + std::to_string(c.dx) + ", " + std::to_string(c.dy) + ")");
    }
}

// A side of 0 leaves no period to repeat by; a null source must draw nothing either.
TEST_F(GraphicsTest, TileCopyFromAnEmptySourceDrawsNothing) {
    auto empty = blank(0, 10, 32);
    auto flat = blank(10, 0, 32);
    auto destination = filled(40, 30, 32, [](int, int) { return kUntouched; });
    gfx.tileCopy(empty.get(), 3, 4, 40, 30, destination.get(), 0, 0);
    gfx.tileCopy(flat.get(), 3, 4, 40, 30, destination.get(), 0, 0);
    gfx.tileCopy(nullptr, 0, 0, 40, 30, destination.get(), 0, 0);
    expectPixels(destination.get(), [](int, int) { return kUntouched; }, "after empty sources");
}

TEST_F(GraphicsTest, TileCopyOfAMaskedSourceDrawsItMasked) {
    // White marks the transparent pixels. As the side of 4 is even, the chequered pattern runs on
    // unbroken across tile edges, so one parity test covers the whole destination.
    auto sprite = spriteImage(picture(4, 4, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFu : 0x00FF00u; }), 32);
    auto destination = filled(10, 6, 32, [](int, int) { return kUntouched; });
    gfx.tileCopy(sprite.get(), 0, 0, 10, 6, destination.get(), 0, 0);
    expectPixels(destination.get(), [](int x, int y) { return (x + y) % 2 ? kUntouched : 0x00FF00u; }, "masked tiles");
}

namespace {

// An array needs at least one element; the control record below gives the event count as 0.
host::EventRecord noEvents[1] = {{"", 0}};
host::ControlRecord testControl = {5, "TestControl", 0, 0, {}, nullptr, 0, nullptr, 0, noEvents, 0, nullptr, 0, {}};

}  // namespace

TEST_F(GraphicsTest, PresentToScreenOffsetsByTheControlsBounds) {
    host.addRegistration({hostsim::Registration::Control, &testControl, 0});
    hostsim::Ref control = host.newInstance("TestControl");
    // Set before the screen target is made, as the target's left and top are checked against these
    // bounds.
    host.setBounds(control, 20, 30, 64, 48);
    host.openWindow(200, 150);
    auto frame = filled(64, 48, 32, sourcePixel);
    std::unique_ptr<tarnwick::ScreenTarget> target(gfx.newScreenTarget(control));
    EXPECT_EQ(target->left, 20);
    EXPECT_EQ(target->top, 30);

    // Lands on window columns 30 to 49 and rows 35 to 44; the second copy fills columns 20 to 83
    // of rows 70 to 77.
    gfx.presentToScreen(frame.get(), 10, 5, 20, 10, target.get(), 10, 5);
    gfx.presentToScreen(frame.get(), 0, 40, 64, 8, target.get(), 0, 40);
    EXPECT_EQ(host.windowDCRequests(), 2) << "one device context per copy";
    int wrong = 0;
    // Both loops test the count, so a broken copy reports five pixels and not thousands.
    for (int y = 0; y < 150 && wrong < 5; ++y)
        for (int x = 0; x < 200 && wrong < 5; ++x) {
            int fx = x - 20, fy = y - 30;
            bool copied = (fx >= 10 && fx < 30 && fy >= 5 && fy < 15) || (fx >= 0 && fx < 64 && fy >= 40 && fy < 48);
            // Window pixels outside both copies must still be white.
            Colour want = copied ? sourcePixel(fx, fy) : 0xFFFFFF;
            if (host.windowPixel(x, y) != want) {
                ++wrong;
                ADD_FAILURE() << "window pixel (" << x << ", " << y << "): expected " << gfxtest::hex(want) << ", got "
                              << gfxtest::hex(host.windowPixel(x, y));
            }
        }
    host.release(control);
}

TEST_F(GraphicsTest, PresentingWithoutAWindowChangesNothingAndDoesNotFail) {
    host.addRegistration({hostsim::Registration::Control, &testControl, 0});
    hostsim::Ref control = host.newInstance("TestControl");
    auto frame = filled(8, 8, 32, sourcePixel);
    std::unique_ptr<tarnwick::ScreenTarget> target(gfx.newScreenTarget(control));
    // Without a window there is still a target object, but it has no graphics, and presenting to
    // it must not even ask for a device context.
    EXPECT_EQ(target->graphics, nullptr);
    gfx.presentToScreen(frame.get(), 0, 0, 8, 8, target.get(), 0, 0);
    EXPECT_EQ(host.windowDCRequests(), 0);
    host.release(control);
}
