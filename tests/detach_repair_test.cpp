// Oracle: taking a sprite off a surface marks for repair exactly the sprites of its list that were
// on screen, are not being erased, and whose drawn rectangles overlap its own as the view's corner
// sees them, whatever happened since the last frame: scroll writes, sprites that came from another
// surface, closes and attaches in between.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "support/SurfaceTest.h"

namespace {

// Under Wine each frame costs a hundred times as much: fewer seeds there.
#ifdef TARNWICK_FEWER_SEEDS
constexpr uint32_t kSeeds = 2;
#else
constexpr uint32_t kSeeds = 6;
#endif

struct Lcg {
    uint32_t s;
    int next(int n) {
        s = 1664525u * s + 1013904223u;
        return static_cast<int>((s >> 8) % static_cast<uint32_t>(n));
    }
};

// Drawn rectangles as 16-bit edges seen from the view's corner, whose sums wrap; strict overlap,
// and an empty rectangle overlaps nothing.
struct Edges {
    int16_t left, top, right, bottom;
};

Edges drawnEdges(const SpriteData* s, const SurfaceData* d) {
    const auto left = static_cast<int16_t>(static_cast<uint32_t>(s->drawnX) - static_cast<uint32_t>(d->scrollX));
    const auto top = static_cast<int16_t>(static_cast<uint32_t>(s->drawnY) - static_cast<uint32_t>(d->scrollY));
    return {left, top, static_cast<int16_t>(left + s->drawnWidth), static_cast<int16_t>(top + s->drawnHeight)};
}

bool damages(const SpriteData* leaving, const SpriteData* u, const SurfaceData* d) {
    if (!u->wasOnScreen || u->needsErase) return false;
    const Edges a = drawnEdges(u, d), b = drawnEdges(leaving, d);
    if (a.right == a.left || a.bottom == a.top || b.right == b.left || b.bottom == b.top) return false;
    return a.right > b.left && b.right > a.left && a.bottom > b.top && b.bottom > a.top;
}

}  // namespace

class DetachRepairTest : public SurfaceTest {
protected:
    // The sprites of a surface's list, first to last.
    std::vector<SpriteData*> listOf(hostsim::Ref control) {
        std::vector<SpriteData*> out;
        const SurfaceData* d = sd(control);
        for (int i = 0; i < d->sprites.count; ++i) out.push_back(static_cast<SpriteData*>(d->sprites.items[i]));
        return out;
    }

    // A sprite of the surface whose drawn rectangle overlaps that of another shown there, looked
    // for from `start` on, or null.
    hostsim::Ref overlapping(hostsim::Ref control, const std::vector<hostsim::Ref>& all, int start) {
        const SurfaceData* d = sd(control);
        for (size_t k = 0; k < all.size(); ++k) {
            hostsim::Ref s = all[(k + static_cast<size_t>(start)) % all.size()];
            if (sp(s)->surface != d) continue;
            for (const SpriteData* u : listOf(control))
                if (u != sp(s) && damages(sp(s), u, d)) return s;
        }
        return nullptr;
    }

    // Takes `sprite` off `from` with `detach` and checks every flag the detach may set.
    void checkDetach(hostsim::Ref from, hostsim::Ref sprite, const std::function<void()>& detach, const std::string& what) {
        const SurfaceData* d = sd(from);
        const SpriteData* leaving = sp(sprite);
        std::map<const SpriteData*, bool> want;
        for (const SpriteData* u : listOf(from)) want[u] = u->dirty || damages(leaving, u, d);
        detach();
        for (const auto& [u, dirty] : want)
            if (u->dirty != dirty) {
                ADD_FAILURE() << what << ": a sprite at drawn (" << u->drawnX << ", " << u->drawnY << ") is "
                              << (u->dirty ? "" : "not ") << "marked, the sprite leaving was drawn at (" << leaving->drawnX << ", "
                              << leaving->drawnY << "), the view at (" << d->scrollX << ", " << d->scrollY << ")";
                return;
            }
    }
};

TEST_F(DetachRepairTest, ADetachMarksExactlyTheSpritesItDamages) {
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        Lcg lcg{seed};
        hostsim::Ref a = surface(0, 0, 300, 200), b = surface(320, 0, 300, 200);
        host.set(a, "Depth", 32);
        host.set(b, "Depth", 32);
        std::vector<hostsim::Ref> pictures;
        for (int size : {1, 9, 30, 48, 80}) pictures.push_back(solid(size, size * 2 / 3 + 1, 0x208040u + 0x1000u * size));
        std::vector<hostsim::Ref> all;  // every sprite made, on a surface or not
        auto place = [&](hostsim::Ref control) {
            // In and around a view the size of A's, which both views keep near.
            hostsim::Ref s = newSprite(control, pictures[static_cast<size_t>(lcg.next(5))], lcg.next(500) - 100, lcg.next(360) - 80);
            all.push_back(s);
        };
        for (int k = 0; k < 40; ++k) place(k % 3 ? a : b);
        update(a);
        update(b);
        for (int step = 0; step < 1500 && !HasFailure(); ++step) {
            const std::string what = "seed " + std::to_string(seed) + ", step " + std::to_string(step);
            hostsim::Ref s = all[static_cast<size_t>(lcg.next(static_cast<int>(all.size())))];
            SpriteData* data = sp(s);
            switch (lcg.next(14)) {
                case 0: update(a); break;
                case 1: update(b); break;
                case 10:
                case 11: {  // off A, one that lies over another shown there, the one most likely to need a repair
                    hostsim::Ref over = overlapping(a, all, lcg.next(static_cast<int>(all.size())));
                    const bool toB = lcg.next(2);
                    if (over)
                        checkDetach(a, over, [&] { toB ? (void)host.call(b, "Attach", {word(over)}) : (void)host.call(over, "Close"); },
                                    what + (toB ? ", over another, to B" : ", over another, closed"));
                    break;
                }
                case 2:  // a scroll written, not yet followed: the detach sees the view's new corner
                    host.set(a, "ScrollX", host.get(a, "ScrollX") + (lcg.next(8) == 0 ? 70000 : lcg.next(41) - 20));
                    host.set(a, "ScrollY", host.get(a, "ScrollY") + lcg.next(31) - 15);
                    break;
                case 3: host.call(a, "Scroll", {lcg.next(21) - 10, lcg.next(21) - 10}); break;
                case 4: place(a); break;
                case 5:  // from B to A: it brings what it showed on B, and a detach on A may damage it at once
                    if (data->surface != sd(b)) break;
                    checkDetach(b, s, [&] { host.call(a, "Attach", {word(s)}); }, what + ", to A");
                    for (hostsim::Ref v : all)
                        if (v != s && sp(v)->surface == sd(a) && damages(sp(v), data, sd(a))) {
                            checkDetach(a, v, [&] { host.call(v, "Close"); }, what + ", closed over one from B");
                            break;
                        }
                    break;
                case 6:
                    if (data->surface == sd(a)) checkDetach(a, s, [&] { host.call(b, "Attach", {word(s)}); }, what + ", to B");
                    break;
                case 7:
                case 8:
                    if (data->surface == sd(a)) checkDetach(a, s, [&] { host.call(s, "Close"); }, what + ", closed on A");
                    else if (data->surface == sd(b)) checkDetach(b, s, [&] { host.call(s, "Close"); }, what + ", closed on B");
                    break;
                case 9:
                    host.set(s, "Image", word(pictures[static_cast<size_t>(lcg.next(5))]));
                    if (!data->surface) host.call(lcg.next(2) ? a : b, "Attach", {word(s)});
                    break;
                case 12: break;
                default: move(s, host.get(s, "X") + lcg.next(61) - 30, host.get(s, "Y") + lcg.next(41) - 20); break;
            }
        }
        for (hostsim::Ref s : all) host.call(s, "Close");
        close(a);
        close(b);
    }
}

// A sprite drawn on one surface whose view has since moved so far that, seen from there, its drawn
// rectangle wraps, leaves that surface unmarked; on its new surface, where it does not wrap, a
// detach that damages it marks it like any other.
TEST_F(DetachRepairTest, ASpriteFromAnotherSurfaceIsRepairedOnItsNewOne) {
    hostsim::Ref a = surface(0, 0, 200, 150), b = surface(220, 0, 200, 150);
    host.set(a, "Depth", 32);
    host.set(b, "Depth", 32);
    hostsim::Ref arriving = newSprite(b, solid(30, 30, 0x2060A0), 10, 10);
    hostsim::Ref under = newSprite(a, solid(30, 30, 0xA06020), 20, 20);
    for (int f = 0; f < 2; ++f) {
        update(a);
        update(b);
    }
    host.set(b, "ScrollX", 10 + 15 - 32768);  // written, not followed: B's corner sees the rectangle wrap
    host.call(a, "Attach", {word(arriving)});
    ASSERT_EQ(sp(arriving)->dirty, 0) << "its rectangle wrapped as B's view saw it";
    ASSERT_EQ(sp(arriving)->wasOnScreen, 1);
    checkDetach(a, under, [&] { host.call(under, "Close"); }, "closing the sprite under it");
    EXPECT_EQ(sp(arriving)->dirty, 1);
    host.call(arriving, "Close");
}
