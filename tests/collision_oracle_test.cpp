// Oracle: over seeded random scenes whose Collision handlers move, close, re-picture and regroup
// sprites, attach new ones and start passes of their own, every pass raises exactly the events that
// testing every pair in turn raises, with the same locks held, frame after frame.
//
// The reference is that pass itself, kept here and run step by step beside the plug-in's: between
// two events nothing changes but what the handler did, so its next event, worked out from the
// scene as it stands when the plug-in raises one, is the one the plug-in must raise.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/CollisionMonitor.h"
#include "support/SurfaceTest.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
// Under Wine each pixel read and each frame cost a hundred times as much: fewer seeds there.
#ifdef TARNWICK_FEWER_SEEDS
constexpr int kSeeds = 5;
#else
constexpr int kSeeds = 25;
#endif
constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();

struct Lcg {
    uint32_t s;
    int next(int n) {
        s = 1664525u * s + 1013904223u;
        return static_cast<int>((s >> 8) % static_cast<uint32_t>(n));
    }
};

int32_t wrapped(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Pictures from one pixel to thousands of pixels long, solid, round, with holes, and one empty.
struct Kind {
    int width, height;
    std::function<bool(int, int)> opaque;
};

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = {
        {1, 1, [](int, int) { return true; }},
        {2, 3, [](int, int) { return true; }},
        {8, 8, [](int x, int y) { return (2 * x - 7) * (2 * x - 7) + (2 * y - 7) * (2 * y - 7) <= 64; }},
        {16, 16, [](int x, int y) { int r = (2 * x - 15) * (2 * x - 15) + (2 * y - 15) * (2 * y - 15); return r <= 256 && r >= 64; }},
        {20, 6, [](int, int y) { return y % 2 == 0; }},
        {33, 33, [](int x, int y) { return (x / 3 + y / 3) % 2 == 0; }},
        {64, 64, [](int x, int y) { return (2 * x - 63) * (2 * x - 63) + (2 * y - 63) * (2 * y - 63) <= 4096; }},
        {200, 120, [](int x, int y) { return x < 4 || y < 4 || x >= 196 || y >= 116; }},
        {40, 40, [](int x, int y) { return (x * 7 + y * 3) % 11 == 0; }},
        {6000, 2, [](int x, int) { return x % 50 < 40; }},
        {2, 6000, [](int, int y) { return y % 50 < 40; }},
        {0, 4, [](int, int) { return true; }},
    };
    return all;
}

struct Picture {
    hostsim::Ref ref;
    int width, height;
    std::vector<bool> opaque;
    bool at(int x, int y) const { return opaque[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

// What the program knows of each sprite it made, and so what the pass must see.
struct Sprite {
    hostsim::Ref object;
    int32_t x, y, group;
    int picture;  // into the pool, -1 for none
    bool attached;
};

// One pass of the reference, where it stands: the next pair it tests is (list[i], list[j - 1]).
struct Pass {
    std::vector<int> list;
    int i, j = 0;
    int32_t ga = 0;
    bool inRow = false;
};

}  // namespace

class CollisionOracleTest : public SurfaceTest, public ::testing::WithParamInterface<int> {
protected:
    static constexpr int kSeedsPerBlock = kSeeds;
    static constexpr int kFrames = 10;

    void SetUp() override {
        SurfaceTest::SetUp();
        for (const Kind& k : kinds()) {
            Picture p{picture(k.width, k.height, [&](int x, int y) { return k.opaque(x, y) ? 0x3070B0u : kWhite; }), k.width,
                      k.height, {}};
            for (int y = 0; y < k.height; ++y)
                for (int x = 0; x < k.width; ++x) p.opaque.push_back(k.opaque(x, y));
            pool.push_back(std::move(p));
        }
    }

    void runSeed(uint32_t seed) {
        rng = {seed * 2654435761u + 1};
        sprites.clear();
        members.clear();
        ids.clear();
        passes.clear();
        failed = false;
        control = surface(0, 0, 160, 120, [&](hostsim::Ref c) {
            host.onEvent(c, "Collision", [this](const std::vector<intptr_t>& args) { onCollision(args); });
        });
        host.set(control, "Depth", 32);
        const int count = 20 + rng.next(40);
        for (int k = 0; k < count; ++k) makeSprite();
        for (frame = 0; frame < kFrames && !failed; ++frame) {
            betweenFrames();
            nested = 0;
            update();
            checkLocks("after the frame");
        }
        // Closed, a sprite lets its picture go too, even one given to it after an earlier Close.
        for (const Sprite& s : sprites) host.call(s.object, "Close");
        close(control);
        for (const Sprite& s : sprites) EXPECT_EQ(host.balance(s.object), 0) << where() << ": sprite " << ids[s.object];
    }

    std::string where() const {
        std::ostringstream out;
        out << "seed " << seedNow << ", frame " << frame << ", depth " << passes.size();
        return out.str();
    }

    bool hasImage(const Sprite& s) const { return s.attached && s.picture >= 0; }

    // The pixel test from the program's own pictures: b's place relative to a's, wrapping at 32 bits.
    bool meets(const Sprite& a, const Sprite& b) const {
        if (!hasImage(a) || !hasImage(b)) return false;
        const Picture& pa = pool[static_cast<size_t>(a.picture)];
        const Picture& pb = pool[static_cast<size_t>(b.picture)];
        const int64_t bx = wrapped(int64_t{b.x} - a.x), by = wrapped(int64_t{b.y} - a.y);
        for (int64_t y = std::max<int64_t>(0, by); y < std::min<int64_t>(pa.height, by + pb.height); ++y)
            for (int64_t x = std::max<int64_t>(0, bx); x < std::min<int64_t>(pa.width, bx + pb.width); ++x)
                if (pa.at(static_cast<int>(x), static_cast<int>(y)) && pb.at(static_cast<int>(x - bx), static_cast<int>(y - by)))
                    return true;
        return false;
    }

    // The reference's next event from where it stands, on the scene as it is now.
    std::optional<std::pair<int, int>> next(Pass& p) const {
        for (;;) {
            if (!p.inRow) {
                if (p.i < 0) return std::nullopt;
                p.ga = sprites[static_cast<size_t>(p.list[static_cast<size_t>(p.i)])].group;
                if (p.ga == 0) {
                    --p.i;
                    continue;
                }
                p.inRow = true;
                p.j = p.i;
            }
            if (--p.j < 0) {
                p.inRow = false;
                --p.i;
                continue;
            }
            const int a = p.list[static_cast<size_t>(p.i)], b = p.list[static_cast<size_t>(p.j)];
            const int32_t gb = sprites[static_cast<size_t>(b)].group;
            if (p.ga == gb && p.ga >= 0) continue;
            if (meets(sprites[static_cast<size_t>(a)], sprites[static_cast<size_t>(b)])) return std::make_pair(a, b);
        }
    }

    void fail(const std::string& what) {
        ADD_FAILURE() << where() << ": " << what;
        failed = true;
    }

    void onCollision(const std::vector<intptr_t>& args) {
        if (failed) return;
        ASSERT_EQ(args.size(), 2u);
        const int s1 = ids.at(reinterpret_cast<hostsim::Ref>(args[0])), s2 = ids.at(reinterpret_cast<hostsim::Ref>(args[1]));
        const std::optional<std::pair<int, int>> want = next(passes.back());
        if (!want) return fail("an event (" + std::to_string(s1) + ", " + std::to_string(s2) + ") after the last pair that meets");
        if (*want != std::make_pair(s1, s2))
            return fail("event (" + std::to_string(s1) + ", " + std::to_string(s2) + "), expected (" +
                        std::to_string(want->first) + ", " + std::to_string(want->second) + ")");
        checkLocks("at an event");
        act(s1, s2);
    }

    // The surface's lock on each attached sprite, the monitor's on each member, and each running
    // pass's on every sprite it began with.
    void checkLocks(const char* when) {
        if (failed) return;
        std::vector<int> want(sprites.size(), 0);
        for (size_t k = 0; k < sprites.size(); ++k) want[k] = sprites[k].attached;
        for (int m : members) ++want[static_cast<size_t>(m)];
        for (const Pass& p : passes)
            for (int k : p.list) ++want[static_cast<size_t>(k)];
        for (size_t k = 0; k < sprites.size(); ++k)
            if (host.balance(sprites[k].object) != want[k])
                return fail(std::string(when) + ": sprite " + std::to_string(k) + " holds " +
                            std::to_string(host.balance(sprites[k].object)) + " locks, expected " + std::to_string(want[k]));
    }

    // A frame, or a pass started from a handler: the reference begins with the members as they are.
    void update() {
        std::vector<int> theirs;
        const SurfaceData* d = sd(control);
        for (int k = 0; k < d->collisions->members.count; ++k)
            theirs.push_back(ids.at(static_cast<SpriteData*>(d->collisions->members.items[k])->object));
        if (theirs != members) return fail("the monitor's members differ from those that joined");
        Pass p;
        p.list = members;
        p.i = static_cast<int>(members.size()) - 1;
        passes.push_back(p);
        SurfaceTest::update(control);
        if (!failed)
            if (const std::optional<std::pair<int, int>> missed = next(passes.back()))
                fail("no event for (" + std::to_string(missed->first) + ", " + std::to_string(missed->second) + ")");
        passes.pop_back();
    }

    // Places near a few corners of the plane where sprites crowd: the origin, across the 16-bit edge,
    // 65536 away (the same place in 16 bits), and across the ends of the 32-bit range; now and then
    // anywhere at all.
    std::pair<int32_t, int32_t> place() {
        static const int64_t corners[][2] = {{0, 0}, {32740, -32760}, {65536, 0}, {kMax - 30, kMin + 20}, {-70000, kMax - 40}};
        if (rng.next(12) == 0) return {wrapped(int64_t{rng.next(1 << 16)} << 16 | rng.next(1 << 16)), rng.next(400) - 200};
        const int64_t* c = corners[rng.next(5)];
        return {wrapped(c[0] + rng.next(140) - 70), wrapped(c[1] + rng.next(140) - 70)};
    }
    int pickPicture() {
        // Mostly the small ones; the long and the empty ones now and then.
        const int small = 9;
        return rng.next(10) == 0 ? small + rng.next(static_cast<int>(pool.size()) - small) : rng.next(small);
    }
    int32_t pickGroup() {
        static const int32_t groups[] = {0, -1, -2, 1, 2, 3};
        return groups[rng.next(6)];
    }

    void makeSprite() {
        const int pic = rng.next(15) == 0 ? -1 : pickPicture();
        const std::pair<int32_t, int32_t> at = place();
        hostsim::Ref object = newSprite(control, pic < 0 ? nullptr : pool[static_cast<size_t>(pic)].ref, at.first, at.second);
        ASSERT_NE(object, nullptr);
        ids[object] = static_cast<int>(sprites.size());
        sprites.push_back({object, at.first, at.second, 0, pic, true});
        setGroup(static_cast<int>(sprites.size()) - 1, pickGroup());
    }
    void move(int k, int32_t x, int32_t y) {
        Sprite& s = sprites[static_cast<size_t>(k)];
        s.x = x;
        s.y = y;
        SurfaceTest::move(s.object, x, y);
    }
    void nudge(int k) {
        const Sprite& s = sprites[static_cast<size_t>(k)];
        move(k, wrapped(int64_t{s.x} + rng.next(13) - 6), wrapped(int64_t{s.y} + rng.next(13) - 6));
    }
    void setGroup(int k, int32_t group) {
        Sprite& s = sprites[static_cast<size_t>(k)];
        host.set(s.object, "Group", group);
        s.group = group;
        if (!s.attached) return;
        auto it = std::find(members.begin(), members.end(), k);
        if (group != 0 && it == members.end()) members.push_back(k);
        if (group == 0 && it != members.end()) members.erase(it);
    }
    void closeSprite(int k) {
        Sprite& s = sprites[static_cast<size_t>(k)];
        host.call(s.object, "Close");
        if (s.attached) members.erase(std::remove(members.begin(), members.end(), k), members.end());
        s.attached = false;
        s.picture = -1;  // Close lets the picture go
    }
    void setPicture(int k, int pic) {
        Sprite& s = sprites[static_cast<size_t>(k)];
        host.set(s.object, "Image", pic < 0 ? 0 : word(pool[static_cast<size_t>(pic)].ref));
        s.picture = pic;
    }
    // A closed sprite attached again, with a picture: it joins the members, and a pass that began
    // with it sees it again.
    void revive(int k) {
        Sprite& s = sprites[static_cast<size_t>(k)];
        if (s.attached) return;
        host.call(control, "Attach", {word(s.object)});
        s.attached = true;
        if (s.group != 0) members.push_back(k);
        setPicture(k, pickPicture());
    }
    int anySprite() { return rng.next(static_cast<int>(sprites.size())); }

    void betweenFrames() {
        for (size_t k = 0; k < sprites.size(); ++k)
            if (rng.next(10) < 7) nudge(static_cast<int>(k));
        for (int n = rng.next(4); n > 0; --n) {
            const int k = anySprite();
            switch (rng.next(7)) {
                case 0: makeSprite(); break;
                case 1: closeSprite(k); break;
                case 2: revive(k); break;
                case 3: setPicture(k, rng.next(8) == 0 ? -1 : pickPicture()); break;
                case 4: host.set(sprites[static_cast<size_t>(k)].object, "Priority", rng.next(20) - 10); break;
                default: setGroup(k, pickGroup()); break;
            }
        }
    }

    // What a program's Collision handler does to the scene, at random.
    void act(int s1, int s2) {
        const int pair = rng.next(2) ? s1 : s2;
        switch (rng.next(24)) {
            case 0: case 1: case 2: nudge(pair); break;
            case 3: { const auto at = place(); move(pair, at.first, at.second); break; }
            case 4: { const int k = anySprite(); const auto at = place(); move(k, at.first, at.second); break; }
            case 5: nudge(anySprite()); break;
            case 6: closeSprite(rng.next(3) ? pair : anySprite()); break;
            case 7: setPicture(rng.next(2) ? pair : anySprite(), rng.next(6) == 0 ? -1 : pickPicture()); break;
            case 8: case 9: setGroup(rng.next(2) ? pair : anySprite(), pickGroup()); break;
            case 10: makeSprite(); break;
            case 11: revive(anySprite()); break;
            case 12:  // everything moves a little: more sprites than the pass would look up one by one
                for (size_t k = 0; k < sprites.size(); ++k) nudge(static_cast<int>(k));
                break;
            case 13: host.set(sprites[static_cast<size_t>(pair)].object, "Priority", rng.next(20) - 10); break;
            case 14:
                if (passes.size() < 3 && nested < 4) {
                    ++nested;
                    update();
                }
                break;
            default: break;
        }
    }

    std::vector<Picture> pool;
    std::vector<Sprite> sprites;
    std::vector<int> members;  // in the order of joining
    std::map<hostsim::Ref, int> ids;
    std::vector<Pass> passes;  // the reference's running passes, innermost last
    hostsim::Ref control = nullptr;
    Lcg rng{1};
    uint32_t seedNow = 0;
    int frame = 0, nested = 0;
    bool failed = false;
};

TEST_P(CollisionOracleTest, EveryPassRaisesTheEventsAndHoldsTheLocksOfTestingEveryPair) {
    for (int k = 0; k < kSeedsPerBlock; ++k) {
        seedNow = static_cast<uint32_t>(GetParam() * kSeedsPerBlock + k);
        runSeed(seedNow);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, CollisionOracleTest, ::testing::Range(0, 8));
