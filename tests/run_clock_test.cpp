// The run loop on simulated time: the frame period, a frame per turn, the click test at a chosen
// turn and a keyboard state that cannot be read. Runs on the stand-in only: it sets the clock.
#include <gtest/gtest.h>

#include <standin/extras.h>

#include <limits>
#include <string>

#include "support/SurfaceTest.h"

class RunClockTest : public SurfaceTest {
protected:
    void TearDown() override {
        standin::resetMessageExtras();
        host.setMouseButton(false);
        SurfaceTest::TearDown();
    }
    // Runs a surface at `frameSpeed` with the clock starting at `start` and moving `step` ms a turn,
    // until `frames` frames were composed; answers the tick count at each NextFrame.
    std::vector<DWORD> frameTimes(int32_t frameSpeed, int frames, DWORD start = 1000, DWORD step = 1,
                                  const std::function<void(hostsim::Ref, int)>& onFrame = {}) {
        hostsim::Ref control = surface(0, 0, 64, 64);
        host.set(control, "FrameSpeed", frameSpeed);
        std::vector<DWORD> times;
        host.onEvent(control, "NextFrame", [&](const std::vector<intptr_t>&) {
            // The time is noted before onFrame runs, so a callback that moves the clock affects
            // only the frames after this one.
            times.push_back(GetTickCount());
            if (onFrame) onFrame(control, static_cast<int>(times.size()));
            if (static_cast<int>(times.size()) == frames) host.call(control, "Stop");
        });
        // Set once the surface is open, so that nothing done while creating it shifts the starting
        // time.
        standin::setTickCount(start);
        standin::setTicksPerPeekMessage(step);
        host.call(control, "Run");
        standin::setTicksPerPeekMessage(0);
        close(control);
        return times;
    }
    static std::vector<DWORD> gaps(const std::vector<DWORD>& times) {
        std::vector<DWORD> g;
        // Unsigned subtraction gives the right gap across the wrap too: 0x10 - 0xFFFFFFFB is 21.
        for (size_t i = 1; i < times.size(); ++i) g.push_back(times[i] - times[i - 1]);
        return g;
    }
};

TEST_F(RunClockTest, FramesStartOnePeriodApart) {
    // The period is frameSpeed * 1000 / 60 ms, rounded down: 1 gives 16, 4 gives 66 and 8 gives
    // 133.
    struct Case {
        int32_t frameSpeed;
        DWORD period;
    } cases[] = {{1, 16}, {2, 33}, {4, 66}, {6, 100}, {8, 133}, {60, 1000}};
    for (const Case& c : cases) {
        std::vector<DWORD> times = frameTimes(c.frameSpeed, 5);
        ASSERT_EQ(times.size(), 5u);
        EXPECT_EQ(times[0], 1000u) << "FrameSpeed " << c.frameSpeed << ": the first frame comes on the first turn";
        EXPECT_EQ(gaps(times), std::vector<DWORD>(4, c.period)) << "FrameSpeed " << c.frameSpeed;
    }
}

TEST_F(RunClockTest, FrameSpeedZeroOrBelowComposesAFrameOnEveryTurn) {
    for (int32_t frameSpeed : {0, -1, -5, std::numeric_limits<int32_t>::min()}) {
        unsigned turns = 0;
        // The hook receives the number of the call, so turns ends up as the count of turns in the
        // run.
        standin::setPeekMessageHook([&](unsigned call) { turns = call; });
        std::vector<DWORD> times = frameTimes(frameSpeed, 6);
        standin::setPeekMessageHook({});
        EXPECT_EQ(gaps(times), std::vector<DWORD>(5, 1)) << "FrameSpeed " << frameSpeed;
        EXPECT_EQ(turns, 6u) << "FrameSpeed " << frameSpeed << ": one frame per turn";
    }
}

TEST_F(RunClockTest, AFrameSpeedPastTheIntegerRangeOfItsProductGivesALongPositivePeriod) {
    // The same formula continues up to a ceiling of 2147483647: 128849018 still gives 2147483633,
    // while 128849019 would give 2147483650 and is held at the ceiling.
    struct Case {
        int32_t frameSpeed;
        int64_t period;
    } cases[] = {{21474, 357900}, {21475, 357916}, {128849018, 2147483633}, {128849019, 2147483647},
                 {std::numeric_limits<int32_t>::max(), 2147483647}};
    for (const Case& c : cases) {
        // A coarse step crosses the longest period in about 215,000 turns. A frame can then be
        // late by less than one step, which sets the upper bound below.
        const DWORD step = 9973;
        std::vector<DWORD> times = frameTimes(c.frameSpeed, 2, 5000, step);
        ASSERT_EQ(times.size(), 2u);
        const int64_t gap = times[1] - times[0];
        EXPECT_GE(gap, c.period) << "FrameSpeed " << c.frameSpeed;
        EXPECT_LT(gap, c.period + step) << "FrameSpeed " << c.frameSpeed;
    }
}

TEST_F(RunClockTest, ThePeriodIsFixedWhenTheLoopStarts) {
    std::vector<DWORD> times = frameTimes(8, 5, 1000, 1, [this](hostsim::Ref control, int frame) {
        // A speed of 60 would mean gaps of 1000 ms if the loop read the property again.
        if (frame == 1) host.set(control, "FrameSpeed", 60);
    });
    EXPECT_EQ(gaps(times), std::vector<DWORD>(4, 133));
}

TEST_F(RunClockTest, FramesKeepTheirPeriodWhenTheTickCountWraps) {
    // This is 256 ms before the wrap, so the third frame, due 266 ms after the first, falls at
    // tick 10.
    std::vector<DWORD> times = frameTimes(8, 6, 0xFFFFFF00u);
    EXPECT_EQ(gaps(times), std::vector<DWORD>(5, 133));
    EXPECT_LT(times.back(), times.front()) << "the run crossed the wrap";
}

TEST_F(RunClockTest, AFrameTakingLongerThanThePeriodIsFollowedAtOnce) {
    std::vector<DWORD> times = frameTimes(8, 4, 1000, 1, [](hostsim::Ref, int frame) {
        if (frame == 2) standin::advanceTickCount(400);
    });
    // The frame after the delay comes on the next turn, 400 + 1 ms later, and the following period
    // counts from that late frame, not from the schedule it missed.
    EXPECT_EQ(gaps(times), (std::vector<DWORD>{133, 401, 133})) << "time lost is not made up";
}

TEST_F(RunClockTest, APressDuringTheLoopEndsItWithinTheTurn) {
    hostsim::Ref control = surface(0, 0, 64, 64);
    host.set(control, "FrameSpeed", 8);
    int frames = 0;
    host.onEvent(control, "NextFrame", [&](const std::vector<intptr_t>&) { ++frames; });
    unsigned turns = 0;
    standin::setPeekMessageHook([&](unsigned call) {
        turns = call;
        // No Stop is called in this test, so the press alone ends the loop; the fourth frame would
        // not be due until 399 ms.
        if (call == 300) host.setMouseButton(true);
    });
    standin::setTickCount(0);
    standin::setTicksPerPeekMessage(1);
    host.call(control, "Run");
    EXPECT_EQ(turns, 300u) << "the click test of the same turn sees the press";
    EXPECT_EQ(frames, 3) << "frames at 0, 133 and 266 ms";
}

TEST_F(RunClockTest, AKeyboardStateThatCannotBeReadReadsAsAllKeysUp) {
    hostsim::Ref control = surface(0, 0, 64, 64);
    host.setKey(VK_LEFT, true);
    EXPECT_EQ(host.call(control, "KeyTest", {123}) & 0xFF, 1);
    standin::failGetKeyboardState(true);
    // The key is still held down, so the zero comes from the failed read and not from a release.
    EXPECT_EQ(host.call(control, "KeyTest", {123}) & 0xFF, 0);
    for (uint8_t byte : sd(control)->keyBits) EXPECT_EQ(byte, 0);
    standin::failGetKeyboardState(false);
    host.setKey(VK_LEFT, false);
}
