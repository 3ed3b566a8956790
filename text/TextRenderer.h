// The text renderer: strings drawn anti-aliased into 0xRRGGBB pixels, in the font built into the program.
#pragma once

#include <cstdint>
#include <string_view>

namespace text {

// Pixels to draw into: 0xRRGGBB words (the top byte stays 0), row after row, `width` words a row.
struct Target {
    uint32_t* pixels;
    int width;
    int height;
};

// A text's box: as wide as its widest line (its advance, or its ink where a glyph reaches past
// that), and `size` pixels high for each line.
struct Extent {
    int64_t width;
    int64_t height;
};

constexpr int kDefaultSize = 16;  // pixels from the top of a line to the top of the next
constexpr int kMaxSize = 1024;

// Text is UTF-8 (a byte that starts no character draws as U+FFFD); "\n" starts a line; other
// control characters draw nothing and take no room. `size` lies between 1 and kMaxSize.
Extent measure(std::string_view utf8, int size = kDefaultSize);

// Draws the text with its box's top-left corner at (x, y): each pixel that a glyph covers is
// blended toward rgb by its coverage, and no pixel outside the box or the target changes.
void draw(Target target, int64_t x, int64_t y, std::string_view utf8, uint32_t rgb, int size = kDefaultSize);

}  // namespace text
