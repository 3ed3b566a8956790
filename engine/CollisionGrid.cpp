// The collision pass's grid: cells sized to the pictures, hashed into buckets the pass's size, and
// the re-reading by which what a handler moved is found at its new place.
#include "CollisionGrid.h"

#include <algorithm>
#include <functional>

#include "engine/Arithmetic.h"
#include "graphics/Offscreen.h"

namespace tarnwick {

namespace {

// A picture that covers more cells than this is tested by every first sprite instead.
constexpr uint32_t kMostCells = 32;

}  // namespace

CollisionGrid::Place CollisionGrid::placeOf(const SpriteData* sprite) {
    const Offscreen* image = sprite->spriteImage;
    if (!image || image->width <= 0 || image->height <= 0) return {0, 0, 0, 0};
    return {sprite->x, sprite->y, image->width, image->height};
}

// As the pixel test sees it: b's place relative to a's, so that the plane wraps at 32 bits, and an
// overlap of at least one pixel each way.
bool CollisionGrid::overlap(const Place& b, const Place& a) {
    if (b.width == 0) return false;
    const int64_t bx = wrapSub(b.x, a.x), by = wrapSub(b.y, a.y);
    return bx < a.width && bx + b.width > 0 && by < a.height && by + b.height > 0;
}

CollisionGrid::Span CollisionGrid::spanOf(const Place& p) const {
    const uint32_t x = static_cast<uint32_t>(p.x), y = static_cast<uint32_t>(p.y);
    const uint32_t x0 = x >> shift_, y0 = y >> shift_;
    // The last pixel's cell, past the end of the 32-bit plane where the picture wraps round it.
    const uint32_t x1 = (x + static_cast<uint32_t>(p.width - 1)) >> shift_;
    const uint32_t y1 = (y + static_cast<uint32_t>(p.height - 1)) >> shift_;
    const uint32_t across = ((x1 - x0) & cellMask_) + 1, down = ((y1 - y0) & cellMask_) + 1;
    if (across > kMostCells || down > kMostCells || across * down > kMostCells) return {x0, y0, 0, 0};
    return {x0, y0, across, down};
}

uint32_t CollisionGrid::bucketOf(uint32_t cx, uint32_t cy) const {
    uint32_t h = cx * 0x9E3779B1u + cy * 0x85EBCA6Bu;
    h ^= h >> 15;
    return h & bucketMask_;
}

void CollisionGrid::build(SpriteData* const* list, int count) {
    list_ = list;
    places_.resize(static_cast<size_t>(count));
    found_.resize(static_cast<size_t>(count));
    spans_.resize(static_cast<size_t>(count));
    seen_.resize(static_cast<size_t>(count));
    // Cells about as large as the pictures are on average: most pictures then cover one to four.
    int64_t sizes = 0, present = 0;
    for (int k = 0; k < count; ++k) {
        const Place p = placeOf(list[k]);
        places_[static_cast<size_t>(k)] = p;
        if (p.width == 0) continue;
        sizes += std::min(std::max(p.width, p.height), 1024);
        ++present;
    }
    const int64_t mean = present ? sizes / present : 1;
    shift_ = 3;
    while (shift_ < 10 && (int64_t{1} << shift_) < mean) ++shift_;
    cellMask_ = (uint32_t{1} << (32 - shift_)) - 1;
    index(count - 1);
}

void CollisionGrid::index(int last) {
    always_.clear();
    size_t cells = 0;
    for (int k = 0; k <= last; ++k) {
        const Place& p = places_[static_cast<size_t>(k)];
        Span& s = spans_[static_cast<size_t>(k)];
        if (p.width == 0) {
            found_[static_cast<size_t>(k)] = Found::Never;
            continue;
        }
        s = spanOf(p);
        if (s.across == 0) {
            found_[static_cast<size_t>(k)] = Found::Always;
            always_.push_back(k);
            continue;
        }
        found_[static_cast<size_t>(k)] = Found::InCells;
        cells += s.across * s.down;
    }
    settledAlways_ = always_.size();
    size_t buckets = 16;
    while (buckets < 2 * cells) buckets *= 2;
    bucketMask_ = static_cast<uint32_t>(buckets - 1);
    starts_.assign(buckets + 1, 0);
    auto forCells = [&](int k, auto&& visit) {
        const Span& s = spans_[static_cast<size_t>(k)];
        for (uint32_t dy = 0; dy < s.down; ++dy)
            for (uint32_t dx = 0; dx < s.across; ++dx) visit(bucketOf((s.x0 + dx) & cellMask_, (s.y0 + dy) & cellMask_));
    };
    for (int k = 0; k <= last; ++k)
        if (found_[static_cast<size_t>(k)] == Found::InCells) forCells(k, [&](uint32_t b) { ++starts_[b]; });
    for (size_t b = 1; b <= buckets; ++b) starts_[b] += starts_[b - 1];
    // Filled from the end, so that each bucket ends up in ascending list order and every start
    // comes back to its bucket's first entry.
    entries_.resize(cells);
    for (int k = last; k >= 0; --k)
        if (found_[static_cast<size_t>(k)] == Found::InCells)
            forCells(k, [&](uint32_t b) { entries_[static_cast<size_t>(--starts_[b])] = k; });
}

bool CollisionGrid::recheck(int from, int to) {
    bool changed = false;
    for (int k = from; k <= to; ++k) {
        const SpriteData* sprite = list_[k];
        Place& was = places_[static_cast<size_t>(k)];
        // The common case, a sprite with a picture where it was, first and with the fewest branches.
        const Offscreen* image = sprite->spriteImage;
        if (image && sprite->x == was.x && sprite->y == was.y && image->width == was.width && image->height == was.height)
            continue;
        const Place now = placeOf(sprite);
        if (now.x == was.x && now.y == was.y && now.width == was.width && now.height == was.height) continue;
        was = now;
        changed = true;
        Found& found = found_[static_cast<size_t>(k)];
        if (now.width == 0) {
            found = Found::Never;
            continue;
        }
        if (found != Found::Always) always_.push_back(k);
        found = Found::Always;
    }
    return changed;
}

void CollisionGrid::settle(int last) {
    // Once many have moved, every first sprite would test them all: index them where they are now.
    if (always_.size() - settledAlways_ > std::max<size_t>(32, static_cast<size_t>(last + 1) / 16)) index(last);
}

void CollisionGrid::candidates(int first, int below, std::vector<int>& out) {
    out.clear();
    const Place a = places_[static_cast<size_t>(first)];
    if (a.width == 0) return;
    const Span s = spanOf(a);
    if (s.across == 0) {
        for (int j = below - 1; j >= 0; --j)
            if (found_[static_cast<size_t>(j)] != Found::Never && overlap(places_[static_cast<size_t>(j)], a)) out.push_back(j);
        return;
    }
    if (++lookUp_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        lookUp_ = 1;
    }
    auto consider = [&](int j) {
        if (seen_[static_cast<size_t>(j)] == lookUp_) return;
        seen_[static_cast<size_t>(j)] = lookUp_;
        if (overlap(places_[static_cast<size_t>(j)], a)) out.push_back(j);
    };
    for (uint32_t dy = 0; dy < s.down; ++dy)
        for (uint32_t dx = 0; dx < s.across; ++dx) {
            const uint32_t b = bucketOf((s.x0 + dx) & cellMask_, (s.y0 + dy) & cellMask_);
            for (int e = starts_[b]; e < starts_[b + 1]; ++e) {
                const int j = entries_[static_cast<size_t>(e)];
                if (j >= below) break;
                if (found_[static_cast<size_t>(j)] == Found::InCells) consider(j);
            }
        }
    for (int j : always_)
        if (j < below && found_[static_cast<size_t>(j)] == Found::Always) consider(j);
    if (out.size() < 16) {
        for (size_t k = 1; k < out.size(); ++k)
            for (size_t m = k; m > 0 && out[m - 1] < out[m]; --m) std::swap(out[m - 1], out[m]);
    } else {
        std::sort(out.begin(), out.end(), std::greater<int>());
    }
}

}  // namespace tarnwick
