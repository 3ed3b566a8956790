// The host redraws what a control's move or resize invalidates, inside Run as outside: grown, shrunk, moved, overlapping.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/SurfaceTest.h"

namespace {

constexpr uint32_t kWhite = hostsim::Host::kWindowBackground;
constexpr uint32_t kGround = 0x3070B0, kOther = 0xB07030, kBall = 0xE02020;
constexpr int kLastFrame = 8;

class InvalidationTest : public SurfaceTest {
protected:
    // A surface at Depth 32 on a one-colour backdrop, at FrameSpeed 0 so that every turn of Run is a
    // frame (natively the clock stands still).
    hostsim::Ref coloured(int left, int top, int width, int height, uint32_t colour) {
        hostsim::Ref control = surface(left, top, width, height);
        host.set(control, "Depth", 32);
        host.set(control, "FrameSpeed", 0);
        host.set(control, "Backdrop", word(solid(64, 64, colour)));
        return control;
    }

    // Runs the surface for kLastFrame frames, with `atFrame` called from each NextFrame first.
    void runFrames(hostsim::Ref control, const std::function<void(int frame)>& atFrame) {
        int frame = 0;
        host.onEvent(control, "NextFrame", [&, control](const std::vector<intptr_t>&) {
            atFrame(++frame);
            if (frame == kLastFrame) host.call(control, "Stop");
        });
        host.call(control, "Run");
        host.removeEvent(control, "NextFrame");
    }

    struct Place {
        int x, y;
        uint32_t colour;
        const char* what;
    };
    void expectPlaces(const std::vector<Place>& places, const std::string& when) {
        for (const Place& p : places)
            EXPECT_EQ(host.windowPixel(p.x, p.y), p.colour) << when << ": " << p.what << " at (" << p.x << ", " << p.y << ")";
    }
    // The first frame (after `from`) at whose NextFrame every place showed its colour; 0 for none.
    std::function<void(int)> watch(const std::vector<Place>& places, int from, int& shownAt) {
        return [this, places, from, &shownAt](int frame) {
            if (frame <= from || shownAt) return;
            bool all = true;
            for (const Place& p : places) all = all && host.windowPixel(p.x, p.y) == p.colour;
            if (all) shownAt = frame;
        };
    }
};

// A surface grown from NextFrame, 320 x 240 to the whole 640 x 480 window, shows its new part within
// the next turns of Run, and a sprite that moves into it is drawn there.
TEST_F(InvalidationTest, ASurfaceGrownInsideRunShowsItsNewPartWithinTheNextTurns) {
    hostsim::Ref control = coloured(0, 0, 320, 240, kGround);
    hostsim::Ref ball = newSprite(control, solid(16, 16, kBall), 20, 20);
    const std::vector<Place> grown = {{600, 450, kGround, "the new corner"}, {330, 10, kGround, "the new right part"},
                                      {10, 470, kGround, "the new bottom part"}};
    int shownAt = 0;
    auto seen = watch(grown, 2, shownAt);
    runFrames(control, [&](int frame) {
        seen(frame);
        if (frame == 2) {
            host.set(control, "SurfaceWidth", 640);
            host.set(control, "SurfaceHeight", 480);
        }
        if (frame >= 3) move(ball, 500, 400);
    });
    EXPECT_NE(shownAt, 0) << "the new part never showed during Run";
    EXPECT_LE(shownAt, 4) << "the new part showed only at frame " << shownAt;
    expectPlaces({{600, 450, kGround, "the new corner"}, {508, 408, kBall, "the sprite moved into the new part"},
                  {28, 28, kGround, "where the sprite was"}},
                 "after Run");
}

// Shrunk or moved inside Run: the area the surface left shows the window's background within the
// next turns, and what it still covers keeps showing it.
TEST_F(InvalidationTest, TheAreaASurfaceLeavesInsideRunShowsTheBackground) {
    const struct Case {
        const char* name;
        const char* property;
        int value;
        std::vector<Place> after;
    } cases[] = {
        {"shrunk", "SurfaceWidth", 200, {{300, 100, kWhite, "the part left"}, {150, 100, kGround, "the part kept"}}},
        {"shrunk in height", "SurfaceHeight", 100, {{100, 200, kWhite, "the part left"}, {100, 50, kGround, "the part kept"}}},
        {"moved right", "SurfaceLeft", 200,
         {{100, 100, kWhite, "the part left"}, {250, 100, kGround, "the part kept"}, {480, 100, kGround, "the part reached"}}},
        {"moved down", "SurfaceTop", 300,
         {{100, 100, kWhite, "the part left"}, {100, 400, kGround, "the part reached"}}},
    };
    for (const Case& c : cases) {
        host.fillRect(host.window(), 0, 0, kWindowWidth, kWindowHeight, kWhite);
        hostsim::Ref control = coloured(0, 0, 320, 240, kGround);
        int shownAt = 0;
        auto seen = watch(c.after, 2, shownAt);
        runFrames(control, [&](int frame) {
            seen(frame);
            if (frame == 2) host.set(control, c.property, c.value);
        });
        EXPECT_NE(shownAt, 0) << c.name << ": never shown during Run";
        EXPECT_LE(shownAt, 4) << c.name << ": shown only at frame " << shownAt;
        expectPlaces(c.after, std::string(c.name) + ", after Run");
        close(control);
    }
}

// Two overlapping surfaces: the newer one, moved away while the older runs, uncovers the older,
// which redraws there; where neither is any longer, the background shows. Moved back over it, the
// newer one shows on top again, as the paint redraws them oldest first.
TEST_F(InvalidationTest, TwoOverlappingSurfacesRedrawWhereAMoveUncoversThem) {
    hostsim::Ref under = coloured(0, 0, 300, 200, kGround);
    hostsim::Ref over = coloured(200, 100, 200, 150, kOther);
    host.call(under, "Update");
    host.call(over, "Update");
    expectPlaces({{250, 150, kOther, "the newer over the older"}, {100, 100, kGround, "the older alone"}}, "before Run");
    runFrames(under, [&](int frame) {
        if (frame == 2) host.set(over, "SurfaceLeft", 400);
        if (frame == 6) host.set(over, "SurfaceLeft", 250);
    });
    expectPlaces({{280, 150, kOther, "the newer, back over the older"},
                  {220, 150, kGround, "the older where the newer went off it"},
                  {420, 220, kOther, "the newer where it is alone"},
                  {220, 230, kWhite, "where the newer was and no surface is"},
                  {500, 150, kWhite, "where the newer went, then left"}},
                 "after Run");
    EXPECT_EQ(host.pendingCalls(), 0);
}

// Outside Run, each move is painted once by the next pump, however many came before it; a surface
// that has not opened invalidates nothing.
TEST_F(InvalidationTest, MovesOutsideRunArePaintedOnceAtTheNextPump) {
    hostsim::Ref control = coloured(0, 0, 100, 100, kGround);
    host.call(control, "Update");
    const int paints = host.paintCount();
    for (int left : {10, 20, 30, 40}) host.set(control, "SurfaceLeft", left);
    EXPECT_EQ(host.windowPixel(5, 50), kGround) << "nothing changes before the message is taken";
    EXPECT_EQ(host.pumpMessages(), 1);
    EXPECT_EQ(host.paintCount(), paints + 1);
    expectPlaces({{5, 50, kWhite, "the part left"}, {130, 50, kGround, "the part reached"}}, "after the pump");
    hostsim::Ref closed = make("SpriteSurface");
    host.setBounds(closed, 0, 300, 50, 50);
    host.set(closed, "SurfaceLeft", 100);
    EXPECT_EQ(host.pumpMessages(), 0);
}

}  // namespace
