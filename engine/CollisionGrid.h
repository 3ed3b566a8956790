// CollisionGrid: the sprites of one collision pass bucketed by the cells their pictures cover in the
// wrapping 32-bit plane, so that a first sprite meets only the few earlier sprites that lie near it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/SpriteData.h"

namespace tarnwick {

class CollisionGrid {
public:
    // Indexes list[0] to list[count - 1] at their current places. The list must outlive the pass.
    void build(SpriteData* const* list, int count);
    // Reads list[from] to list[to] again after a handler ran, answering whether any place or picture
    // size changed. From then on every changed sprite is found wherever it went.
    bool recheck(int from, int to);
    // Indexes list[0] to list[last] afresh when many of them have moved since they were indexed.
    void settle(int last);
    // Every j below `below` whose picture's rectangle overlaps that of list[first], highest first,
    // each once: all the pairs with list[first] whose pixels can meet, at their places as last read.
    void candidates(int first, int below, std::vector<int>& out);

private:
    // How each sprite is found: in the grid's cells at its place as built, tested by every first
    // sprite (it moved since, or covers too many cells), or never (it has no picture).
    enum class Found : uint8_t { InCells, Always, Never };
    struct Place {
        int32_t x, y, width, height;  // width and height 0: no picture, or an empty one
    };
    struct Span {
        uint32_t x0, y0;  // first cell, in the wrapping cell plane
        uint32_t across, down;  // cells covered, 0 when it covers too many
    };

    static Place placeOf(const SpriteData* sprite);
    static bool overlap(const Place& b, const Place& a);
    Span spanOf(const Place& p) const;
    uint32_t bucketOf(uint32_t cx, uint32_t cy) const;
    // Indexes list[0] to list[last] at their recorded places.
    void index(int last);

    SpriteData* const* list_ = nullptr;
    int shift_ = 5;  // cells of 2^shift_ pixels
    uint32_t cellMask_ = 0;  // the cell plane wraps as the 32-bit plane does
    uint32_t bucketMask_ = 0;
    std::vector<Place> places_;  // as last read
    std::vector<Found> found_;
    std::vector<Span> spans_;
    std::vector<int> starts_;   // per bucket, into entries_
    std::vector<int> entries_;  // list positions, ascending within a bucket
    std::vector<int> always_;   // list positions found Always (some may be Never since)
    size_t settledAlways_ = 0;  // how many of them the last indexing found so
    std::vector<uint32_t> seen_;  // per list position: the look-up that last reported it
    uint32_t lookUp_ = 0;
};

}  // namespace tarnwick
