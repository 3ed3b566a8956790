// Oracle: in seeded random scenes that lie mostly off the view, every frame classifies every sprite
// of the list as the rule does when it reads each record afresh (onScreen, wasOnScreen, and for the
// sprites it leaves off the view their dirty flag and drawn place), through moves near and far, new
// pictures of other sizes and none, priority changes, closes, attaches back, sprites taken from and
// given to another surface, scrolls and ScrollX writes; and the screen equals a full recompose.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "graphics/GraphicsOps.h"
#include "support/Recompose.h"
#include "support/SurfaceTest.h"

namespace {

constexpr int kWidth = 300, kHeight = 200, kLeft = 17, kTop = 9;

struct Lcg {
    uint32_t s;
    int next(int n) {
        s = 1664525u * s + 1013904223u;
        return static_cast<int>((s >> 16) % static_cast<uint32_t>(n));
    }
};

uint32_t backdropPixel(int x, int y) { return static_cast<uint32_t>(((2 * x) << 16) | ((3 * y) << 8) | 64); }

// What the frame reads and writes of a sprite, taken just before it and just after.
struct Seen {
    int32_t x, y, width, height, drawnX, drawnY, drawnWidth, drawnHeight;
    uint8_t dirty, wasOnScreen, onScreen, needsErase, needsDraw;
};

Seen seen(const SpriteData* s) {
    const int32_t w = s->spriteImage ? s->spriteImage->width : 0, h = s->spriteImage ? s->spriteImage->height : 0;
    return {s->x, s->y, w, h, s->drawnX, s->drawnY, s->drawnWidth, s->drawnHeight,
            s->dirty, s->wasOnScreen, s->onScreen, s->needsErase, s->needsDraw};
}

}  // namespace

class FrameWalkTest : public SurfaceTest {
protected:
    std::map<const SpriteData*, Seen> snapshot(hostsim::Ref control) {
        std::map<const SpriteData*, Seen> all;
        const SurfaceData* d = sd(control);
        for (int i = 0; i < d->sprites.count; ++i) {
            const auto* s = static_cast<const SpriteData*>(d->sprites.items[i]);
            all[s] = seen(s);
        }
        return all;
    }

    // The rule of the classification, sprite by sprite over the whole list.
    void expectClassified(hostsim::Ref control, const std::map<const SpriteData*, Seen>& before, int frame) {
        const SurfaceData* d = sd(control);
        for (int i = 0; i < d->sprites.count; ++i) {
            const auto* s = static_cast<const SpriteData*>(d->sprites.items[i]);
            const Seen& b = before.at(s);
            const Seen a = seen(s);
            const int64_t relX = int64_t{a.x} - d->scrollX, relY = int64_t{a.y} - d->scrollY;
            const bool meets = relX < kWidth && relX + a.width >= 0 && relY < kHeight && relY + a.height >= 0;
            const std::string where = "frame " + std::to_string(frame) + ", sprite " + std::to_string(i) + " of " +
                                      std::to_string(d->sprites.count) + " at (" + std::to_string(a.x) + ", " +
                                      std::to_string(a.y) + ")";
            EXPECT_EQ(a.onScreen, meets ? 1 : 0) << where;
            EXPECT_EQ(a.wasOnScreen, b.onScreen) << where;
            if (b.onScreen || a.onScreen || b.needsDraw || b.needsErase) continue;
            // Off the view before and after: only its dirty flag may change, by the rule of pass 1.
            const bool moved = a.x != b.drawnX || a.y != b.drawnY || a.width != b.drawnWidth || a.height != b.drawnHeight;
            EXPECT_EQ(a.dirty, (b.dirty || moved) ? 1 : 0) << where;
            EXPECT_EQ(std::make_tuple(a.drawnX, a.drawnY, a.drawnWidth, a.drawnHeight),
                      std::make_tuple(b.drawnX, b.drawnY, b.drawnWidth, b.drawnHeight))
                << where;
            EXPECT_EQ(a.needsErase + a.needsDraw, 0) << where;
        }
    }

    // The backdrop repeated from surface point (0, 0), then every sprite in list order.
    std::vector<uint32_t> recompose(hostsim::Ref control, hostsim::Ref backdrop) {
        return recomposeSurface(host, gfx, sd(control), backdrop, 90, 70, kWidth, kHeight);
    }

    void expectScreenIsARecompose(hostsim::Ref control, hostsim::Ref backdrop, int frame) {
        const std::vector<uint32_t> want = recompose(control, backdrop), all = host.pixels(host.window());
        int wrong = 0;
        for (int y = 0; y < kHeight && wrong < 3; ++y)
            for (int x = 0; x < kWidth && wrong < 3; ++x) {
                const uint32_t got = all[static_cast<size_t>(y + kTop) * kWindowWidth + x + kLeft];
                if (got == want[static_cast<size_t>(y) * kWidth + x]) continue;
                ++wrong;
                ADD_FAILURE() << "frame " << frame << ", pixel (" << x << ", " << y << "): the screen shows " << std::hex
                              << got << ", a recompose " << want[static_cast<size_t>(y) * kWidth + x];
            }
    }

    void runScene(uint32_t seed, int count);

    tarnwick::GraphicsOps gfx;
};

void FrameWalkTest::runScene(uint32_t seed, int count) {
    host::hostResolver = hostsim::Host::resolver();  // the recompose reads pictures too
    Lcg lcg{seed};
    hostsim::Ref control = surface(kLeft, kTop, kWidth, kHeight);
    hostsim::Ref other = surface(kLeft, kTop + kHeight + 20, 200, 150);
    host.set(control, "Depth", 32);
    hostsim::Ref backdrop = picture(90, 70, backdropPixel);
    host.set(control, "Backdrop", word(backdrop));
    const std::vector<hostsim::Ref> pictures = {solid(8, 8, 0x2050A0), solid(24, 24, 0xA05020), solid(40, 12, 0x20A050),
                                                solid(3, 90, 0x808000), nullptr};
    // Priorities never repeat: where two sprites of equal priority overlap, the one drawn last
    // shows, which a recompose in list order does not know.
    std::set<int> priorities;
    auto newPriority = [&] {
        int p;
        do p = lcg.next(1 << 20);
        while (!priorities.insert(p).second);
        return p;
    };
    auto anyPicture = [&] { return pictures[static_cast<size_t>(lcg.next(static_cast<int>(pictures.size())))]; };
    // A plane many views large around the view's start, so that most sprites lie off the view.
    auto anywhere = [&](int& x, int& y) {
        x = lcg.next(6 * kWidth) - 3 * kWidth;
        y = lcg.next(6 * kHeight) - 3 * kHeight;
    };
    std::vector<hostsim::Ref> sprites;
    for (int i = 0; i < count + count / 5; ++i) {
        int x, y;
        anywhere(x, y);
        hostsim::Ref s = newSprite(i < count ? control : other, anyPicture(), x, y);
        host.set(s, "Priority", newPriority());
        sprites.push_back(s);
    }
    update(control);
    update(other);
    auto pick = [&] { return sprites[static_cast<size_t>(lcg.next(static_cast<int>(sprites.size())))]; };
    hostsim::Ref edge = nullptr;  // a sprite left just off the view, for a wider picture to bring in

    for (int frame = 0; frame < 60; ++frame) {
        const int actions = lcg.next(4) == 0 ? 0 : 1 + lcg.next(6);  // some frames change nothing
        for (int action = 0; action < actions; ++action) {
            hostsim::Ref s = pick();
            switch (lcg.next(13)) {
                case 0: host.set(s, "Image", word(anyPicture())); break;
                case 1: host.set(s, "Priority", newPriority()); break;
                case 2: host.call(s, "Close"); break;
                case 3: {  // back, or over from the other surface, anywhere
                    int x, y;
                    anywhere(x, y);
                    move(s, x, y);
                    if (!host.get(s, "Image")) host.set(s, "Image", word(anyPicture()));
                    host.call(control, "Attach", {word(s)});
                    break;
                }
                case 4: host.call(other, "Attach", {word(s)}); break;
                case 5: update(other); break;
                case 6: {  // everything drifts a pixel, in the view and far from it
                    const SurfaceData* d = sd(control);
                    for (int i = 0; i < d->sprites.count; ++i) static_cast<SpriteData*>(d->sprites.items[i])->x += 1;
                    break;
                }
                case 7: {  // a jump anywhere
                    int x, y;
                    anywhere(x, y);
                    move(s, x, y);
                    break;
                }
                case 8:
                    if (edge) {
                        host.set(edge, "Image", word(pictures[2]));
                        edge = nullptr;
                    } else if (host.get(s, "Image")) {
                        host.set(s, "Image", word(pictures[0]));
                        move(s, host.get(control, "ScrollX") - 9 - lcg.next(20), host.get(control, "ScrollY") + lcg.next(kHeight));
                        edge = s;
                    }
                    break;
                default: move(s, host.get(s, "X") + lcg.next(41) - 20, host.get(s, "Y") + lcg.next(31) - 15); break;
            }
        }
        if (lcg.next(4) == 0) host.set(control, "ScrollX", host.get(control, "ScrollX") + lcg.next(61) - 30);
        const std::map<const SpriteData*, Seen> before = snapshot(control);
        // The frame: an Update, or a Scroll, which renders one when the loop is not running.
        const int reach = lcg.next(6) == 0 ? 300 : 25;
        const int dx = lcg.next(3) == 0 ? lcg.next(2 * reach + 1) - reach : 0, dy = dx ? lcg.next(2 * reach + 1) - reach : 0;
        if (dx) host.call(control, "Scroll", {dx, dy});
        else update(control);
        expectClassified(control, before, frame);
        expectScreenIsARecompose(control, backdrop, frame);
        if (HasFailure()) break;
    }
    for (hostsim::Ref s : sprites) host.call(s, "Close");
}

TEST_F(FrameWalkTest, EveryFrameClassifiesEverySpriteAsAWalkOfTheRecordsDoes) {
    // Small lists and lists of some thousands, whose walk runs far ahead of the sprites it reads.
    for (const auto& [seed, count] : {std::pair<uint32_t, int>{1, 12}, {2, 60}, {3, 400}, {4, 2500}}) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(count) + " sprites");
        runScene(seed, count);
        if (HasFailure()) return;
    }
}
