// What the host repaints when something moves: the invalid area, kept or handed to the system, and its painting.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "HostSim.h"
#include "RealWindow.h"

namespace hostsim {

namespace {

// Where a window-less host's area ends: everything a 16-bit control rectangle can cover.
constexpr Area kEverywhere{-32768, -32768, 32768, 32768};
// Beyond this many pieces the memory window keeps one rectangle around them all.
constexpr size_t kMostPieces = 32;

int clampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

void Host::invalidate(int left, int top, int width, int height) {
    invalidateArea({left, top, clampToInt(int64_t{left} + width), clampToInt(int64_t{top} + height)});
}

void Host::invalidateWindow() { invalidateArea(window_ ? Area{0, 0, width(window_), height(window_)} : kEverywhere); }

void Host::invalidateMove(Ref control, const host::HostRect& before) {
    const Object* o = object(control);
    if (!o || !o->open) return;
    const Area was = areaOf(before), now = areaOf(o->bounds);
    if (was == now) return;
    invalidateArea(was);
    invalidateArea(now);
}

void Host::invalidateArea(Area area) {
    if (window_) area = area.clippedTo({0, 0, width(window_), height(window_)});
    if (area.empty()) return;
    if (realWindow_) return invalidateRealWindow(realWindow_, area);
    invalid_.push_back(area);
    if (invalid_.size() > kMostPieces) {
        Area all = invalid_.front();
        for (const Area& a : invalid_)
            all = {std::min(all.left, a.left), std::min(all.top, a.top), std::max(all.right, a.right), std::max(all.bottom, a.bottom)};
        invalid_ = {all};
    }
    // One paint message however much is invalidated before it is taken, as a window system sends one.
    if (!paintPosted_) paintPosted_ = postPaintMessage();
}

void Host::paintControls() {
    paintPosted_ = false;
    const std::vector<Area> areas = std::move(invalid_);
    invalid_.clear();
    paintAreas(areas, [this](const Area& a) {
        if (window_) fillRect(window_, a.left, a.top, a.right - a.left, a.bottom - a.top, kWindowBackground);
    });
}

void Host::paintAreas(const std::vector<Area>& areas, const std::function<void(const Area&)>& fillBackground) {
    if (areas.empty()) return;
    ++paints_;
    std::vector<std::pair<uint64_t, Ref>> controls;
    for (const auto& [ref, o] : objects_)
        if (o.isControl && o.open) controls.emplace_back(o.serial, ref);
    std::sort(controls.begin(), controls.end());
    for (const Area& area : areas) {
        std::vector<Area> uncovered{area};
        for (const auto& [serial, control] : controls) {
            std::vector<Area> rest;
            for (const Area& piece : uncovered)
                for (const Area& part : outside(piece, areaOf(object(control)->bounds))) rest.push_back(part);
            uncovered = std::move(rest);
        }
        for (const Area& piece : uncovered) fillBackground(piece);
    }
    for (const auto& [serial, control] : controls) {
        // A handler may close or release a control; its address may even hold a newer one by now.
        const Object* o = object(control);
        if (!o || o->serial != serial || !o->open) continue;
        const Area bounds = areaOf(o->bounds);
        if (std::any_of(areas.begin(), areas.end(), [&](const Area& a) { return a.meets(bounds); }))
            behave(control, host::kRedrawSlot);
    }
}

}  // namespace hostsim
