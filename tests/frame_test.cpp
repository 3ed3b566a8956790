// Frame rendering: what a frame erases, draws and presents, seen in the frame buffer and the window.
#include <gtest/gtest.h>

#include "support/SurfaceTest.h"
#include "support/HostWords.h"

namespace {

// Depth 32 keeps these colours exact, so pixels are compared for equality. At Depth 16 the last
// test has to expect 0xF7 where 0xF0 was drawn.
constexpr uint32_t kBackdrop = 0x204080;
constexpr uint32_t kRed = 0xF00000, kBlue = 0x0000F0, kGreen = 0x00F000;
// Matches no picture and no backdrop here. Painted straight into the frame buffer, it survives an
// update only where nothing was erased or drawn again.
constexpr uint32_t kMarker = 0x808000;

}  // namespace

// A typical test sets up a scene, lets one update compose it, changes one thing and updates again.
// The second frame is judged by the frame buffer's pixels, the area reported by presented() and
// the number of window DC requests. frameAt and screenAt take the same control coordinates, so
// buffer and window can be compared point by point.
class FrameTest : public SurfaceTest {
protected:
    // A 300x200 surface at (10, 20) of the window, depth 32, a plain backdrop, first frame shown.
    hostsim::Ref scene() {
        // Neither update nor redraw is called here, so the caller's own call composes the first
        // frame and can be measured.
        hostsim::Ref control = surface(10, 20, 300, 200);
        host.set(control, "Depth", 32);
        // The picture is 50x50, but tests expect its colour at (50, 50) and beyond, so it has to
        // reach past one copy of itself.
        host.set(control, "Backdrop", word(solid(50, 50, kBackdrop)));
        return control;
    }
    // Fetch this again after a resize or a close: a rebuild may replace the buffer, and closing
    // sets the pointer to null.
    tarnwick::Offscreen* frame(hostsim::Ref control) { return sd(control)->frameBuffer; }
    uint32_t frameAt(hostsim::Ref control, int x, int y) { return bufferPixel(frame(control), x, y); }
    // The window needs the control's own offset added: (45, 45) in a control at (10, 20) is window
    // pixel (55, 65).
    uint32_t screenAt(hostsim::Ref control, int x, int y) {
        host::HostRect b = host.bounds(control);
        return host.windowPixel(b.left + x, b.top + y);
    }
};

// A 300x200 control has 3 by 2 cells of 128 pixels, all to be shown after a rebuild. They must go
// out as one rectangle with one DC request, not one per cell.
TEST_F(FrameTest, TheFirstFrameAfterARebuildPresentsTheWholeControlInOneCopy) {
    hostsim::Ref control = scene();
    hostsim::Ref sprite = newSprite(control, solid(20, 20, kRed), 40, 40);
    const int before = host.windowDCRequests();
    auto shown = presented(control, [&] { update(control); });
    EXPECT_EQ(host.windowDCRequests() - before, 1);
    expectRegion(shown, 300, {{0, 0, 300, 200}}, "first frame");
    EXPECT_EQ(screenAt(control, 45, 45), kRed);
    EXPECT_EQ(screenAt(control, 5, 5), kBackdrop);
    EXPECT_EQ(sp(sprite)->drawnX, 40);
    EXPECT_EQ(sp(sprite)->drawnWidth, 20);
}

TEST_F(FrameTest, NothingChangedMeansNoEraseNoDrawAndNoScreenCopy) {
    hostsim::Ref control = scene();
    newSprite(control, solid(20, 20, kRed), 40, 40);
    update(control);
    markBuffer(frame(control), 45, 45, kMarker);  // a redraw or an erase would overwrite it
    // Read after the first update, so that only the idle frame counts. An equal count means the
    // window was not even asked for its DC.
    const int before = host.windowDCRequests();
    auto shown = presented(control, [&] { update(control); });
    EXPECT_EQ(host.windowDCRequests(), before);
    EXPECT_EQ(countSet(shown), 0);
    EXPECT_EQ(frameAt(control, 45, 45), kMarker);
}

// Damage is presented in 128x128 cells cut off at the control's edge, and a sprite's right and
// bottom edges count as touched. A 20-pixel sprite at x = 108 ends at 108 + 20 = 128, which brings
// in the second column although its last pixel is in column 127.
TEST_F(FrameTest, AOnePixelMovePresentsOnlyItsCellAndTheNextOnABoundary) {
    struct Case {
        int fromX, fromY, toX, toY;
        std::vector<std::array<int, 4>> cells;
    } cases[] = {
        {10, 10, 11, 10, {{0, 0, 128, 128}}},
        {100, 10, 108, 10, {{0, 0, 256, 128}}},  // the new right edge lies on x = 128
        {10, 100, 10, 108, {{0, 0, 128, 200}}},  // the new bottom edge lies on y = 128
        {270, 150, 271, 150, {{256, 128, 44, 72}}},  // the 44x72 corner cell of a 300x200 control
    };
    for (const Case& c : cases) {
        hostsim::Ref control = scene();
        hostsim::Ref sprite = newSprite(control, solid(20, 20, kRed), c.fromX, c.fromY);
        update(control);
        move(sprite, c.toX, c.toY);
        const int before = host.windowDCRequests();
        auto shown = presented(control, [&] { update(control); });
        std::string what = "move from (" + std::to_string(c.fromX) + ", " + std::to_string(c.fromY) + ")";
        expectRegion(shown, 300, c.cells, what);
        // One request per presented cell: a region wider or taller than 128 spans two cells in
        // these cases and needs 2, the others 1.
        EXPECT_EQ(host.windowDCRequests() - before, static_cast<int>(c.cells[0][2] > 128 || c.cells[0][3] > 128) + 1) << what;
        EXPECT_EQ(screenAt(control, c.toX + 19, c.toY + 19), kRed) << what;
        // Moving right or down uncovers the old top left corner, which has to show the backdrop
        // again.
        EXPECT_EQ(screenAt(control, c.fromX, c.fromY), c.toX != c.fromX || c.toY != c.fromY ? kBackdrop : kRed) << what;
    }
}

TEST_F(FrameTest, MovingALowerSpriteRedrawsTheHigherOneOverIt) {
    hostsim::Ref control = scene();
    hostsim::Ref a = newSprite(control, solid(30, 30, kRed), 10, 10);
    // A new sprite gets a priority above the highest so far, so this one lies over A.
    newSprite(control, solid(30, 30, kBlue), 25, 25);
    update(control);
    // B covers 25 to 54 and A ends before 41, so losing this marker proves that B is drawn again
    // whole, not just where the two overlap.
    markBuffer(frame(control), 50, 50, kMarker);  // inside B only
    move(a, 11, 10);
    update(control);
    EXPECT_EQ(frameAt(control, 50, 50), kBlue) << "B is drawn again after A";
    EXPECT_EQ(frameAt(control, 30, 30), kBlue) << "B shows over A in the overlap";
    EXPECT_EQ(frameAt(control, 11, 12), kRed);
    EXPECT_EQ(frameAt(control, 10, 12), kBackdrop);
}

TEST_F(FrameTest, MovingAHigherSpriteRepairsTheLowerOneUnderIt) {
    hostsim::Ref control = scene();
    hostsim::Ref a = newSprite(control, solid(30, 30, kRed), 10, 10);
    hostsim::Ref b = newSprite(control, solid(30, 30, kBlue), 25, 25);
    update(control);
    // The marker lies outside the area B leaves, so it disappears only if A is redrawn in full.
    markBuffer(frame(control), 12, 12, kMarker);  // inside A only
    move(b, 60, 60);
    update(control);
    EXPECT_EQ(frameAt(control, 12, 12), kRed) << "A is repaired";
    EXPECT_EQ(frameAt(control, 30, 30), kRed) << "where B was, A shows again";
    EXPECT_EQ(frameAt(control, 50, 50), kBackdrop);
    EXPECT_EQ(frameAt(control, 65, 65), kBlue);
    // A was made dirty by B's move, not by a change of its own, and the frame must clear that too.
    EXPECT_EQ(sp(a)->dirty, 0);
}

TEST_F(FrameTest, AmongEqualPrioritiesTheSpriteDrawnLastShowsUntilTheOtherIsRedrawn) {
    hostsim::Ref control = scene();
    hostsim::Ref a = newSprite(control, solid(30, 30, kRed), 100, 100);
    hostsim::Ref b = newSprite(control, solid(30, 30, kBlue), 10, 10);
    host.set(b, "Priority", 0);  // equal to A; B stays later in the list
    update(control);
    markBuffer(frame(control), 12, 12, kMarker);  // inside B, away from where A lands
    // A lands on B, but only a sprite of strictly higher priority is redrawn over one that moved,
    // so B is left alone.
    move(a, 25, 25);
    update(control);
    EXPECT_EQ(frameAt(control, 30, 30), kRed) << "A was drawn last and shows over B";
    EXPECT_EQ(frameAt(control, 12, 12), kMarker) << "B was not drawn again";
    host.set(b, "Image", word(solid(30, 30, kGreen)));
    update(control);
    EXPECT_EQ(frameAt(control, 30, 30), kGreen) << "B, later in the list, shows once it is redrawn";
}

TEST_F(FrameTest, ASpriteLeavingTheViewIsErasedOnceAndDrawnWhenItComesBack) {
    hostsim::Ref control = scene();
    hostsim::Ref sprite = newSprite(control, solid(20, 20, kRed), 40, 40);
    update(control);
    // 20 pixels wide at -100, it ends at -80, wholly outside.
    move(sprite, -100, 40);
    update(control);
    EXPECT_EQ(frameAt(control, 45, 45), kBackdrop);
    EXPECT_EQ(sp(sprite)->onScreen, 0);
    markBuffer(frame(control), 45, 45, kMarker);
    const int before = host.windowDCRequests();
    update(control);
    update(control);
    EXPECT_EQ(host.windowDCRequests(), before) << "outside the view it costs nothing";
    EXPECT_EQ(frameAt(control, 45, 45), kMarker);
    move(sprite, 60, 40);
    update(control);
    EXPECT_EQ(frameAt(control, 65, 45), kRed);
}

TEST_F(FrameTest, ASpriteEndingExactlyAtTheLeftEdgeCountsAsOnScreen) {
    hostsim::Ref control = scene();
    hostsim::Ref sprite = newSprite(control, solid(20, 20, kRed), -20, 40);
    // The right edge is -20 + 20 = 0 and still counts, though no pixel is visible; at -21 it is -1
    // and does not.
    update(control);
    EXPECT_EQ(sp(sprite)->onScreen, 1);
    EXPECT_EQ(sp(sprite)->drawnX, -20);
    move(sprite, -21, 40);
    update(control);
    EXPECT_EQ(sp(sprite)->onScreen, 0);
}

TEST_F(FrameTest, RedrawShowsTheFrameBufferWithoutComposing) {
    hostsim::Ref control = scene();
    newSprite(control, solid(20, 20, kRed), 40, 40);
    redraw(control);
    EXPECT_EQ(screenAt(control, 45, 45), kBackdrop) << "a redraw after a build shows the background alone";
    update(control);
    // White over the whole window ensures that what is seen next was put there by the redraw, and
    // that (9, 19), just outside the corner, shows any spill.
    host.fillRect(host.window(), 0, 0, kWindowWidth, kWindowHeight, 0xFFFFFF);
    redraw(control);
    EXPECT_EQ(screenAt(control, 45, 45), kRed);
    EXPECT_EQ(screenAt(control, 0, 0), kBackdrop);
    EXPECT_EQ(host.windowPixel(9, 19), 0xFFFFFFu) << "nothing outside the control";
}

TEST_F(FrameTest, AResizedControlIsRebuiltAtTheNextLayout) {
    hostsim::Ref control = scene();
    hostsim::Ref sprite = newSprite(control, solid(20, 20, kRed), 40, 40);
    update(control);
    tarnwick::Offscreen* old = frame(control);
    update(control);
    EXPECT_EQ(frame(control), old) << "an unchanged size keeps the buffers";
    host.set(control, "SurfaceWidth", 256);
    host.set(control, "SurfaceHeight", 128);
    EXPECT_EQ(frame(control)->width, 300) << "nothing is rebuilt until the next layout";
    redraw(control);
    EXPECT_EQ(frame(control)->width, 256);
    // Each side is rounded up to a multiple of 64, plus a 64-pixel margin at both ends: 256 + 128
    // = 384, and 128 + 128 = 256.
    EXPECT_EQ(sd(control)->tileBuffer->width, 384);
    EXPECT_EQ(sd(control)->tileBuffer->height, 256);
    EXPECT_EQ(sd(control)->dirtyCols, 2);
    EXPECT_EQ(sd(control)->dirtyRows, 1);
    // The new frame buffer holds the background alone, so the sprite must be marked for the next
    // update or it would stay missing.
    EXPECT_EQ(sp(sprite)->dirty, 1) << "a sprite on screen is drawn again after a rebuild";
    EXPECT_EQ(screenAt(control, 45, 45), kBackdrop);
    update(control);
    EXPECT_EQ(screenAt(control, 45, 45), kRed);
}

TEST_F(FrameTest, BuffersMatchTheControl) {
    hostsim::Ref control = scene();
    redraw(control);
    const SurfaceData* d = sd(control);
    EXPECT_EQ(d->frameBuffer->width, 300);
    EXPECT_EQ(d->frameBuffer->height, 200);
    // 300 rounds up to 320, plus 128 gives 448; 200 rounds up to 256, plus 128 gives 384.
    EXPECT_EQ(d->tileBuffer->width, 448);
    EXPECT_EQ(d->tileBuffer->height, 384);
    // Cell counts round up: 300 / 128 gives 3 and 200 / 128 gives 2.
    EXPECT_EQ(d->dirtyCols, 3);
    EXPECT_EQ(d->dirtyRows, 2);
    EXPECT_EQ(d->tileOriginX, 64);
    EXPECT_EQ(d->tileOriginY, 64);
}

TEST_F(FrameTest, ASpriteWithoutAPictureDrawsNothingAndOverlapsNothing) {
    hostsim::Ref control = scene();
    hostsim::Ref below = newSprite(control, solid(20, 20, kRed), 40, 40);
    hostsim::Ref empty = newSprite(control, nullptr, 45, 45);
    update(control);
    EXPECT_EQ(frameAt(control, 45, 45), kRed);
    // Inside the lower sprite only: damage from the empty one would redraw the lower sprite whole
    // and wipe this out.
    markBuffer(frame(control), 41, 41, kMarker);
    move(empty, 50, 50);
    update(control);
    EXPECT_EQ(frameAt(control, 41, 41), kMarker) << "moving an empty sprite damages nothing";
    host.set(below, "Image", 0);
    update(control);
    EXPECT_EQ(frameAt(control, 45, 45), kBackdrop) << "a sprite whose picture is taken away is erased";
    host.call(empty, "Close");
}

TEST_F(FrameTest, ControlsOfZeroSizeAndHostsWithoutAWindowDoNotFail) {
    hostsim::Ref flat = surface(0, 0, 0, 50);
    newSprite(flat, solid(8, 8, kRed), 0, 0);
    update(flat);
    redraw(flat);
    EXPECT_EQ(sd(flat)->dirtyCols, 0);
    // With zero width the buffer object exists but has no bitmap, so code that draws must check
    // the bitmap and not just the pointer.
    ASSERT_NE(frame(flat), nullptr);
    EXPECT_EQ(frame(flat)->bitmap, nullptr);
    hostsim::Ref shown = surface(400, 300, 50, 50);
    host.set(shown, "Depth", 32);
    newSprite(shown, solid(8, 8, kRed), 0, 0);
    update(shown);
    EXPECT_EQ(host.windowPixel(402, 302), kRed);
}

TEST_F(FrameTest, ClosingDetachesEverySpriteAndReleasesEverything) {
    hostsim::Ref control = scene();
    hostsim::Ref picture = solid(10, 10, kRed);
    std::vector<hostsim::Ref> sprites;
    // All three share one picture, so its balance reaches 0 only if every sprite gives up its own
    // reference.
    for (int i = 0; i < 3; ++i) sprites.push_back(newSprite(control, picture, 10 * i, 0));
    update(control);
    close(control);
    for (hostsim::Ref s : sprites) {
        EXPECT_EQ(sp(s)->surface, nullptr);
        EXPECT_EQ(sp(s)->image, nullptr);
        EXPECT_EQ(sp(s)->spriteImage, nullptr);
        EXPECT_EQ(host.balance(s), 0);
    }
    EXPECT_EQ(host.balance(picture), 0);
    const SurfaceData* d = sd(control);
    EXPECT_EQ(d->backdrop, nullptr);
    EXPECT_EQ(d->gfx, nullptr);
    EXPECT_EQ(d->frameBuffer, nullptr);
    EXPECT_EQ(d->tileBuffer, nullptr);
    EXPECT_EQ(d->backdropImage, nullptr);
    EXPECT_EQ(d->dirtyMap, nullptr);
    EXPECT_EQ(d->collisions, nullptr);
    EXPECT_EQ(d->sprites.items, nullptr);
    EXPECT_EQ(d->sprites.capacity, 0);
    EXPECT_EQ(d->images.items, nullptr);
    EXPECT_EQ(d->images.capacity, 0);
}

TEST_F(FrameTest, ExtremePositionsScrollsAndPrioritiesWrapInsteadOfOverflowing) {
    SKIP_WITHOUT_HOST_WORDS();
    constexpr int32_t kMax = 2147483647, kMin = -2147483647 - 1;
    hostsim::Ref control = scene();
    hostsim::Ref distant = newSprite(control, solid(20, 20, kRed), kMax, kMin);
    host.set(distant, "Priority", kMax);
    hostsim::Ref top = newSprite(control, solid(20, 20, kBlue), 40, 40);
    EXPECT_EQ(host.get(top, "Priority"), kMax) << "NewSprite over the highest priority stays at the top";
    host.set(control, "ScrollX", kMax);
    host.set(control, "ScrollY", kMin);
    update(control);
    EXPECT_EQ(host.get(top, "ScreenX"), static_cast<int32_t>(40u - static_cast<uint32_t>(kMax)));
    host.set(top, "ScreenX", 5);
    EXPECT_EQ(host.get(top, "X"), static_cast<int32_t>(5u + static_cast<uint32_t>(kMax)));
    host.set(control, "SurfaceWidth", 100);
    redraw(control);
    update(control);
    host.set(control, "ScrollX", 0);
    host.set(control, "ScrollY", 0);
    host.set(control, "Depth", 16);
    move(top, 10, 10);
    update(control);
    EXPECT_EQ(frameAt(control, 15, 15), 0x0000F7u) << "frames go on normally afterwards (blue 0xF0 at 5 bits)";
}
