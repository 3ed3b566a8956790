// The overlay's painting: rectangles, lines and a panel of text over the frame's pixels, cut at the window.
#include "OverlayPaint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TextRenderer.h"

namespace livewindow {

namespace {

// Paints a frame's record over its pixels in place: paintOverlay lays cell tints down first, then
// sprite and collision marks, cell outlines, and last the dark panel with its text. Painter holds
// only a reference to the pixels, so they must outlive it, and it indexes them by width and
// height, which paintOverlay checks against their number first. Rectangles may reach outside the
// window, because put and tint drop whatever lies beyond it.
class Painter {
public:
    Painter(std::vector<uint32_t>& pixels, int width, int height) : pixels_(pixels), width_(width), height_(height) {}

    void put(int x, int y, uint32_t rgb) {
        if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[static_cast<size_t>(y) * width_ + x] = rgb;
    }

    // The rectangle's pixels moved toward rgb by alpha of 256.
    void tint(const Rect& r, uint32_t rgb, uint32_t alpha) {
        // A rectangle wholly outside leaves an end at or before its start, so the loops do
        // nothing.
        const int x0 = std::max(r.left, 0), x1 = std::min(r.left + r.width, width_);
        const int y0 = std::max(r.top, 0), y1 = std::min(r.top + r.height, height_);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                uint32_t& p = pixels_[static_cast<size_t>(y) * width_ + x];
                uint32_t out = 0;
                for (int shift = 0; shift <= 16; shift += 8) {
                    const uint32_t a = rgb >> shift & 0xFF, b = p >> shift & 0xFF;
                    // The shift down drops the fraction before the channel moves back to its
                    // place, so nothing spills into its neighbour: 255 tinted toward 0 by 176
                    // gives 255 * 80 >> 8 = 79. The top byte comes out 0.
                    out |= (a * alpha + b * (256 - alpha)) >> 8 << shift;
                }
                p = out;
            }
    }

    // One pixel wide, inside the rectangle's edges.
    void outline(const Rect& r, uint32_t rgb) {
        // Without this, a width of 0 would still draw columns at left and left - 1.
        if (r.width <= 0 || r.height <= 0) return;
        for (int x = r.left; x < r.left + r.width; ++x) put(x, r.top, rgb), put(x, r.top + r.height - 1, rgb);
        for (int y = r.top; y < r.top + r.height; ++y) put(r.left, y, rgb), put(r.left + r.width - 1, y, rgb);
    }

    void line(int x0, int y0, int x1, int y1, uint32_t rgb) {
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        // Bresenham's algorithm, both ends included. From (0, 0) to (3, 1) error starts at 2, and
        // the points are (0, 0), (1, 0), (2, 1), (3, 1). Both tests use the error from before
        // either step, so a diagonal move is possible.
        for (int error = dx + dy;;) {
            put(x0, y0, rgb);
            if (x0 == x1 && y0 == y1) return;
            const int twice = 2 * error;
            if (twice >= dy) error += dy, x0 += sx;
            if (twice <= dx) error += dx, y0 += sy;
        }
    }

    void text(int x, int y, const std::string& s, uint32_t rgb, int size) {
        text::draw({pixels_.data(), width_, height_}, x, y, s, rgb, size);
    }

private:
    std::vector<uint32_t>& pixels_;
    int width_, height_;
};

constexpr int kTextSize = 13, kPad = 4;

std::string rate(const FrameRecord& frame) {
    // The rate stays 0 until two frame ends lie within one second; the milliseconds are then left
    // out too.
    if (frame.framesPerSecond <= 0) return "frames a second: not yet known";
    char line[96];
    std::snprintf(line, sizeof line, "%.1f frames a second, %.1f ms a frame", frame.framesPerSecond, frame.frameMilliseconds);
    return line;
}

std::string count(size_t n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

}  // namespace

void paintOverlay(const FrameRecord& frame, std::vector<uint32_t>& pixels, int width, int height) {
    if (pixels.size() != static_cast<size_t>(width) * height) return;
    Painter paint(pixels, width, height);
    // A cell presented by two copies is listed twice, so it is tinted twice and looks stronger.
    for (const Rect& cell : frame.cells) paint.tint(cell, kCellColour, 48);
    for (const Rect& sprite : frame.sprites) paint.outline(sprite, kSpriteColour);
    for (const auto& [a, b] : frame.collisions) {
        paint.outline(a, kCollisionColour);
        paint.outline(b, kCollisionColour);
        paint.line(a.left + a.width / 2, a.top + a.height / 2, b.left + b.width / 2, b.top + b.height / 2, kCollisionColour);
    }
    // The cells' outlines last, so that they show whole wherever something else crosses them.
    for (const Rect& cell : frame.cells) paint.outline(cell, kCellColour);

    // spriteCount includes sprites out of view, so it can exceed the outlines drawn.
    const std::string lines[] = {
        rate(frame),
        count(frame.cells.size(), "cell", "cells") + " presented in " + count(frame.copies, "copy", "copies"),
        count(frame.spriteCount, "sprite", "sprites") + ", " + count(frame.collisions.size(), "collision", "collisions"),
    };
    int64_t panelWidth = 0;
    for (const std::string& s : lines) panelWidth = std::max(panelWidth, text::measure(s, kTextSize).width);
    // The panel is 3 * 13 + 2 * 4 = 47 pixels high, and darkened before the text so that the
    // letters stay white.
    paint.tint({0, 0, static_cast<int>(panelWidth) + 2 * kPad, 3 * kTextSize + 2 * kPad}, 0x000000, 176);
    for (int i = 0; i < 3; ++i) paint.text(kPad, kPad + i * kTextSize, lines[i], 0xFFFFFF, kTextSize);
}

}  // namespace livewindow
