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

// What the overlay is painted over: the frame's own pixels, or the key colour of a window laid over
// the frame, which shows the frame wherever that colour is left; nothing is blended into the key.
enum class Backing { Frame, ColourKey };
// Made by no mark: the panel's shade over it is black, and its text grey.
constexpr uint32_t kOverlayKey = 0x010203;

// Paints the frame over 0xRRGGBB pixels: each cell tinted and outlined inside its edges, each
// sprite outlined, each pair of a collision outlined and joined, and a panel of figures at the top left.
// Over the key colour the cells are outlined only.
void paintOverlay(const FrameRecord& frame, std::vector<uint32_t>& pixels, int width, int height, Backing backing = Backing::Frame);

}  // namespace livewindow
