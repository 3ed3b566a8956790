// Rectangles of the window in plain ints, as invalidation and painting work them out.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/Records.h"

namespace hostsim {

struct Area {
    int left, top, right, bottom;  // right and bottom exclusive
    bool empty() const { return right <= left || bottom <= top; }
    bool meets(const Area& o) const {
        return !empty() && !o.empty() && left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    Area clippedTo(const Area& o) const {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    }
    bool operator==(const Area& o) const { return left == o.left && top == o.top && right == o.right && bottom == o.bottom; }
};

inline Area areaOf(const host::HostRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// The parts of `a` outside `b`: the bands above and below it, then those beside it.
inline std::vector<Area> outside(const Area& a, const Area& b) {
    if (a.empty()) return {};
    if (!a.meets(b)) return {a};
    std::vector<Area> parts = {{a.left, a.top, a.right, b.top}, {a.left, b.bottom, a.right, a.bottom}};
    const int top = std::max(a.top, b.top), bottom = std::min(a.bottom, b.bottom);
    parts.push_back({a.left, top, b.left, bottom});
    parts.push_back({b.right, top, a.right, bottom});
    for (Area& p : parts) p = p.clippedTo(a);
    parts.erase(std::remove_if(parts.begin(), parts.end(), [](const Area& p) { return p.empty(); }), parts.end());
    return parts;
}

// The smallest area that holds every pixel differing between two pictures of the size; empty where
// none does.
inline Area changedArea(const uint32_t* before, const uint32_t* after, int width, int height) {
    Area changed{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        const uint32_t* a = before + static_cast<size_t>(y) * width;
        const uint32_t* b = after + static_cast<size_t>(y) * width;
        // Most rows are as they were: the library's comparison passes them fastest.
        if (std::memcmp(a, b, sizeof(uint32_t) * width) == 0) continue;
        const int first = static_cast<int>(std::mismatch(a, a + width, b).first - a);
        int last = width - 1;
        while (a[last] == b[last]) --last;
        changed = {std::min(changed.left, first), std::min(changed.top, y), std::max(changed.right, last + 1), y + 1};
    }
    return changed;
}

}  // namespace hostsim
