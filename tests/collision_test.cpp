// Collision detection: which pairs are tested, in what order, pixel-exact, and what handlers may do.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "support/SurfaceTest.h"

namespace {

// Drives whole frames of a surface and compares the reported Collision pairs, in exact order, with
// a written list or count. A test opens a surface that handles Collision, adds sprites that join
// the monitor when their Group becomes nonzero, then runs one update and reads the log. Lock
// balances are checked beside the pairs, because they show who still holds a sprite: the surface,
// the monitor or a running pass. Tests about handlers put code into the middle of a pass through a
// callback that runs inside the event.
constexpr uint32_t kWhite = 0xFFFFFF;

}  // namespace

// Join order is part of what the tests assert, so the order in which a test creates its members
// matters. Members left at the default place and picture cover one another completely, which
// leaves the groups alone to decide what is reported.
class CollisionTest : public SurfaceTest {
protected:
    using Pair = std::pair<hostsim::Ref, hostsim::Ref>;

    // A surface whose program handles Collision; every event is logged, then handed to `react`.
    hostsim::Ref colliding(int width = 320, int height = 200) {
        // The handler is attached in the callback given to surface(), not afterwards: a surface
        // that has no Collision handler when it opens gets no monitor, and a later handler would
        // hear nothing.
        hostsim::Ref control = surface(0, 0, width, height, [&](hostsim::Ref c) {
            host.onEvent(c, "Collision", [this](const std::vector<intptr_t>& args) {
                // A failed ASSERT only leaves this lambda, which is enough to keep the reads of
                // args below within bounds.
                ASSERT_EQ(args.size(), 2u);
                Pair pair{reinterpret_cast<hostsim::Ref>(args[0]), reinterpret_cast<hostsim::Ref>(args[1])};
                // Logged before react runs, so a reaction already finds its own event in the log;
                // the nested update test counts on a size of 1 at the first event.
                events.push_back(pair);
                if (react) react(pair);
            });
        });
        host.set(control, "Depth", 32);
        return control;
    }
    // A sprite on the surface that joins the monitor by getting its group.
    hostsim::Ref member(hostsim::Ref control, int group, int x = 10, int y = 10, hostsim::Ref picture = nullptr) {
        hostsim::Ref s = newSprite(control, picture ? picture : solid(20, 20, 0xC00000), x, y);
        // Setting the group is what joins the monitor, so members rank by the order of these
        // calls. With group 0 the sprite stays outside.
        host.set(s, "Group", group);
        return s;
    }
    // Runs one update and returns a copy of its log. The log is cleared first, so pairs from an
    // earlier frame cannot leak into the comparison.
    std::vector<Pair> frame(hostsim::Ref control) {
        events.clear();
        update(control);
        return events;
    }

    std::vector<Pair> events;
    // Empty means events are only logged. It outlives a single frame, and the reactions capture
    // locals by reference, so a test resets it before those locals end or before a frame that
    // should run undisturbed.
    std::function<void(const Pair&)> react;
};

// A pair is tested when both groups are nonzero and they either differ or are negative: 1 with 1
// is left out, while -1 with -1 is reported.
TEST_F(CollisionTest, GroupsDecideWhichPairsAreTested) {
    struct Case {
        int first, second;
        bool reported;
    } cases[] = {
        {1, 1, false}, {1, 2, true}, {2, 1, true}, {-1, -1, true}, {-1, 5, true},
        {5, -1, true}, {-3, -7, true}, {0, 3, false}, {3, 0, false}, {0, 0, false},
    };
    for (const Case& c : cases) {
        hostsim::Ref control = colliding();
        hostsim::Ref a = member(control, c.first, 10, 10);
        hostsim::Ref b = member(control, c.second, 15, 15);
        const std::string what = "groups " + std::to_string(c.first) + " and " + std::to_string(c.second);
        // Two frames without movement show that an overlap is reported again each frame, not just
        // on first contact.
        for (int f = 0; f < 2; ++f) {
            std::vector<Pair> want;
            if (c.reported) want.push_back({b, a});  // s1 joined later
            EXPECT_EQ(frame(control), want) << what << ", frame " << f;
        }
        // The monitor holds one lock on each member, and none on a sprite of group 0.
        EXPECT_EQ(host.balance(a), c.first ? 2 : 1) << what;
        EXPECT_EQ(host.balance(b), c.second ? 2 : 1) << what;
        // Closing the surface must give back both its own lock and the monitor's, so the balances
        // drop from 2, or from 1 for group 0, to 0.
        close(control);
        EXPECT_EQ(host.balance(a), 0) << what;
        EXPECT_EQ(host.balance(b), 0) << what;
    }
}

TEST_F(CollisionTest, ThreeMembersComeLaterJoinedFirstEveryFrame) {
    hostsim::Ref control = colliding();
    hostsim::Ref a = member(control, 1), b = member(control, 2), c = member(control, 3);
    // The first sprite runs from the last joined down, the second through those that joined before
    // it. With A, B, C at places 0, 1, 2 that gives (2,1), (2,0), (1,0).
    for (int f = 0; f < 3; ++f) EXPECT_EQ(frame(control), (std::vector<Pair>{{c, b}, {c, a}, {b, a}})) << "frame " << f;
}

TEST_F(CollisionTest, RegroupingKeepsThePlaceOrJoinsAgainAtTheEnd) {
    hostsim::Ref control = colliding();
    hostsim::Ref a = member(control, 2), b = member(control, 4), c = member(control, 5);
    host.set(a, "Group", 7);  // nonzero to nonzero: A keeps its place
    EXPECT_EQ(frame(control), (std::vector<Pair>{{c, b}, {c, a}, {b, a}}));
    host.set(a, "Group", 0);
    EXPECT_EQ(frame(control), (std::vector<Pair>{{c, b}}));
    EXPECT_EQ(host.balance(a), 1) << "left the monitor: only the surface's lock";
    // The order is now B, C, A, so A leads the pairs.
    host.set(a, "Group", 3);
    EXPECT_EQ(frame(control), (std::vector<Pair>{{a, c}, {a, b}, {c, b}})) << "A joined again, after the others";
}

TEST_F(CollisionTest, OnlyOpaquePixelsThatMeetCollide) {
    // A 20x20 disc: its bounding squares overlap at the corners long before the discs do.
    auto disc = [&] {
        // Opaque within radius 9 of (10, 10). With B shifted by (16, 16), the shared 4x4 square
        // holds B's own pixels 0 to 3, whose nearest has 49 + 49 = 98 > 81, so nothing opaque
        // meets. Shifted by (16, 0), A's pixel (17, 10) gives 49 and B's (1, 10) gives 81, so they
        // collide.
        return picture(20, 20, [](int x, int y) { return (x - 10) * (x - 10) + (y - 10) * (y - 10) <= 81 ? 0x2040C0u : kWhite; });
    };
    struct Case {
        const char* what;
        int bx, by;
        bool reported;
    } cases[] = {
        {"edges touch on the right", 30, 10, false},
        {"edges touch below", 10, 30, false},
        {"corners touch", 30, 30, false},
        {"squares overlap at transparent corners", 26, 26, false},
        {"discs meet", 26, 10, true},
    };
    for (const Case& c : cases) {
        hostsim::Ref control = colliding();
        member(control, 1, 10, 10, disc());
        member(control, 2, c.bx, c.by, disc());
        EXPECT_EQ(frame(control).size(), c.reported ? 1u : 0u) << c.what;
    }
}

TEST_F(CollisionTest, SpritesOutsideTheViewCollideLikeAnyOther) {
    hostsim::Ref control = colliding();
    hostsim::Ref a = member(control, 1, -500, 3000), b = member(control, 2, -490, 3010);
    EXPECT_EQ(frame(control), (std::vector<Pair>{{b, a}}));
    EXPECT_EQ(sp(a)->onScreen, 0);
}

TEST_F(CollisionTest, PairsCollideWhereverTheyAreInTheSurfacePlane) {
    // The minimum is built from the maximum because 2147483648 does not fit in an int before the
    // minus is applied.
    constexpr int32_t kMax = 2147483647, kMin = -kMax - 1;
    struct Case {
        int32_t ax, bx;
        bool reported;
    } cases[] = {
        {32757, 32767, true},   // across the edge of 16-bit positions
        {-32778, -32768, true},
        {65530, 65545, true},
        {32757, 32757 + 20, false},  // touching there still does not collide
        {kMax - 5, kMin + 5, true},  // positions wrap as the host's integers do
        {0, 65536, false},           // 16-bit positions would take these for one place
    };
    // The sprites are 20 wide, so a distance below 20 collides. From kMax - 5 to kMin + 5 the
    // wrapped distance is 11, leaving 9 shared columns.
    for (const Case& c : cases) {
        hostsim::Ref control = colliding();
        member(control, 1, c.ax, 10);
        member(control, 2, c.bx, 15);
        EXPECT_EQ(frame(control).size(), c.reported ? 1u : 0u) << "sprites at x " << c.ax << " and " << c.bx;
        close(control);
    }
}

TEST_F(CollisionTest, WithoutACollisionHandlerAtOpenThereIsNoMonitorForTheLifeOfTheControl) {
    hostsim::Ref control = surface(0, 0, 100, 100);
    EXPECT_EQ(sd(control)->collisions, nullptr);
    host.onEvent(control, "Collision", [&](const std::vector<intptr_t>&) { ADD_FAILURE() << "no monitor, no event"; });
    hostsim::Ref a = newSprite(control, solid(20, 20, 0xC00000), 10, 10);
    hostsim::Ref b = newSprite(control, solid(20, 20, 0xC00000), 15, 15);
    // Different nonzero groups and overlapping squares: with a monitor this pair would be
    // reported.
    host.set(a, "Group", 1);
    host.set(b, "Group", 2);
    update(control);
    EXPECT_EQ(host.balance(a), 1);
    EXPECT_EQ(host.eventCount("Collision"), 0);
}

TEST_F(CollisionTest, ThePassLocksEverySpriteItTestsUntilItEnds) {
    hostsim::Ref control = colliding();
    hostsim::Ref a = member(control, 1), b = member(control, 2);
    // It overlaps both members, so only its group keeps it out of the pass and free of extra
    // locks.
    hostsim::Ref outsider = newSprite(control, solid(20, 20, 0xC00000), 12, 12);  // group 0: not a member
    react = [&](const Pair&) {
        EXPECT_EQ(host.balance(a), 3) << "surface, monitor and pass";
        EXPECT_EQ(host.balance(b), 3);
        EXPECT_EQ(host.balance(outsider), 1);
    };
    EXPECT_EQ(frame(control).size(), 1u);
    EXPECT_EQ(host.balance(a), 2);
    EXPECT_EQ(host.balance(b), 2);
}

TEST_F(CollisionTest, AHandlerThatClosesASpriteLeavesItOutFromThenOn) {
    hostsim::Ref control = colliding();
    hostsim::Ref a = member(control, 1), b = member(control, 2), c = member(control, 3);
    react = [&](const Pair& p) {
        // B is closed while the pass still has (B, A) ahead, and that pair must not be reported.
        if (p.second == b) host.call(b, "Close");
    };
    EXPECT_EQ(frame(control), (std::vector<Pair>{{c, b}, {c, a}})) << "B is closed after the first event";
    react = nullptr;
    EXPECT_EQ(frame(control), (std::vector<Pair>{{c, a}}));
    EXPECT_EQ(host.balance(b), 0);
    EXPECT_EQ(host.balance(a), 2);
}

TEST_F(CollisionTest, AGroupSetToZeroInAHandlerLeavesTheMembersButStaysInThePass) {
    struct Case {
        const char* what;
        int regrouped;  // 0: A, 1: B, 2: C, set to group 0 at the first event
        // Expected pairs as places in s, first sprite then second, for the frame in which the
        // group changes and for the one after it.
        std::vector<std::pair<int, int>> thisPass, nextPass;
    } cases[] = {
        // ga is read once per first sprite: C goes on as first sprite of its pairs.
        {"C", 2, {{2, 1}, {2, 0}, {1, 0}}, {{1, 0}}},
        // B is skipped as first sprite for the rest of the pass.
        {"B", 1, {{2, 1}, {2, 0}}, {{2, 0}}},
        // A is still tested as second sprite.
        {"A", 0, {{2, 1}, {2, 0}, {1, 0}}, {{2, 1}}},
    };
    for (const Case& c : cases) {
        hostsim::Ref control = colliding();
        std::vector<hostsim::Ref> s = {member(control, 1), member(control, 2), member(control, 3)};
        bool first = true;
        react = [&](const Pair&) {
            if (first) host.set(s[static_cast<size_t>(c.regrouped)], "Group", 0);
            first = false;
        };
        auto pairs = [&](const std::vector<std::pair<int, int>>& indices) {
            std::vector<Pair> out;
            for (auto [i, j] : indices) out.push_back({s[static_cast<size_t>(i)], s[static_cast<size_t>(j)]});
            return out;
        };
        EXPECT_EQ(frame(control), pairs(c.thisPass)) << c.what << " regrouped, this pass";
        EXPECT_EQ(frame(control), pairs(c.nextPass)) << c.what << " regrouped, next pass";
        EXPECT_EQ(host.balance(s[static_cast<size_t>(c.regrouped)]), 1) << c.what;
        // The reaction refers to s and first, which end with this iteration.
        react = nullptr;
    }
}

TEST_F(CollisionTest, AnUpdateFromAHandlerRunsAPassOfItsOwn) {
    hostsim::Ref control = colliding();
    hostsim::Ref a = member(control, 1), b = member(control, 2), c = member(control, 3);
    hostsim::Ref late = nullptr;
    // 0 while the outer pass reports, 1 while the inner one does; both arrive through the same
    // reaction.
    int depth = 0;
    std::vector<Pair> inner;
    react = [&](const Pair& p) {
        if (depth == 1) {
            inner.push_back(p);
            if (inner.size() == 1) {
                host.call(c, "Close");
                late = member(control, 4, 12, 12);  // joins for later passes only
            }
            return;
        }
        // Only the first outer event starts an inner update. Later ones find a longer log, since
        // the inner events go into it too.
        if (events.size() != 1) return;
        ++depth;
        update(control);
        --depth;
    };
    events.clear();
    update(control);
    // The outer pass began with A, B, C: after the inner pass closed C it still tests B against A,
    // and never the sprite that joined meanwhile.
    ASSERT_GE(events.size(), 2u);
    // The outer pass frames the log: its first event precedes the inner update and its last
    // follows it.
    EXPECT_EQ(events.front(), (Pair{c, b}));
    EXPECT_EQ(events.back(), (Pair{b, a}));
    for (const Pair& p : events) EXPECT_FALSE(p.first == late || p.second == late) << "outer or inner pass saw the new sprite";
    EXPECT_EQ(inner.front(), (Pair{c, b}));
    EXPECT_EQ(host.balance(a), 2);
    EXPECT_EQ(host.balance(b), 2);
    EXPECT_EQ(host.balance(c), 0);
    EXPECT_EQ(host.balance(late), 2);
    react = nullptr;
    EXPECT_EQ(frame(control), (std::vector<Pair>{{late, b}, {late, a}, {b, a}}));
}

TEST_F(CollisionTest, AHandlerThatClosesTheSurfaceEndsThePassAndTheFrame) {
    hostsim::Ref control = colliding();
    hostsim::Ref a = member(control, 1), b = member(control, 2), c = member(control, 3);
    int nextFrames = 0;
    host.onEvent(control, "NextFrame", [&](const std::vector<intptr_t>&) { ++nextFrames; });
    react = [&](const Pair&) { close(control); };
    EXPECT_EQ(frame(control), (std::vector<Pair>{{c, b}}));
    EXPECT_EQ(nextFrames, 0) << "no NextFrame for a frame whose surface closed";
    EXPECT_EQ(sd(control)->collisions, nullptr);
    // Nothing may keep a lock once the frame returns, not even the pass that was cut short.
    for (hostsim::Ref s : {a, b, c}) {
        EXPECT_EQ(host.balance(s), 0);
        EXPECT_EQ(sp(s)->surface, nullptr);
    }
}

// Oracle: whatever the widths and offsets, the pass reports a pair exactly when some point of the
// plane is opaque in both pictures, computed here pixel by pixel from the pictures themselves.
TEST_F(CollisionTest, DetectionEqualsABruteForceTestOfTheTwoMasks) {
    auto opaqueA = [](int x, int y) { return (x * 7 + y * 3) % 11 < 2; };
    auto opaqueB = [](int x, int y) { return (x + 2 * y) % 13 == 0 || x == y; };
    hostsim::Ref control = colliding(400, 300);
    // Widths just below, at and just above 32 and 64, where mask rows handled in 32-bit words
    // would go wrong first.
    for (int width : {31, 32, 33, 63, 64, 65}) {
        const int height = width / 2 + 3;
        hostsim::Ref pa = picture(width, height, [&](int x, int y) { return opaqueA(x, y) ? 0x30A050u : kWhite; });
        hostsim::Ref pb = picture(width, height, [&](int x, int y) { return opaqueB(x, y) ? 0xA03050u : kWhite; });
        hostsim::Ref a = member(control, 1, 100, 100, pa);
        hostsim::Ref b = member(control, 2, 100, 100, pb);
        // Offsets run from apart, through touching and a single shared column, to full cover. At
        // dx = -width + 1 only A's column 0 meets B, at B's column width - 1.
        for (int dx : {-width - 1, -width, -width + 1, -width / 2, -1, 0, 1, width / 3, width - 1, width, width + 1})
            for (int dy : {-height, -height + 1, -3, 0, 2, height - 1, height}) {
                bool want = false;
                for (int y = 0; y < height && !want; ++y)
                    for (int x = 0; x < width && !want; ++x) {
                        const int bx = x - dx, by = y - dy;
                        // The bounds come before opaqueB because its pattern goes on outside the
                        // picture: (-1, -1) would count as opaque through x == y.
                        want = opaqueA(x, y) && bx >= 0 && by >= 0 && bx < width && by < height && opaqueB(bx, by);
                    }
                move(b, 100 + dx, 100 + dy);
                EXPECT_EQ(frame(control).size(), want ? 1u : 0u)
                    << "width " << width << ", B offset (" << dx << ", " << dy << ")";
            }
        // Members left from this width would collide with those of the next and spoil its counts.
        host.call(a, "Close");
        host.call(b, "Close");
    }
}
