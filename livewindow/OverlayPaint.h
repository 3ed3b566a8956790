// What the overlay draws: one frame as the host saw it, painted over the window's pixels.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace livewindow {

// A rectangle in the window.
struct Rect {
    int left, top, width, height;
};

struct FrameRecord {
    std::vector<Rect> cells;  // the 128 x 128 cells presented, cut at their control's edges
    int copies = 0;           // the copies into the window that presented them
    std::vector<Rect> sprites;                      // the part of each sprite inside its control
    std::vector<std::pair<Rect, Rect>> collisions;  // the pairs that Collision reported
    int spriteCount = 0;                            // on a surface, in view or not
    double framesPerSecond = 0;                     // 0 while unknown
    double frameMilliseconds = 0;                   // from the frame before; 0 while unknown
};

// The colours of the overlay's parts. The cells' outline and the sprites' are drawn opaque.
constexpr uint32_t kCellColour = 0xFF00FF, kSpriteColour = 0xFFFF00, kCollisionColour = 0xFF2020;

// Paints the frame over 0xRRGGBB pixels: each cell tinted and outlined inside its edges, each
// sprite outlined, each pair of a collision outlined and joined, and a panel of figures at the top left.
void paintOverlay(const FrameRecord& frame, std::vector<uint32_t>& pixels, int width, int height);

}  // namespace livewindow
