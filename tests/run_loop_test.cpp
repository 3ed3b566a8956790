// The run loop: frames with their events, window messages between them, and the ways it ends.
// FrameSpeed 0 (a frame every turn) but for one test, so that nothing else depends on the clock.
#include <gtest/gtest.h>

#include <string>

#include "support/SurfaceTest.h"

#ifndef _WIN32
#include <standin/extras.h>
#endif

// Drives a surface's Run loop from inside, through handlers and posted messages that stop it,
// close it, scroll it or start another run while it is working. A turn composes a frame if one is
// due, handles a waiting message and then tests for a click, and many of the expected counts rest
// on that order. The looping helper opens a surface and numbers its NextFrame events in frames,
// keyed by control so that several surfaces can run in one test. Handlers capture the control
// variable by reference, so it has to be assigned before Run is called.
class RunLoopTest : public SurfaceTest {
protected:
    void TearDown() override {
        host.setMouseButton(false);
        SurfaceTest::TearDown();
    }
    // A surface whose NextFrame handler counts frames and calls `onFrame` with the count.
    hostsim::Ref looping(const std::function<void(int frame)>& onFrame, const std::function<void(hostsim::Ref)>& beforeOpen = {}) {
        // The beforeOpen callback is passed on so that a test can attach handlers before the
        // surface opens.
        hostsim::Ref control = surface(0, 0, 200, 150, beforeOpen);
        frames[control] = 0;
        host.onEvent(control, "NextFrame", [this, control, onFrame](const std::vector<intptr_t>& args) {
            EXPECT_TRUE(args.empty());
            // The count goes up before the callback, so the first frame is number 1 and a callback
            // that reads frames sees its own number.
            onFrame(++frames[control]);
        });
        return control;
    }
    void run(hostsim::Ref control) { host.call(control, "Run"); }
    void stop(hostsim::Ref control) { host.call(control, "Stop"); }

    std::map<hostsim::Ref, int> frames;
};

TEST_F(RunLoopTest, StopFromNextFrameEndsTheLoopAfterThatTurnsMessage) {
    hostsim::Ref control = nullptr;
    bool dispatched = false;
    control = looping([&](int frame) {
        if (frame < 3) return;
        stop(control);
        // Posted after Stop within the same handler: a loop that left straight after the frame
        // would never deliver it.
        host.post([&] { dispatched = true; });
    });
    run(control);
    EXPECT_EQ(frames[control], 3) << "no frame after the one that stopped";
    EXPECT_TRUE(dispatched) << "the turn's message is still handled";
    EXPECT_EQ(sd(control)->running, 0);
}

TEST_F(RunLoopTest, StopOrCloseFromADispatchedMessageEndsTheLoop) {
    for (const char* method : {"Stop", "Close"}) {
        hostsim::Ref control = nullptr;
        int stoppedAt = 0;
        control = looping([&](int frame) {
            // The message posted during frame 2 is handled in that same turn, so no third frame
            // may come between the post and the stop.
            if (frame == 2) host.post([&] { host.call(control, method); stoppedAt = frames[control]; });
        });
        hostsim::Ref sprite = newSprite(control, solid(8, 8, 0xE00000), 5, 5);
        run(control);
        EXPECT_EQ(frames[control], stoppedAt) << method << ": the loop ends in the turn of the message";
        EXPECT_EQ(stoppedAt, 2) << method;
        // Calling the method Close is not the same as closing the control with close(control)
        // below: the sprite still belongs to the surface afterwards.
        EXPECT_EQ(sp(sprite)->surface, sd(control)) << method << " of the surface ends the loop, not the control";
        close(control);
    }
}

TEST_F(RunLoopTest, RunFromInsideTheLoopReturnsAtOnceAndTheAnimationGoesOn) {
    hostsim::Ref control = nullptr;
    control = looping([&](int frame) {
        run(control);  // returns at once
        if (frame == 4) stop(control);
    });
    run(control);
    EXPECT_EQ(frames[control], 4);
}

TEST_F(RunLoopTest, UpdateFromNextFrameComposesAFurtherFrameWithItsOwnNextFrame) {
    hostsim::Ref control = nullptr;
    int depth = 0, deepest = 0;
    control = looping([&](int frame) {
        ++depth;
        deepest = std::max(deepest, depth);
        // Frame 2's handler is still open when Update raises frame 3, which takes depth to 2; the
        // loop itself then goes on with frames 4 and 5.
        if (frame == 2) host.call(control, "Update");
        if (frame == 5) stop(control);
        --depth;
    });
    run(control);
    EXPECT_EQ(deepest, 2) << "the Update's NextFrame came nested in the handler that called it";
    EXPECT_EQ(frames[control], 5);
}

TEST_F(RunLoopTest, ASecondSurfacesLoopReachedFromTheFirstRunsToItsEnd) {
    hostsim::Ref first = nullptr, second = nullptr;
    int firstFramesDuringSecond = -1;
    // The second surface is prepared first but runs only when a message of the first loop calls
    // Run on it.
    second = looping([&](int frame) {
        if (frame == 4) stop(second);
    });
    first = looping([&](int frame) {
        if (frame == 1) {
            host.post([&] {
                // The first surface's count is taken on both sides of the nested run, so the
                // difference is the number of frames it composed meanwhile.
                const int before = frames[first];
                run(second);
                firstFramesDuringSecond = frames[first] - before;
            });
        }
        if (frame == 3) stop(first);
    });
    run(first);
    EXPECT_EQ(frames[second], 4);
    EXPECT_EQ(firstFramesDuringSecond, 0) << "the first loop waits while the second runs";
    EXPECT_EQ(frames[first], 3);
}

TEST_F(RunLoopTest, AClickStopsTheLoopOnlyWithClickToStop) {
    for (bool clickToStop : {true, false}) {
        hostsim::Ref control = nullptr;
        control = looping([&](int frame) {
            // The press arrives as a message of frame 3's turn, and the click test follows in the
            // same turn, so the loop ends at 3. With ClickToStop off the button stays down and the
            // loop carries on to the Stop at 6.
            if (frame == 3) host.post([&] { host.setMouseButton(true); });
            if (frame == 6) stop(control);
        });
        host.set(control, "ClickToStop", clickToStop);
        run(control);
        host.setMouseButton(false);
        EXPECT_EQ(frames[control], clickToStop ? 3 : 6) << "ClickToStop " << clickToStop;
        close(control);
    }
}

TEST_F(RunLoopTest, AButtonHeldWhenRunStartsGivesOneFrame) {
    hostsim::Ref control = looping([](int) {});
    host.setMouseButton(true);
    run(control);
    // The click test follows the frame within a turn, so a button already down still lets the
    // first frame through.
    EXPECT_EQ(frames[control], 1);
    EXPECT_EQ(sd(control)->running, 0);
}

TEST_F(RunLoopTest, ThePaintMessageShowsTheFrameBufferMidLoop) {
    hostsim::Ref control = nullptr;
    bool checked = false;
    control = looping([&](int frame) {
        if (frame == 1) {
            // Overwrites the window behind the surface's back; only a repaint from the frame
            // buffer can make the pixels match again by frame 2.
            host.fillRect(host.window(), 0, 0, kWindowWidth, kWindowHeight, 0x010203);
            host.postPaint();
        }
        if (frame == 2) {
            // The first point lies inside the sprite, which covers 10 to 17 both ways, and the
            // second on the background, so both kinds of content are checked.
            EXPECT_EQ(host.windowPixel(12, 12), bufferPixel(sd(control)->frameBuffer, 12, 12));
            EXPECT_EQ(host.windowPixel(150, 100), bufferPixel(sd(control)->frameBuffer, 150, 100));
            checked = true;
            stop(control);
        }
    });
    host.set(control, "Depth", 32);
    newSprite(control, solid(8, 8, 0xE00000), 10, 10);
    run(control);
    EXPECT_TRUE(checked);
    EXPECT_EQ(host.windowPixel(12, 12), 0xE00000u);
}

TEST_F(RunLoopTest, AScrollWhileRunningWaitsForTheNextFrame) {
    hostsim::Ref control = nullptr;
    int presentedByScroll = -1, requests = 0;
    bool armed = false;
    control = looping([&](int frame) {
        // The Update made before Run raises NextFrame as well and would otherwise pass for frame
        // 1. The handler stays idle until that is over and the count has been reset.
        if (!armed) return;
        if (frame == 1) {
            // Collects what the window shows as changed by the Scroll call alone; none is
            // expected, because presenting is left to the next frame.
            presentedByScroll = countSet(presented(control, [&] { host.call(control, "Scroll", {5, 0}); }));
            requests = host.windowDCRequests();
        }
        if (frame == 2) {
            EXPECT_EQ(host.windowDCRequests() - requests, 1) << "the next frame presents the whole view in one copy";
            EXPECT_EQ(host.windowPixel(0, 0), 0xC00000u);
            stop(control);
        }
    });
    host.set(control, "Depth", 32);
    // Only column 5 of the ten-pixel tile is red, so after scrolling by 5 that column has to
    // appear at the left edge of the window.
    host.set(control, "Backdrop", word(picture(10, 10, [](int x, int) { return x == 5 ? 0xC00000u : 0x0000C0u; })));
    update(control);  // the loop's first frame then has nothing to present
    frames[control] = 0;
    armed = true;
    run(control);
    EXPECT_EQ(presentedByScroll, 0);
    EXPECT_EQ(sd(control)->scrollX, 5);
}

// The control's close behaviour, reached while its loop runs: the loop ends after that turn, no
// NextFrame comes after the close, nothing is left held, and the control, opened again, runs again.
TEST_F(RunLoopTest, ClosingTheControlWhileItsLoopRunsEndsTheLoop) {
    enum class From { Message, NextFrame, Collision, PaintTile };
    for (From from : {From::Message, From::NextFrame, From::Collision, From::PaintTile}) {
        const std::string what = std::string("closed from ") +
                                 (from == From::Message ? "a message" : from == From::NextFrame ? "NextFrame"
                                                                    : from == From::Collision ? "Collision" : "PaintTile");
        hostsim::Ref control = nullptr;
        bool closed = false;
        int framesAtClose = -1;
        auto closeNow = [&] {
            if (closed) return;
            closed = true;
            // The count is noted before closing, so that a NextFrame raised during or after the
            // close makes the final comparison fail.
            framesAtClose = frames[control];
            close(control);
        };
        control = looping(
            [&](int frame) {
                EXPECT_FALSE(closed) << what << ": NextFrame after the close";
                if (frame == 2 && from == From::Message) host.post(closeNow);
                if (frame == 2 && from == From::NextFrame) closeNow();
                // Scrolling by the full width of the surface brings new tiles into view, so
                // PaintTile is raised while the next frame is composed.
                if (frame == 2 && from == From::PaintTile) host.call(control, "Scroll", {200, 0});
                // Ends the run if the close under test never happens, so that the test fails
                // instead of hanging.
                if (frame == 20) stop(control);
            },
            [&](hostsim::Ref c) {
                host.onEvent(c, "Collision", [&](const std::vector<intptr_t>&) {
                    // Collision comes while a frame is composed, before its NextFrame, so a count
                    // of 2 here means that the third frame is in progress.
                    if (from == From::Collision && frames[control] == 2) closeNow();
                });
                host.onEvent(c, "PaintTile", [&](const std::vector<intptr_t>&) {
                    if (from == From::PaintTile && frames[control] == 2) closeNow();
                });
            });
        hostsim::Ref a = newSprite(control, solid(10, 10, 0xE00000), 10, 10);
        // The sprites overlap from 15 to 19 both ways, and their different groups below let them
        // collide.
        hostsim::Ref b = newSprite(control, solid(10, 10, 0x00E000), 15, 15);
        host.set(a, "Group", 1);
        host.set(b, "Group", 2);
        run(control);
        EXPECT_TRUE(closed) << what;
        EXPECT_EQ(frames[control], framesAtClose) << what;
        EXPECT_EQ(sd(control)->running, 0) << what;
        EXPECT_EQ(sd(control)->frameBuffer, nullptr) << what;
        EXPECT_EQ(host.balance(a), 0) << what;
        EXPECT_EQ(host.balance(b), 0) << what;
        // Opened again, it runs again.
        host.behave(control, host::kOpenSlot);
        // Starting from 18 leaves two frames to go, which shows that the reopened surface keeps
        // looping past its first frame.
        frames[control] = 18;
        closed = true;  // no more closing
        // The old handler expects closed to be false and would report a failure on each frame of
        // this second run.
        host.removeEvent(control, "NextFrame");
        host.onEvent(control, "NextFrame", [&](const std::vector<intptr_t>&) {
            if (++frames[control] == 20) stop(control);
        });
        run(control);
        EXPECT_EQ(frames[control], 20) << what << ": a run after opening again";
        host.call(a, "Close");
        host.call(b, "Close");
        host.behave(control, host::kCloseSlot);
    }
}

// Run and Update alike: a closed surface composes nothing and raises nothing, nor does one that a
// PaintTile handler closes during the first layout; opened again, it has its frames again.
TEST_F(RunLoopTest, AClosedSurfaceOrOneClosedByItsFirstLayoutRaisesNothingUntilOpenedAgain) {
    for (const std::string method : {"Run", "Update"}) {
        hostsim::Ref control = looping([&](int) { ADD_FAILURE() << method << ": no frame for a closed surface"; });
        close(control);
        host.call(control, method);
        EXPECT_EQ(sd(control)->running, 0) << method;

        hostsim::Ref other = nullptr;
        int painted = 0;
        other = looping([&](int) { ADD_FAILURE() << method << ": no frame for a surface closed by its layout"; },
                        [&](hostsim::Ref c) {
                            host.onEvent(c, "PaintTile", [&](const std::vector<intptr_t>&) {
                                if (++painted == 1) close(other);
                            });
                            host.onEvent(c, "Collision", [&](const std::vector<intptr_t>&) { ADD_FAILURE() << method << ": Collision"; });
                        });
        hostsim::Ref a = newSprite(other, solid(10, 10, 0xE00000), 10, 10);
        hostsim::Ref b = newSprite(other, solid(10, 10, 0x00E000), 15, 15);
        host.set(a, "Group", 1);
        host.set(b, "Group", 2);
        host.call(other, method);  // the first layout paints the tiles, and the first tile closes the surface
        EXPECT_EQ(painted, 1) << method;
        EXPECT_EQ(sd(other)->running, 0) << method;
        EXPECT_EQ(host.balance(a), 0) << method;
        host.call(other, "Update");
        EXPECT_EQ(frames[other], 0) << method << ": an Update after the close";

        host.behave(other, host::kOpenSlot);
        host.removeEvent(other, "NextFrame");
        host.onEvent(other, "NextFrame", [&](const std::vector<intptr_t>&) { ++frames[other]; });
        host.call(other, "Update");
        EXPECT_EQ(frames[other], 1) << method << ": opened again, an Update raises NextFrame";
        host.call(a, "Close");
        host.call(b, "Close");
        host.behave(other, host::kCloseSlot);  // the fixture's close runs once per control
    }
}

// On Windows the real tick count; on the stand-in a clock that moves 1 ms a turn. Frames start a
// period apart, but NextFrame comes after the frame is composed, so its times may be closer by the
// time one frame takes: the bound is generous, and only a lower one holds on a busy machine. The first
// frame also builds the layout, which on a slow machine takes much of a period, so its NextFrame
// comes late and the gaps are taken from the second frame on.
TEST_F(RunLoopTest, FramesArePacedByTheirPeriod) {
#ifndef _WIN32
    standin::setTicksPerPeekMessage(1);
#endif
    std::vector<DWORD> times;
    hostsim::Ref control = nullptr;
    control = looping([&](int frame) {
        times.push_back(GetTickCount());
        if (frame == 4) stop(control);
    });
    host.set(control, "FrameSpeed", 2);  // 33 ms
    run(control);
    ASSERT_EQ(times.size(), 4u);
    for (size_t i = 2; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 20u) << "frame " << i + 1;
}

// A PaintTile handler that calls Run, Update or Scroll on its own surface while the surface's layer is
// painted: by its first layout, made by the redraw handler (a window's first paint), by Run or by
// Update, or by a Scroll that uncovers tiles. A Run or an Update made inside a layout returns after
// it, composing nothing, as a Run inside an active loop does: so the redraw composes no frame and
// the others only their own. Elsewhere a Run or an Update composes its frame where it is called: the
// first Update from a Scroll's painting does, and changes the layer, which the Scroll then builds
// afresh. Every tile is painted a bounded number of times, and the surface runs normally afterwards.
TEST_F(RunLoopTest, RunUpdateOrScrollFromPaintTileWhileTheLayerIsPainted) {
    enum class By { Redraw, Run, Update, Scroll };
    const struct {
        By by;
        const char* method;
        int wantedFrames;
    } cases[] = {
        {By::Redraw, "Run", 0}, {By::Redraw, "Update", 0}, {By::Redraw, "Scroll", 0},
        {By::Run, "Run", 1},    {By::Run, "Update", 1},    {By::Run, "Scroll", 1},
        {By::Update, "Run", 1}, {By::Update, "Update", 1}, {By::Update, "Scroll", 1},
        {By::Scroll, "Run", 1}, {By::Scroll, "Update", 1}, {By::Scroll, "Scroll", 0},
    };
    // The tiles of one whole paint of a 200 x 150 surface's layer.
    int tilesOfALayer = 0;
    {
        hostsim::Ref plain = surface(0, 0, 200, 150);
        host.onEvent(plain, "PaintTile", [&](const std::vector<intptr_t>&) { ++tilesOfALayer; });
        redraw(plain);
        close(plain);
    }
    ASSERT_GT(tilesOfALayer, 0);
    const char* byNames[] = {"redraw", "Run", "Update", "Scroll"};
    for (const auto& c : cases) {
        const std::string method = c.method;
        const std::string what = std::string(byNames[static_cast<int>(c.by)]) + "'s painting, " + method + " from PaintTile";
        hostsim::Ref control = nullptr;
        int paints = 0, calls = 0;
        bool armed = c.by != By::Scroll;
        control = looping([&](int) { stop(control); },
                          [&](hostsim::Ref s) {
                              host.onEvent(s, "PaintTile", [&](const std::vector<intptr_t>&) {
                                  // A bound far above any sound count, so that a fault fails instead of hanging.
                                  if (!armed || ++paints > 20 * tilesOfALayer) return;
                                  ++calls;
                                  if (method != "Scroll") host.call(control, method);
                                  else if (calls <= 3) host.call(control, "Scroll", {64, 0});
                              });
                          });
        host.set(control, "Depth", 32);
        hostsim::Ref sprite = newSprite(control, solid(8, 8, 0xE00000), 10, 10);
        if (c.by == By::Scroll) {
            update(control);
            frames[control] = 0;
            armed = true;
        }
        switch (c.by) {
            case By::Redraw: redraw(control); break;
            case By::Run: run(control); break;
            case By::Update: update(control); break;
            case By::Scroll: host.call(control, "Scroll", {-100, 0}); break;  // past the margin: a column of tiles
        }
        EXPECT_LE(paints, 4 * tilesOfALayer) << what << ": " << paints << " tiles painted";
        EXPECT_EQ(frames[control], c.wantedFrames) << what;
        EXPECT_EQ(sd(control)->running, 0) << what;
        if (method == "Run" && c.by != By::Scroll) {
            EXPECT_EQ(paints, tilesOfALayer) << what << ": one paint of the layer";
        }
        if (c.by == By::Scroll) {
            EXPECT_GT(calls, 0) << what << ": the scroll paints tiles";
        }

        // Afterwards a Run animates as ever, and its frame shows the sprite.
        armed = false;
        frames[control] = 0;
        move(sprite, sd(control)->scrollX + 20, sd(control)->scrollY + 20);
        run(control);
        EXPECT_EQ(frames[control], 1) << what;
        EXPECT_EQ(bufferPixel(sd(control)->frameBuffer, 21, 21), 0xE00000u) << what;
        close(control);
    }
}
