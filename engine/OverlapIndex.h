// OverlapIndex: list positions bucketed by the 64x64 cells their rectangles cover, so that finding
// the rectangles that may overlap one costs the few in its cells instead of the whole list.
#pragma once

#include <vector>

#include "engine/Rect16.h"

namespace tarnwick {

class OverlapIndex {
public:
    // Indexes positions 0 to count - 1: rectOf(i) gives the rectangle of i, or null to leave i out.
    template <typename RectOf>
    void build(int count, RectOf&& rectOf);

    // Calls visit(j) for every indexed j whose rectangle may overlap r (some more than once, none
    // missed); false when r itself cannot be looked up and the caller must scan everything.
    template <typename Visit>
    bool forCandidates(Rect16 r, Visit&& visit) const;

private:
    static constexpr int kShift = 6;
    static constexpr int kBuckets = 256;  // cells 16 apart share a bucket: a view rarely spans more
    static constexpr int kMostCells = 64;  // larger rectangles are always candidates

    struct Cells {
        int x0, y0, x1, y1;
    };
    static bool cellsOf(Rect16 r, Cells& cells);
    static int bucket(int cx, int cy) { return ((cx & 15) << 4) | (cy & 15); }

    std::vector<int> start_;   // kBuckets + 1 offsets into entries_
    std::vector<int> entries_;
    std::vector<int> always_;
    std::vector<int> fill_;
};

inline bool OverlapIndex::cellsOf(Rect16 r, Cells& cells) {
    if (!r.ordered()) return false;
    cells = {r.left >> kShift, r.top >> kShift, (r.right - 1) >> kShift, (r.bottom - 1) >> kShift};
    return (cells.x1 - cells.x0 + 1) * (cells.y1 - cells.y0 + 1) <= kMostCells;
}

template <typename RectOf>
void OverlapIndex::build(int count, RectOf&& rectOf) {
    start_.assign(kBuckets + 1, 0);
    always_.clear();
    Cells c;
    for (int i = 0; i < count; ++i) {
        const Rect16* r = rectOf(i);
        if (!r || r->empty()) continue;
        if (!cellsOf(*r, c)) {
            always_.push_back(i);
            continue;
        }
        for (int cy = c.y0; cy <= c.y1; ++cy)
            for (int cx = c.x0; cx <= c.x1; ++cx) ++start_[bucket(cx, cy) + 1];
    }
    for (int b = 0; b < kBuckets; ++b) start_[b + 1] += start_[b];
    entries_.resize(static_cast<size_t>(start_[kBuckets]));
    fill_.assign(start_.begin(), start_.end() - 1);
    for (int i = 0; i < count; ++i) {
        const Rect16* r = rectOf(i);
        if (!r || r->empty() || !cellsOf(*r, c)) continue;
        for (int cy = c.y0; cy <= c.y1; ++cy)
            for (int cx = c.x0; cx <= c.x1; ++cx) entries_[static_cast<size_t>(fill_[bucket(cx, cy)]++)] = i;
    }
}

template <typename Visit>
bool OverlapIndex::forCandidates(Rect16 r, Visit&& visit) const {
    Cells c;
    if (!cellsOf(r, c)) return false;
    for (int cy = c.y0; cy <= c.y1; ++cy)
        for (int cx = c.x0; cx <= c.x1; ++cx) {
            const int b = bucket(cx, cy);
            for (int k = start_[b]; k < start_[b + 1]; ++k) visit(entries_[static_cast<size_t>(k)]);
        }
    for (int j : always_) visit(j);
    return true;
}

}  // namespace tarnwick
