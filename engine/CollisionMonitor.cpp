// The collision monitor: membership by group, and the pass that tests pairs pixel by pixel.
#include "CollisionMonitor.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/Arithmetic.h"
#include "graphics/Offscreen.h"

namespace tarnwick {

namespace {

SpriteData* memberAt(PtrArray& list, int i) { return static_cast<SpriteData*>(list.at(static_cast<int16_t>(i))); }

// One axis of the overlap of [aStart, aEnd) and [bStart, bEnd): offsets into each and the length,
// 0 or less when they only touch or lie apart.
struct Span {
    int64_t aOffset, bOffset, length;
};

Span overlapSpan(int64_t aStart, int64_t aEnd, int64_t bStart, int64_t bEnd) {
    if (aStart < bStart) return {bStart - aStart, 0, std::min(aEnd, bEnd) - bStart};
    return {0, aStart - bStart, std::min(aEnd, bEnd) - aStart};
}

// The k-th of 0 to length - 1 from the middle outwards: the middle, one before, one after, ...
int64_t outwards(int64_t k, int64_t length) { return length / 2 + (k % 2 ? -(k + 1) / 2 : k / 2); }

using CollisionEvent = void (*)(host::HostRef control, host::HostRef s1, host::HostRef s2);

}  // namespace

CollisionMonitor::CollisionMonitor(SurfaceData* owner_) : owner(owner_), members{}, snapshot{} {
    members.growBy = 16;
    snapshot.growBy = 16;
}

// By now every sprite has been detached and has left; any member still here gives its lock back.
CollisionMonitor::~CollisionMonitor() {
    for (int i = members.count - 1; i >= 0; --i) host::REALUnlockObject(memberAt(members, i)->object);
    members.reset();
    snapshot.reset();
}

void CollisionMonitor::addSprite(SpriteData* sprite) {
    if (sprite->group == 0) return;
    // Noted first: an allocation that fails then leaves the sprite out of both.
    const auto noted = joined_.emplace(sprite, joins_);
    if (!noted.second) return;
    bool appended = false;
    try {
        appended = members.append(sprite);
    } catch (...) {
        joined_.erase(noted.first);
        throw;
    }
    // A full list takes no more members: the sprite simply takes no part.
    if (!appended) {
        joined_.erase(noted.first);
        return;
    }
    ++joins_;
    host::REALLockObject(sprite->object);
}

// A member appears once, so this is the position that a scan from either end finds.
int CollisionMonitor::memberIndex(const SpriteData* sprite) const {
    auto found = joined_.find(sprite);
    if (found == joined_.end()) return -1;
    int low = 0, high = members.count;
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (joined_.at(static_cast<const SpriteData*>(members.items[mid])) < found->second) low = mid + 1;
        else high = mid;
    }
    return low;
}

void CollisionMonitor::removeSprite(SpriteData* sprite) {
    const int i = memberIndex(sprite);
    if (i < 0) return;
    members.removeAt(static_cast<int16_t>(i));
    joined_.erase(sprite);
    host::REALUnlockObject(sprite->object);
}

void CollisionMonitor::regroupSprite(SpriteData* sprite) {
    if (sprite->group != 0) addSprite(sprite);
    else removeSprite(sprite);
}

void CollisionMonitor::retire() {
    if (passes_ > 0) retired_ = true;
    else delete this;
}

SpriteData* const* CollisionMonitor::fillSnapshot(int n) {
    if (snapshot.count < n) {
        snapshot.reset();
        if (!snapshot.setCapacity(std::min(n + members.growBy, static_cast<int>(PtrArray::maxCapacity)))) return nullptr;
    }
    std::memcpy(snapshot.items, members.items, static_cast<size_t>(n) * sizeof(void*));
    snapshot.at(static_cast<int16_t>(n - 1));  // the count becomes n if it was lower
    return reinterpret_cast<SpriteData* const*>(snapshot.items);
}

void CollisionMonitor::detectCollisions(host::HostFunction collision) {
    if (!collision) return;
    const int n = members.count;
    if (n < 2) return;
    // The outermost pass reads the kept snapshot; a pass started from one of its handlers reads a
    // copy of its own, so that the outer pass goes on with the sprites it began with.
    std::vector<SpriteData*> own;
    const bool outermost = passes_ == 0;
    SpriteData* const* list = outermost ? fillSnapshot(n) : nullptr;
    if (!list) {
        own.assign(reinterpret_cast<SpriteData**>(members.items), reinterpret_cast<SpriteData**>(members.items) + n);
        list = own.data();
    }
    // Whatever leaves the pass, even an exception from a handler, gives back exactly the locks it
    // took (none, from a host without REALLockObject).
    struct Pass {
        CollisionMonitor* monitor;
        SpriteData* const* list;
        int count;
        bool locked;
        ~Pass() {
            if (locked)
                for (int i = 0; i < count; ++i) host::REALUnlockObject(list[i]->object);
            // The surface closed during the pass: the monitor outlived it only to finish the pass.
            if (--monitor->passes_ == 0 && monitor->retired_) delete monitor;
        }
    };
    const bool locked = host::REALLockObject.bound();
    if (locked)
        for (int i = 0; i < n; ++i) host::REALLockObject(list[i]->object);
    ++passes_;
    Pass pass{this, list, n, locked};
    std::unique_ptr<PairSearch> nested;
    if (!outermost) nested.reset(new PairSearch);
    testPairs(list, n, collision, outermost ? search_ : *nested);
}

// Pairs in the order of testing every one: for each first sprite from the last down, the earlier
// sprites from the nearest down. Only those whose rectangles overlap can meet, and the grid finds
// them. A handler may move, close or re-picture any sprite of the pass, and X and Y change without
// a call to the plug-in: after each, the first sprite and those that the rest of its pairs test are
// read again, and at the end of its pairs the others before it, so that whatever moved is found at
// its new place.
void CollisionMonitor::testPairs(SpriteData* const* list, int count, host::HostFunction collision, PairSearch& search) {
    CollisionGrid& grid = search.grid;
    std::vector<int>& candidates = search.candidates;
    grid.build(list, count);
    for (int i = count - 1; i >= 0; --i) {
        SpriteData* a = list[i];
        const int32_t ga = a->group;
        if (ga == 0) continue;
        grid.candidates(i, i, candidates);
        int lastRaised = -1;
        for (size_t k = 0; k < candidates.size(); ++k) {
            const int j = candidates[k];
            SpriteData* b = list[j];
            const int32_t gb = b->group;
            if (ga == gb && ga >= 0) continue;
            if (!pixelsOverlap(a, b)) continue;
            reinterpret_cast<CollisionEvent>(collision)(owner->control, a->object, b->object);
            // A closed surface raises nothing more; the sprites have all left it anyway.
            if (retired_) return;
            lastRaised = j;
            const bool moved = grid.recheck(i, i);
            if (!grid.recheck(0, j - 1) && !moved) continue;
            grid.candidates(i, j, candidates);
            k = static_cast<size_t>(-1);  // the next is the first of the new list
        }
        if (lastRaised < 0) continue;
        grid.recheck(lastRaised, i - 1);
        grid.settle(i - 1);
    }
}

// Worked out with b's place relative to a's, so that the test is exact wherever the pair is in the
// surface plane, even where 16-bit edges would wrap. Each pixel read costs a device context, and the
// answer is only whether some point is opaque in both: the overlap is read from its middle outwards,
// where two pictures that meet most often do, and at each point the picture found transparent last
// is read first, so that where one of them is transparent over a stretch a point costs one read.
bool CollisionMonitor::pixelsOverlap(SpriteData* a, SpriteData* b) {
    Offscreen* imageA = a->spriteImage;
    Offscreen* imageB = b->spriteImage;
    if (!imageA || !imageB) return false;
    const int64_t bx = wrapSub(b->x, a->x), by = wrapSub(b->y, a->y);
    const Span across = overlapSpan(0, imageA->width, bx, bx + imageB->width);
    const Span down = overlapSpan(0, imageA->height, by, by + imageB->height);
    bool aFirst = true;
    for (int64_t k = 0; k < down.length; ++k) {
        const int64_t r = outwards(k, down.length);
        const int16_t ay = static_cast<int16_t>(r + down.aOffset), by16 = static_cast<int16_t>(r + down.bOffset);
        for (int64_t m = 0; m < across.length; ++m) {
            const int64_t c = outwards(m, across.length);
            const int16_t ax = static_cast<int16_t>(c + across.aOffset), bx16 = static_cast<int16_t>(c + across.bOffset);
            if (!(aFirst ? imageA->pixelAt(ax, ay) : imageB->pixelAt(bx16, by16))) continue;
            if (aFirst ? imageB->pixelAt(bx16, by16) : imageA->pixelAt(ax, ay)) return true;
            aFirst = !aFirst;
        }
    }
    return false;
}

}  // namespace tarnwick
