// The scrolling scene: still discs spread over a plane whose area grows with their number, and a
// view that travels over it by Scroll every frame, so that it always holds about as many sprites.
#include "ScrollScene.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "AllocationCount.h"
#include "HostSim.h"
#include "PageFaults.h"
#include "PeerRandom.h"
#include "ReferenceScene.h"
#include "ViewSurface.h"

namespace scalebench {

namespace {

using benchpeer::msSince;
using benchpeer::PeerRandom;

using hostsim::Ref;
using Clock = std::chrono::steady_clock;

constexpr int kViewWidth = 800, kViewHeight = 600, kDisc = 16;
// The view's steps: a path that turns at the plane's edges, moving on both axes every frame.
constexpr int kStepX = 7, kStepY = 5;



uint32_t discPixel(int x, int y) {
    return (2 * x - 15) * (2 * x - 15) + (2 * y - 15) * (2 * y - 15) <= 184 ? 0x40A0E0u : 0xFFFFFFu;
}

// A 128 x 128 backdrop of two shades in 32-pixel squares, the same as the peer's.
uint32_t backdropPixel(int x, int y) { return ((x / 32 + y / 32) % 2) ? 0x305030u : 0x406040u; }

struct Figures {
    double frame = 0, allocations = 0, allAllocations = 0, faults = 0, shown = 0;
};

class ScrollScene {
public:
    explicit ScrollScene(int count) {
        const double grow = std::sqrt(count / 250.0);
        planeWidth_ = static_cast<int>(kViewWidth * grow);
        planeHeight_ = static_cast<int>(kViewHeight * grow);
        control_ = benchscene::openViewSurface(host_, kViewWidth, kViewHeight);
        backdrop_ = host_.newPicture(128, 128);
        host_.fillPicture(backdrop_, backdropPixel);
        host_.set(control_, "Backdrop", reinterpret_cast<intptr_t>(backdrop_));
        disc_ = host_.newPicture(kDisc, kDisc);
        host_.fillPicture(disc_, discPixel);
        PeerRandom random;
        sprites_.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const int x = random.next(planeWidth_ - kDisc), y = random.next(planeHeight_ - kDisc);
            sprites_.push_back(reinterpret_cast<Ref>(host_.call(control_, "NewSprite", {reinterpret_cast<intptr_t>(disc_), x, y})));
            places_.push_back({x, y});
        }
        host_.call(control_, "Update");
        scroll_ = methodFunction("Scroll(");
    }
    ~ScrollScene() {
        host_.behave(control_, host::kCloseSlot);
        for (Ref s : sprites_) host_.release(s);
        host_.release(disc_);
        host_.release(backdrop_);
        host_.release(control_);
    }

    // One Scroll a frame, which on a surface whose loop is not running composes and presents the
    // frame, called through its record as a host calls a method it has looked up. The view goes
    // `frames` steps along its path and back, once to warm up and once timed, so that the timed
    // scrolls see no view that the warm-up did not; medians of the timed frames, allocations and
    // faults their means.
    Figures run(int frames) {
        std::vector<std::pair<int, int>> path;
        for (int f = 0; f < frames; ++f) path.emplace_back(stepX(), stepY());
        for (int f = frames; f-- > 0;) path.emplace_back(-path[static_cast<size_t>(f)].first, -path[static_cast<size_t>(f)].second);
        for (const auto& [dx, dy] : path) scroll_(control_, dx, dy);
        std::vector<double> times;
        uint64_t allocated = 0, outside = 0, faulted = 0;
        long shown = 0;
        for (const auto& [dx, dy] : path) {
            const uint64_t allBefore = allocations::made(), outsideBefore = allocations::madeOutsideProgram();
            const uint64_t faultsBefore = pagefaults::minor();
            const Clock::time_point start = Clock::now();
            scroll_(control_, dx, dy);
            times.push_back(msSince(start));
            outside += allocations::madeOutsideProgram() - outsideBefore;
            allocated += allocations::made() - allBefore;
            faulted += pagefaults::minor() - faultsBefore;
            viewX_ += dx;
            viewY_ += dy;
            shown += shownSprites();
        }
        const double n = static_cast<double>(path.size());
        Figures out;
        out.frame = refscene::summarise(times).median;
        out.allocations = static_cast<double>(outside) / n;
        out.allAllocations = static_cast<double>(allocated) / n;
        out.faults = static_cast<double>(faulted) / n;
        out.shown = static_cast<double>(shown) / n;
        return out;
    }

private:
    using Scroll = void (*)(Ref control, intptr_t dx, intptr_t dy);
    Scroll methodFunction(const char* declarationStart) {
        const host::ControlRecord* record = host_.findControl("SpriteSurface");
        for (int i = 0; i < record->methodCount; ++i)
            if (std::strncmp(record->methods[i].declaration, declarationStart, std::strlen(declarationStart)) == 0)
                return reinterpret_cast<Scroll>(record->methods[i].function);
        std::fprintf(stderr, "no method %s\n", declarationStart);
        std::exit(1);
    }

    // The view's corner walks the plane and turns where it would leave it.
    int stepX() {
        if (pathX_ + vx_ < 0 || pathX_ + vx_ > planeWidth_ - kViewWidth) vx_ = -vx_;
        pathX_ += vx_;
        return vx_;
    }
    int stepY() {
        if (pathY_ + vy_ < 0 || pathY_ + vy_ > planeHeight_ - kViewHeight) vy_ = -vy_;
        pathY_ += vy_;
        return vy_;
    }
    long shownSprites() {
        long n = 0;
        for (const Place& p : places_) {
            const int x = p.x - viewX_, y = p.y - viewY_;
            if (x + kDisc > 0 && x < kViewWidth && y + kDisc > 0 && y < kViewHeight) ++n;
        }
        return n;
    }

    hostsim::Host host_;
    int planeWidth_, planeHeight_;
    int pathX_ = 0, pathY_ = 0, vx_ = kStepX, vy_ = kStepY;  // where the path's steps lead
    int viewX_ = 0, viewY_ = 0;  // where the timed scrolls have brought the view
    Ref control_, backdrop_, disc_;
    Scroll scroll_;
    std::vector<Ref> sprites_;
    struct Place {
        int x, y;
    };
    std::vector<Place> places_;
};

}  // namespace

int runScrollScene(std::vector<int> counts, int frames) {
    if (counts.empty()) counts = {1000, 4000, 16000, 32000};
    double at4000 = 0, at32000 = 0;
    for (int n : counts) {
        Figures f;
        {
            ScrollScene scene(n);
            f = scene.run(frames);
        }
        const std::string at = "scroll_" + std::to_string(n);
        std::printf("%s_frame %.6g ms\n", at.c_str(), f.frame);
        std::printf("%s_shown %.6g sprites\n", at.c_str(), f.shown);
        if (allocations::seesPlugin()) {
            std::printf("%s_allocations %.6g per_scroll\n", at.c_str(), f.allocations);
            std::printf("%s_allocations_with_the_host %.6g per_scroll\n", at.c_str(), f.allAllocations);
        }
        if (pagefaults::counted()) std::printf("%s_page_faults %.6g per_scroll\n", at.c_str(), f.faults);
        std::fflush(stdout);
        if (n == 4000) at4000 = f.frame;
        if (n == 32000) at32000 = f.frame;
    }
    if (at4000 > 0 && at32000 > 0) std::printf("scroll_frame_32000_vs_4000 %.6g ratio\n", at32000 / at4000);
    return 0;
}

}  // namespace scalebench
