// CollisionMonitor: the sprites of a surface that take part in collision detection, and the
// once-a-frame pass that reports every allowed pair whose opaque pixels meet.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/CollisionGrid.h"
#include "engine/PtrArray.h"
#include "engine/SpriteData.h"
#include "engine/SurfaceData.h"
#include "host/Records.h"

namespace tarnwick {

class CollisionMonitor {
public:
    explicit CollisionMonitor(SurfaceData* owner);
    virtual ~CollisionMonitor();
    CollisionMonitor(const CollisionMonitor&) = delete;
    CollisionMonitor& operator=(const CollisionMonitor&) = delete;

    // Joins a sprite of a nonzero group, once; the monitor then holds a lock on its object.
    virtual void addSprite(SpriteData* sprite);
    virtual void removeSprite(SpriteData* sprite);
    // After a Group change: joins, stays where it is, or leaves.
    virtual void regroupSprite(SpriteData* sprite);
    // Tests every allowed pair once and calls `collision` (control, s1, s2) for each that meets;
    // s1 joined later than s2. Handlers may attach, detach, regroup, close and even start another
    // pass or close the surface: each pass keeps its own list and its own locks.
    virtual void detectCollisions(host::HostFunction collision);

    // Whether the opaque pixels of the two sprites' images meet at their current positions.
    bool pixelsOverlap(SpriteData* a, SpriteData* b);

    // The surface's close: deletes the monitor now, or when the pass running on it ends.
    void retire();

    SurfaceData* owner;
    PtrArray members;   // SpriteData, in order of joining
    PtrArray snapshot;  // the outermost pass's copy of members, kept between passes

private:
    // What one pass finds its pairs with; the outermost pass keeps its own from pass to pass.
    struct PairSearch {
        CollisionGrid grid;
        std::vector<int> candidates;
    };

    // Where a member stands in `members`, found from its order of joining.
    int memberIndex(const SpriteData* sprite) const;

    // The kept snapshot, holding the members; null when its block cannot grow that large.
    SpriteData* const* fillSnapshot(int n);
    void testPairs(SpriteData* const* list, int count, host::HostFunction collision, PairSearch& search);

    int passes_ = 0;  // passes running on this monitor, nested ones included
    bool retired_ = false;
    PairSearch search_;
    // Each member's place in the order of joining, which `members` keeps: a member is found, and
    // a sprite known for one, without a walk over them all.
    std::unordered_map<const SpriteData*, uint64_t> joined_;
    uint64_t joins_ = 0;
};

}  // namespace tarnwick
