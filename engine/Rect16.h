// Rectangles as the frame tests them: 16-bit edges whose sums wrap, and strict overlap.
#pragma once

#include <cstdint>

#include "engine/Arithmetic.h"

namespace tarnwick {

struct Rect16 {
    int16_t left, top, right, bottom;

    bool empty() const { return right == left || bottom == top; }
    // Edges in their usual order: the rectangle did not wrap past the 16-bit range.
    bool ordered() const { return right > left && bottom > top; }
};

inline Rect16 rect16(int32_t x, int32_t y, int32_t width, int32_t height) {
    return {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(wrapAdd(x, width)),
            static_cast<int16_t>(wrapAdd(y, height))};
}

// Strict: rectangles that share only an edge do not overlap. An empty rectangle (a sprite
// without an image) overlaps nothing.
inline bool overlap(Rect16 a, Rect16 b) {
    if (a.empty() || b.empty()) return false;
    return a.right > b.left && b.right > a.left && a.bottom > b.top && b.bottom > a.top;
}

}  // namespace tarnwick
