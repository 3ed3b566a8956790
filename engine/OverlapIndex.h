// OverlapIndex: list positions bucketed by the 64x64 cells their rectangles cover, so that finding
// the rectangles that may overlap one costs the few in its cells instead of the whole list.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/Rect16.h"

namespace tarnwick {

// The cells and buckets both indexes below use.
class OverlapCells {
protected:
    static constexpr int kShift = 6;
    static constexpr int kBuckets = 256;  // cells 16 apart share a bucket: a view rarely spans more
    static constexpr int kMostCells = 64;  // larger rectangles are always candidates

    struct Cells {
        int x0, y0, x1, y1;
    };
    // False for a rectangle that wrapped or covers too many cells.
    static bool cellsOf(Rect16 r, Cells& cells) {
        if (!r.ordered()) return false;
        cells = {r.left >> kShift, r.top >> kShift, (r.right - 1) >> kShift, (r.bottom - 1) >> kShift};
        return (cells.x1 - cells.x0 + 1) * (cells.y1 - cells.y0 + 1) <= kMostCells;
    }
    static int bucket(int cx, int cy) { return ((cx & 15) << 4) | (cy & 15); }
};

// Built at once over a list.
class OverlapIndex : OverlapCells {
public:
    // Indexes positions 0 to count - 1: rectOf(i) gives the rectangle of i, or null to leave i out.
    template <typename RectOf>
    void build(int count, RectOf&& rectOf);

    // Calls visit(j) for every indexed j whose rectangle may overlap r (some more than once, none
    // missed); false when r itself cannot be looked up and the caller must scan everything.
    template <typename Visit>
    bool forCandidates(Rect16 r, Visit&& visit) const;

private:
    std::vector<int> start_;   // kBuckets + 1 offsets into entries_
    std::vector<int> entries_;
    std::vector<int> always_;
    std::vector<int> fill_;
};

// Grown one rectangle at a time between look-ups, as a frame finds the sprites it draws.
class GrowingOverlapIndex : OverlapCells {
public:
    // Empties the index; its memory stays for the next frame.
    void clear();
    // Indexes position i under rectangle r (an empty one overlaps nothing and is left out).
    void add(int i, Rect16 r);
    // Calls test(j) for indexed positions j whose rectangle may overlap r (some more than once, none
    // missed) until one answers true; answers whether one did.
    template <typename Test>
    bool any(Rect16 r, Test&& test) const;

private:
    int head_[kBuckets] = {};  // 1 + the bucket's last entry, 0 when empty
    std::vector<int> next_;     // per entry: 1 + the bucket's entry before it, or 0
    std::vector<int> position_;  // per entry
    std::vector<int> always_;    // positions whose rectangle has no cells
    std::vector<int> added_;     // every position, for look-ups without cells
};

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

inline void GrowingOverlapIndex::clear() {
    for (int& h : head_) h = 0;
    next_.clear();
    position_.clear();
    always_.clear();
    added_.clear();
}

inline void GrowingOverlapIndex::add(int i, Rect16 r) {
    if (r.empty()) return;
    added_.push_back(i);
    Cells c;
    if (!cellsOf(r, c)) {
        always_.push_back(i);
        return;
    }
    for (int cy = c.y0; cy <= c.y1; ++cy)
        for (int cx = c.x0; cx <= c.x1; ++cx) {
            int& head = head_[bucket(cx, cy)];
            next_.push_back(head);
            position_.push_back(i);
            head = static_cast<int>(position_.size());
        }
}

template <typename Test>
bool GrowingOverlapIndex::any(Rect16 r, Test&& test) const {
    Cells c;
    if (!cellsOf(r, c)) {
        for (int j : added_)
            if (test(j)) return true;
        return false;
    }
    for (int cy = c.y0; cy <= c.y1; ++cy)
        for (int cx = c.x0; cx <= c.x1; ++cx)
            for (int e = head_[bucket(cx, cy)]; e != 0; e = next_[static_cast<size_t>(e - 1)])
                if (test(position_[static_cast<size_t>(e - 1)])) return true;
    for (int j : always_)
        if (test(j)) return true;
    return false;
}

}  // namespace tarnwick
