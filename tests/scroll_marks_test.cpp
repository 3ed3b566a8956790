// Oracle: the sprites that a scroll marks for drawing (those cut by an incoming edge, and every
// on-screen sprite of higher priority over a marked one) equal a brute-force marking over the same
// seeded random scenes, with ties of priority, sprites without pictures, very large sprites, sprites
// already marked by an earlier scroll, scenes small and large, and lists that change between scrolls.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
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

    // With `changes`, the list changes between the scrolls too: closes, sprites attached back or
    // from another surface, given to it, made anew (on screen by their flag wherever they are),
    // new priorities and pictures, and now and then a frame.
    void runScene(uint32_t seed, int count, bool changes = false) {
        Lcg lcg{seed};
        hostsim::Ref control = surface(0, 0, kWidth, kHeight);
        hostsim::Ref other = surface(0, kHeight, kWidth, kHeight);
        const hostsim::Ref pictures[] = {solid(16, 16, 0x2050A0), solid(40, 12, 0xA05020), solid(3, 90, 0x20A050),
                                         solid(700, 700, 0x808000), nullptr};
        auto anyPicture = [&] {
            const int kind = lcg.next(100);
            return pictures[kind < 60 ? 0 : kind < 80 ? 1 : kind < 92 ? 2 : kind < 94 ? 3 : 4];
        };
        std::vector<hostsim::Ref> sprites;
        auto make = [&](hostsim::Ref on) {
            hostsim::Ref s = newSprite(on, anyPicture(), lcg.next(kWidth + 200) - 100, lcg.next(kHeight + 200) - 100);
            host.set(s, "Priority", lcg.next(6));
            sprites.push_back(s);
        };
        for (int i = 0; i < count; ++i) make(i % 8 == 7 && changes ? other : control);
        update(control);
        update(other);
        // A running loop renders nothing on Scroll: the marks stay to be looked at, and a second
        // scroll meets those of the first.
        sd(control)->running = 1;
        for (int round = 0; round < (changes ? 12 : 4); ++round) {
            for (int k = 0; changes && k < 1 + count / 20; ++k) {
                hostsim::Ref s = sprites[static_cast<size_t>(lcg.next(static_cast<int>(sprites.size())))];
                switch (lcg.next(7)) {
                    case 0: host.call(s, "Close"); break;
                    case 5: host.call(other, "Attach", {word(sprites.back())}); break;  // the newest, as often as any
                    case 1: host.set(s, "Image", word(anyPicture())); host.call(control, "Attach", {word(s)}); break;
                    case 2: host.call(other, "Attach", {word(s)}); break;
                    case 3: host.set(s, "Priority", lcg.next(6)); break;
                    case 4: host.set(s, "Image", word(anyPicture())); break;
                    default: make(control); break;
                }
            }
            if (changes && lcg.next(3) == 0) {
                sd(control)->running = 0;
                update(control);
                sd(control)->running = 1;
            }
            for (int k = 0; k < count / 10; ++k) {
                hostsim::Ref s = sprites[static_cast<size_t>(lcg.next(count))];
                move(s, host.get(s, "X") + lcg.next(41) - 20, host.get(s, "Y") + lcg.next(41) - 20);
            }
            const int dx = lcg.next(3) == 0 ? 0 : lcg.next(81) - 40, dy = lcg.next(3) == 0 ? 0 : lcg.next(81) - 40;
            if (dx == 0 && dy == 0) continue;
            std::vector<Seen> before = seen(control);
            for (Seen& s : before) s.x -= dx, s.y -= dy;  // seen from where the view goes
            const std::vector<bool> want = bruteForce(before, dx, dy, kWidth, kHeight);
            std::vector<uint8_t> elsewhere;  // the marks of the sprites on no list or on the other one
            for (hostsim::Ref s : sprites) elsewhere.push_back(sp(s)->surface == sd(control) ? 0 : sp(s)->needsDraw);
            host.call(control, "Scroll", {dx, dy});
            const std::vector<Seen> got = seen(control);
            ASSERT_EQ(got.size(), want.size());
            for (size_t i = 0; i < want.size(); ++i)
                EXPECT_EQ(got[i].marked, want[i]) << "seed " << seed << ", " << count << " sprites, scroll " << round << " by ("
                                                  << dx << ", " << dy << "): sprite " << i << " of the list";
            for (size_t i = 0; i < sprites.size(); ++i)
                if (sp(sprites[i])->surface != sd(control))
                    EXPECT_EQ(sp(sprites[i])->needsDraw, elsewhere[i]) << "seed " << seed << ", scroll " << round
                                                                     << ": a sprite off the list was marked";
        }
        sd(control)->running = 0;
        update(control);
        for (hostsim::Ref s : sprites) host.call(s, "Close");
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

TEST_F(ScrollMarksTest, AScrollMarksWhatTheRuleMarksWhileTheListChangesBetweenScrolls) {
    for (const auto& [seed, count] : {std::pair<uint32_t, int>{11, 20}, {12, 120}, {13, 400}, {14, 1500}}) {
        runScene(seed, count, true);
        if (HasFailure()) return;
    }
}

}  // namespace
