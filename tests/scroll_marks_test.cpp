// Oracle: the sprites that a scroll marks for drawing (those cut by an incoming edge, and every
// on-screen sprite of higher priority over a marked one) equal a brute-force marking over the same
// seeded random scenes, with ties of priority, sprites without pictures, very large sprites, sprites
// already marked by an earlier scroll and scenes small and large.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/SurfaceTest.h"

namespace {

struct Lcg {
    uint32_t state;
    int next(int n) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<uint32_t>(n));
    }
};

// What the marking reads of a sprite, taken just before the scroll.
struct Seen {
    int x, y, width, height, priority;
    bool onScreen, marked;
};

bool overlaps(const Seen& a, const Seen& b) {
    if (a.width == 0 || a.height == 0 || b.width == 0 || b.height == 0) return false;
    return a.x + a.width > b.x && b.x + b.width > a.x && a.y + a.height > b.y && b.y + b.height > a.y;
}

// The rule as written: each cut sprite, in list order, is marked, and so, recursively and at once,
// is every on-screen sprite of the list of a strictly higher priority that is not marked yet and
// overlaps it.
void markAndAbove(std::vector<Seen>& list, size_t s) {
    list[s].marked = true;
    for (size_t u = 0; u < list.size(); ++u)
        if (list[u].onScreen && list[u].priority > list[s].priority && !list[u].marked && overlaps(list[u], list[s]))
            markAndAbove(list, u);
}

std::vector<bool> bruteForce(std::vector<Seen> list, int dx, int dy, int viewWidth, int viewHeight) {
    for (size_t i = 0; i < list.size(); ++i) {
        const Seen& s = list[i];
        if (!s.onScreen) continue;
        // Places in the view before the scroll.
        const int px = s.x + dx, py = s.y + dy;
        if ((dx > 0 && px + s.width > viewWidth) || (dx < 0 && px < 0) || (dy > 0 && py + s.height > viewHeight) ||
            (dy < 0 && py < 0))
            markAndAbove(list, i);
    }
    std::vector<bool> marked;
    for (const Seen& s : list) marked.push_back(s.marked);
    return marked;
}

class ScrollMarksTest : public SurfaceTest {
protected:
    static constexpr int kWidth = 300, kHeight = 200;

    // The list as the marking sees it, in view coordinates after the scroll.
    std::vector<Seen> seen(hostsim::Ref control) {
        SurfaceData* d = sd(control);
        std::vector<Seen> list;
        for (int i = 0; i < d->sprites.count; ++i) {
            const auto* s = static_cast<const SpriteData*>(d->sprites.items[i]);
            const int w = s->spriteImage ? s->spriteImage->width : 0, h = s->spriteImage ? s->spriteImage->height : 0;
            list.push_back({s->x - d->scrollX, s->y - d->scrollY, w, h, s->priority, s->onScreen != 0, s->needsDraw != 0});
        }
        return list;
    }

    void runScene(uint32_t seed, int count) {
        Lcg lcg{seed};
        hostsim::Ref control = surface(0, 0, kWidth, kHeight);
        const hostsim::Ref pictures[] = {solid(16, 16, 0x2050A0), solid(40, 12, 0xA05020), solid(3, 90, 0x20A050),
                                         solid(700, 700, 0x808000), nullptr};
        std::vector<hostsim::Ref> sprites;
        for (int i = 0; i < count; ++i) {
            const int kind = lcg.next(100);
            const hostsim::Ref p = pictures[kind < 60 ? 0 : kind < 80 ? 1 : kind < 92 ? 2 : kind < 94 ? 3 : 4];
            hostsim::Ref s = newSprite(control, p, lcg.next(kWidth + 200) - 100, lcg.next(kHeight + 200) - 100);
            host.set(s, "Priority", lcg.next(6));
            sprites.push_back(s);
        }
        update(control);
        // A running loop renders nothing on Scroll: the marks stay to be looked at, and a second
        // scroll meets those of the first.
        sd(control)->running = 1;
        for (int round = 0; round < 4; ++round) {
            for (int k = 0; k < count / 10; ++k) {
                hostsim::Ref s = sprites[static_cast<size_t>(lcg.next(count))];
                move(s, host.get(s, "X") + lcg.next(41) - 20, host.get(s, "Y") + lcg.next(41) - 20);
            }
            const int dx = lcg.next(3) == 0 ? 0 : lcg.next(81) - 40, dy = lcg.next(3) == 0 ? 0 : lcg.next(81) - 40;
            if (dx == 0 && dy == 0) continue;
            std::vector<Seen> before = seen(control);
            for (Seen& s : before) s.x -= dx, s.y -= dy;  // seen from where the view goes
            const std::vector<bool> want = bruteForce(before, dx, dy, kWidth, kHeight);
            host.call(control, "Scroll", {dx, dy});
            const std::vector<Seen> got = seen(control);
            ASSERT_EQ(got.size(), want.size());
            for (size_t i = 0; i < want.size(); ++i)
                EXPECT_EQ(got[i].marked, want[i]) << "seed " << seed << ", " << count << " sprites, scroll " << round << " by ("
                                                  << dx << ", " << dy << "): sprite " << i << " of the list";
        }
        sd(control)->running = 0;
        update(control);
    }
};

TEST_F(ScrollMarksTest, AScrollMarksWhatTheRuleMarksInSmallAndLargeScenes) {
    struct Case {
        uint32_t seed;
        int count;
    };
    // Few shown sprites are scanned, many are indexed: both sides of that line.
    const Case cases[] = {{1, 8}, {2, 25}, {3, 40}, {4, 120}, {5, 400}, {6, 400}, {7, 1500}};
    for (const Case& c : cases) {
        runScene(c.seed, c.count);
        if (HasFailure()) return;
    }
}

}  // namespace
