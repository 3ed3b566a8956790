// The count-limit scene: still discs on a lattice (no two touch, so the collision pass raises no
// event) at the scale scene's density, with each part of a frame and each change of the sprite
// list timed on its own, up to the 32 767 sprites that the list's 16-bit count allows.
#include "ScrollScene.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "HostSim.h"
#include "PeerRandom.h"
#include "ReferenceScene.h"
#include "ViewSurface.h"
#include "engine/CollisionMonitor.h"
#include "engine/SpriteData.h"
#include "engine/SurfaceData.h"

namespace scalebench {

namespace {

using hostsim::Ref;
using benchpeer::Clock;
using benchpeer::msSince;
using tarnwick::SpriteData;
using tarnwick::SurfaceData;

constexpr int kViewWidth = 800, kViewHeight = 600, kDisc = 16;
constexpr int kSpacing = 43;  // 250 lattice points per 800 x 600
constexpr int kChanges = 1000;  // sprites changed, closed or made one at a time
constexpr int kFewMoving = 50;


long gPairs = 0;
void countPair(Ref, Ref, Ref) { ++gPairs; }

class LimitScene {
public:
    explicit LimitScene(int count) : count_(count) {
        columns_ = static_cast<int>(std::ceil(std::sqrt(count * 4.0 / 3.0)));
        control_ = benchscene::openViewSurface(host_, kViewWidth, kViewHeight, [this](Ref control) {
            host_.onEvent(control, "Collision", [this](const std::vector<intptr_t>&) { ++events_; });
        });
        for (int k = 0; k < 2; ++k) {
            discs_[k] = host_.newPicture(kDisc, kDisc);
            const uint32_t colour = k ? 0xE04020u : 0x40A0E0u;
            host_.fillPicture(discs_[k], [colour](int x, int y) {
                return (2 * x - 15) * (2 * x - 15) + (2 * y - 15) * (2 * y - 15) <= 184 ? colour : 0xFFFFFFu;
            });
        }
    }
    ~LimitScene() {
        if (!closed_) host_.behave(control_, host::kCloseSlot);
        for (Ref s : sprites_)
            if (s) host_.release(s);
        for (Ref d : discs_) host_.release(d);
        host_.release(control_);
    }

    void print(const std::string& name, double value, const char* unit) {
        std::printf("limit_%d_%s %.6g %s\n", count_, name.c_str(), value, unit);
        std::fflush(stdout);
    }
    // Microseconds a sprite (or a change) from a total in milliseconds.
    void perSprite(const std::string& name, double ms, int n) { print(name, ms * 1000.0 / n, "us"); }

    bool run(int frames) {
        Clock::time_point start = Clock::now();
        for (int i = 0; i < count_; ++i) sprites_.push_back(make(i));
        perSprite("make_per_sprite", msSince(start), count_);
        if (list().count != count_) return fail("the list holds " + std::to_string(list().count) + " sprites");
        start = Clock::now();
        for (int i = 0; i < count_; ++i) host_.set(sprites_[static_cast<size_t>(i)], "Group", 1 + i % 2);
        perSprite("group_per_sprite", msSince(start), count_);
        if (count_ == tarnwick::PtrArray::maxCapacity) {
            const intptr_t past = host_.call(control_, "NewSprite", {reinterpret_cast<intptr_t>(discs_[0]), 0, 0});
            if (past != 0) return fail("NewSprite past the limit answered a sprite");
            print("past_limit_answers_nil", 1, "bool");
        }
        host_.call(control_, "Update");

        // The frames without the pass, which is timed on its own below.
        host_.removeEvent(control_, "Collision");
        print("frame_still", median(frames, [] {}), "ms");
        int few = 0;
        print("frame_few_move", median(frames, [&] {
                  for (int k = 0; k < kFewMoving; ++k) nudge(static_cast<size_t>((few * 7919 + k * (count_ / kFewMoving)) % count_));
                  ++few;
              }), "ms");
        const double all = median(frames, [&] {
            for (size_t i = 0; i < sprites_.size(); ++i) nudge(i);
        });
        print("frame_all_move", all, "ms");
        perSprite("frame_all_move_per_sprite", all, count_);
        tarnwick::CollisionMonitor* monitor = host_.data<SurfaceData>(control_)->collisions;
        std::vector<double> passes;
        for (int f = 0; f < frames; ++f) {
            gPairs = 0;
            start = Clock::now();
            monitor->detectCollisions(reinterpret_cast<host::HostFunction>(&countPair));
            passes.push_back(msSince(start));
            if (gPairs != 0 || events_ != 0) return fail("the lattice's discs collided");
        }
        const double pass = refscene::summarise(passes).median;
        print("pass_no_events", pass, "ms");
        perSprite("pass_no_events_per_sprite", pass, count_);

        // Changes one at a time, spread over the list: each moves the sprite a few places, gives it
        // the other picture, or closes it (the list's tail moves down a slot) and makes another.
        const int step = count_ / kChanges;
        start = Clock::now();
        for (int k = 0; k < kChanges; ++k) {
            Ref s = sprites_[static_cast<size_t>(k * step)];
            host_.set(s, "Priority", host_.get(s, "Priority") + 5);
        }
        perSprite("priority_per_change", msSince(start), kChanges);
        start = Clock::now();
        for (int k = 0; k < kChanges; ++k)
            host_.set(sprites_[static_cast<size_t>(k * step)], "Image", reinterpret_cast<intptr_t>(discs_[1]));
        perSprite("image_per_change", msSince(start), kChanges);
        host_.call(control_, "Update");
        start = Clock::now();
        for (int k = 0; k < kChanges; ++k) {
            Ref& s = sprites_[static_cast<size_t>(k * step)];
            host_.call(s, "Close");
            host_.release(s);
            s = nullptr;
        }
        perSprite("close_sprite_per_sprite", msSince(start), kChanges);
        print("list_tail_move_mean", blockMoveUs(count_ / 2), "us");
        print("list_growth_copy_per_new_sprite", growthBytes(count_) / count_, "B");
        host_.call(control_, "Update");
        start = Clock::now();
        for (int k = 0; k < kChanges; ++k) sprites_[static_cast<size_t>(k * step)] = make(k * step);
        perSprite("new_sprite_per_sprite", msSince(start), kChanges);
        host_.call(control_, "Update");
        start = Clock::now();
        host_.behave(control_, host::kCloseSlot);
        closed_ = true;
        const double close = msSince(start);
        print("surface_close", close, "ms");
        perSprite("surface_close_per_sprite", close, count_);
        for (Ref& s : sprites_) {
            if (host_.balance(s) != 0) return fail("a closed sprite is still locked");
            host_.release(s);
            s = nullptr;
        }
        return true;
    }

private:
    const tarnwick::PtrArray& list() { return host_.data<SurfaceData>(control_)->sprites; }
    Ref make(int i) {
        const int x = (i % columns_) * kSpacing, y = (i / columns_) * kSpacing;
        return reinterpret_cast<Ref>(host_.call(control_, "NewSprite", {reinterpret_cast<intptr_t>(discs_[0]), x, y}));
    }
    // Over and back by a pixel: written in place, as the host writes X.
    void nudge(size_t i) {
        SpriteData* d = host_.data<SpriteData>(sprites_[i]);
        d->x += (d->x % kSpacing) ? -1 : 1;
    }
    template <typename Move>
    double median(int frames, Move&& move) {
        std::vector<double> times;
        for (int f = 0; f < frames; ++f) {
            const Clock::time_point start = Clock::now();
            move();
            host_.call(control_, "Update");
            times.push_back(msSince(start));
        }
        return refscene::summarise(times).median;
    }
    // What moving n slots of the list down by one costs here, the copy that a removal makes.
    static double blockMoveUs(int n) {
        std::vector<void*> slots(static_cast<size_t>(n) + 1);
        const int rounds = 2000;
        const Clock::time_point start = Clock::now();
        for (int r = 0; r < rounds; ++r) {
            std::memmove(slots.data(), slots.data() + 1, static_cast<size_t>(n) * sizeof(void*));
            slots[0] = &slots;
        }
        return msSince(start) * 1000.0 / rounds;
    }
    // What the list's block copies while it grows to n sprites, 64 slots a step.
    static double growthBytes(int n) {
        double bytes = 0;
        for (int capacity = 64; capacity < n; capacity += 64) bytes += capacity * sizeof(void*);
        return bytes;
    }
    bool fail(const std::string& what) {
        std::fprintf(stderr, "limit %d: %s\n", count_, what.c_str());
        return false;
    }

    hostsim::Host host_;
    int count_, columns_;
    Ref control_;
    Ref discs_[2];
    std::vector<Ref> sprites_;
    long events_ = 0;
    bool closed_ = false;
};

}  // namespace

int runLimitScene(std::vector<int> counts, int frames) {
    if (counts.empty()) counts = {4000, 16000, 32767};
    for (int n : counts) {
        if (n < kChanges || n > tarnwick::PtrArray::maxCapacity) {
            std::fprintf(stderr, "limit: counts run from %d to %d\n", kChanges, tarnwick::PtrArray::maxCapacity);
            return 2;
        }
        if (!LimitScene(n).run(frames)) return 1;
    }
    return 0;
}

}  // namespace scalebench
