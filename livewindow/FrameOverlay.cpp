// The frame overlay's record: each NextFrame (or, without one, each showing of new copies) ends a
// frame, whose copies into the window become 128 x 128 cells of their control.
#include "FrameOverlay.h"

#include <algorithm>

namespace livewindow {

namespace {

constexpr int kCell = 128;

Rect intersect(const Rect& a, const Rect& b) {
    const int left = std::max(a.left, b.left), top = std::max(a.top, b.top);
    const int right = std::min(a.left + a.width, b.left + b.width), bottom = std::min(a.top + a.height, b.top + b.height);
    return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}

Rect boundsOf(hostsim::Host& host, hostsim::Ref control) {
    const host::HostRect b = host.bounds(control);
    return {b.left, b.top, b.right - b.left, b.bottom - b.top};
}

// Rounded down, for negative numbers too.
int floorDiv(int a, int b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

}  // namespace

FrameOverlay::FrameOverlay(hostsim::Host& host)
    : host_(host), spriteClass_(host.findClass("Sprite")), surfaceControl_(host.findControl("SpriteSurface")) {
    host_.observeEvents([this](hostsim::Ref control, const std::string& event, const std::vector<intptr_t>& args) {
        observe(control, event, args);
    });
    copiesSeen_ = host_.windowDCRequests();
}

FrameOverlay::~FrameOverlay() { host_.observeEvents({}); }

void FrameOverlay::observe(hostsim::Ref control, const std::string& event, const std::vector<intptr_t>& args) {
    // Raised after the frame is composed and shown, before the program moves anything: the state the frame shows.
    if (event == "NextFrame") {
        endFrame();
        endedSinceShown_ = true;
    } else if (event == "Collision" && shown && args.size() == 2) {
        // Both sprites of a pair are on the control that raised it: no walk over every host object
        // per pair, which would make the overlay cost what it measures.
        const std::vector<hostsim::Ref> raising{control};
        const auto a = spriteRect(reinterpret_cast<hostsim::Ref>(args[0]), raising);
        const auto b = spriteRect(reinterpret_cast<hostsim::Ref>(args[1]), raising);
        if (a && b) next_.collisions.emplace_back(*a, *b);
    }
}

void FrameOverlay::draw(std::vector<uint32_t>& pixels, int width, int height) {
    // A program without a NextFrame handler ends a frame where it shows what it copied; the same
    // frame shown again (the window uncovered, the overlay shown again) keeps its record.
    if (!endedSinceShown_ && host_.windowDCRequests() != copiesSeen_) endFrame();
    endedSinceShown_ = false;
    paintOverlay(last_, pixels, width, height);
}

// The copies of a repaint are no frame's of their own: the next frame counts them.
void FrameOverlay::drawAgain(std::vector<uint32_t>& pixels, int width, int height) { paintOverlay(last_, pixels, width, height); }

void FrameOverlay::endFrame() {
    const Clock::time_point now = Clock::now();
    const std::vector<hostsim::Ref> all = controls();
    FrameRecord frame = std::move(next_);
    next_ = FrameRecord{};
    for (const hostsim::WindowCopy& copy : host_.windowCopies(copiesSeen_)) {
        addCells(copy, all, frame.cells);
        ++frame.copies;
    }
    copiesSeen_ = host_.windowDCRequests();
    if (shown && spriteClass_) {
        for (hostsim::Ref ref : host_.liveObjects()) {
            const hostsim::Host::Object* o = host_.object(ref);
            if (!o || o->kind != hostsim::Host::Kind::Instance || o->record != spriteClass_) continue;
            if (const auto r = spriteRect(ref, all)) {
                ++frame.spriteCount;
                if (r->width > 0 && r->height > 0) frame.sprites.push_back(*r);
            }
        }
    }
    if (!ends_.empty()) frame.frameMilliseconds = std::chrono::duration<double, std::milli>(now - ends_.back()).count();
    ends_.push_back(now);
    while (now - ends_.front() > std::chrono::seconds(1)) ends_.pop_front();
    if (ends_.size() > 1)
        frame.framesPerSecond = (ends_.size() - 1) / std::chrono::duration<double>(ends_.back() - ends_.front()).count();
    last_ = std::move(frame);
}

std::vector<hostsim::Ref> FrameOverlay::controls() const {
    std::vector<hostsim::Ref> found;
    if (!surfaceControl_) return found;
    for (hostsim::Ref ref : host_.liveObjects()) {
        const hostsim::Host::Object* o = host_.object(ref);
        if (o && o->isControl && o->record == surfaceControl_) found.push_back(ref);
    }
    return found;
}

// A copy presents whole cells of the control it lies in, counted from the control's corner.
void FrameOverlay::addCells(const hostsim::WindowCopy& copy, const std::vector<hostsim::Ref>& controls,
                            std::vector<Rect>& cells) {
    const Rect rect{copy.left, copy.top, copy.width, copy.height};
    for (hostsim::Ref control : controls) {
        const Rect bounds = boundsOf(host_, control);
        if (copy.left < bounds.left || copy.top < bounds.top || copy.left >= bounds.left + bounds.width ||
            copy.top >= bounds.top + bounds.height)
            continue;
        const int c0 = floorDiv(copy.left - bounds.left, kCell), c1 = floorDiv(copy.left + copy.width - 1 - bounds.left, kCell);
        const int r0 = floorDiv(copy.top - bounds.top, kCell), r1 = floorDiv(copy.top + copy.height - 1 - bounds.top, kCell);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                cells.push_back(intersect(bounds, {bounds.left + c * kCell, bounds.top + r * kCell, kCell, kCell}));
        return;
    }
    cells.push_back(rect);
}

std::optional<Rect> FrameOverlay::spriteRect(hostsim::Ref sprite, const std::vector<hostsim::Ref>& controls) {
    const hostsim::Host::Object* o = host_.object(sprite);
    if (!o || o->kind != hostsim::Host::Kind::Instance || o->record != spriteClass_) return std::nullopt;
    const auto image = reinterpret_cast<hostsim::Ref>(host_.get(sprite, "Image"));
    const hostsim::Host::Object* picture = host_.object(image);
    if (!picture || picture->kind != hostsim::Host::Kind::Picture) return std::nullopt;
    const int screenX = static_cast<int>(host_.get(sprite, "ScreenX")), screenY = static_cast<int>(host_.get(sprite, "ScreenY"));
    // ScreenX is X less the scroll of the sprite's own surface: that scroll tells which control it is on.
    const intptr_t scrollX = host_.get(sprite, "X") - screenX, scrollY = host_.get(sprite, "Y") - screenY;
    for (hostsim::Ref control : controls) {
        if (host_.get(control, "ScrollX") != scrollX || host_.get(control, "ScrollY") != scrollY) continue;
        const Rect bounds = boundsOf(host_, control);
        return intersect({bounds.left + screenX, bounds.top + screenY, host_.width(image), host_.height(image)}, bounds);
    }
    return std::nullopt;
}

}  // namespace livewindow
