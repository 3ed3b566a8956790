// The collision monitor: membership by group, and the pass that tests pairs pixel by pixel.
#include "CollisionMonitor.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/Offscreen.h"

namespace tarnwick {

namespace {

SpriteData* memberAt(PtrArray& list, int i) { return static_cast<SpriteData*>(list.at(static_cast<int16_t>(i))); }

// One axis of the overlap of [aStart, aEnd) and [bStart, bEnd): offsets into each and the length.
struct Span {
    int aOffset, bOffset, length;
};

Span overlapSpan(int16_t aStart, int16_t aEnd, int16_t bStart, int16_t bEnd) {
    if (aStart < bStart) return {bStart - aStart, 0, std::min(aEnd, bEnd) - bStart};
    return {0, aStart - bStart, std::min(aEnd, bEnd) - aStart};
}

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
    for (int i = 0; i < members.count; ++i)
        if (memberAt(members, i) == sprite) return;
    // A full list takes no more members: the sprite simply takes no part.
    if (!members.append(sprite)) return;
    host::REALLockObject(sprite->object);
}

void CollisionMonitor::removeSprite(SpriteData* sprite) {
    for (int i = members.count - 1; i >= 0; --i) {
        if (memberAt(members, i) != sprite) continue;
        members.removeAt(static_cast<int16_t>(i));
        host::REALUnlockObject(sprite->object);
        return;
    }
}

void CollisionMonitor::regroupSprite(SpriteData* sprite) {
    if (sprite->group != 0) addSprite(sprite);
    else removeSprite(sprite);
}

void CollisionMonitor::retire() {
    if (passes_ > 0) retired_ = true;
    else delete this;
}

void CollisionMonitor::detectCollisions(host::HostFunction collision) {
    if (!collision) return;
    const int n = members.count;
    if (n < 2) return;
    // The outermost pass reads the kept snapshot; a pass started from one of its handlers reads a
    // copy of its own, so that the outer pass goes on with the sprites it began with.
    std::vector<SpriteData*> own;
    SpriteData* const* list = nullptr;
    if (passes_ == 0 && (snapshot.count >= n || (snapshot.reset(), snapshot.setCapacity(n + members.growBy)))) {
        std::memcpy(snapshot.items, members.items, static_cast<size_t>(n) * sizeof(void*));
        if (snapshot.count < n) snapshot.at(static_cast<int16_t>(n - 1));
        list = reinterpret_cast<SpriteData* const*>(snapshot.items);
    } else {
        own.assign(reinterpret_cast<SpriteData**>(members.items), reinterpret_cast<SpriteData**>(members.items) + n);
        list = own.data();
    }
    for (int i = 0; i < n; ++i) host::REALLockObject(list[i]->object);
    ++passes_;
    testPairs(list, n, collision);
    --passes_;
    for (int i = 0; i < n; ++i) host::REALUnlockObject(list[i]->object);
    // The surface closed during the pass: the monitor outlived it only to finish the pass.
    if (retired_ && passes_ == 0) delete this;
}

void CollisionMonitor::testPairs(SpriteData* const* list, int count, host::HostFunction collision) {
    for (int i = count - 1; i >= 0; --i) {
        SpriteData* a = list[i];
        const int32_t ga = a->group;
        if (ga == 0) continue;
        for (int j = i - 1; j >= 0; --j) {
            SpriteData* b = list[j];
            const int32_t gb = b->group;
            if (ga == gb && ga >= 0) continue;
            if (!pixelsOverlap(a, b)) continue;
            reinterpret_cast<CollisionEvent>(collision)(owner->control, a->object, b->object);
            // A closed surface raises nothing more; the sprites have all left it anyway.
            if (retired_) return;
        }
    }
}

bool CollisionMonitor::pixelsOverlap(SpriteData* a, SpriteData* b) {
    Offscreen* imageA = a->spriteImage;
    Offscreen* imageB = b->spriteImage;
    if (!imageA || !imageB) return false;
    const int16_t aLeft = static_cast<int16_t>(a->x), aTop = static_cast<int16_t>(a->y);
    const int16_t aRight = static_cast<int16_t>(aLeft + imageA->width), aBottom = static_cast<int16_t>(aTop + imageA->height);
    const int16_t bLeft = static_cast<int16_t>(b->x), bTop = static_cast<int16_t>(b->y);
    const int16_t bRight = static_cast<int16_t>(bLeft + imageB->width), bBottom = static_cast<int16_t>(bTop + imageB->height);
    if (aRight < bLeft || bRight < aLeft || aBottom < bTop || bBottom < aTop) return false;
    const Span across = overlapSpan(aLeft, aRight, bLeft, bRight);
    const Span down = overlapSpan(aTop, aBottom, bTop, bBottom);
    // Rectangles that wrapped past the 16-bit range can pass the test above; never read past an image.
    const int width = std::min({across.length, imageA->width - across.aOffset, imageB->width - across.bOffset});
    const int height = std::min({down.length, imageA->height - down.aOffset, imageB->height - down.bOffset});
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            if (imageA->pixelAt(static_cast<int16_t>(c + across.aOffset), static_cast<int16_t>(r + down.aOffset)) &&
                imageB->pixelAt(static_cast<int16_t>(c + across.bOffset), static_cast<int16_t>(r + down.bOffset)))
                return true;
    return false;
}

}  // namespace tarnwick
