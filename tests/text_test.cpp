// The text renderer: ink inside the box that measure gives, sizes that scale it, anti-aliased edges
// that blend the two colours, lines, clipping at every edge, and what UTF-8 it cannot read.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "TextRenderer.h"

namespace {

struct Canvas {
    int width, height;
    std::vector<uint32_t> pixels;
    Canvas(int w, int h, uint32_t colour) : width(w), height(h), pixels(static_cast<size_t>(w) * h, colour) {}
    text::Target target() { return {pixels.data(), width, height}; }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

constexpr uint32_t kPaper = 0x0000FF, kInk = 0xFF0000;

// The smallest rectangle holding every pixel that differs from the paper, as x0 y0 x1 y1 (x1, y1 past it).
struct Ink {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool any() const { return x1 >= 0; }
};
Ink inkOf(const Canvas& c, uint32_t paper) {
    Ink ink;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if (c.at(x, y) != paper) {
                ink.x0 = std::min(ink.x0, x), ink.y0 = std::min(ink.y0, y);
                ink.x1 = std::max(ink.x1, x + 1), ink.y1 = std::max(ink.y1, y + 1);
            }
    return ink;
}

const char* const kStrings[] = {"Score 12345", "jumpy", "W", "fi Tj AV", "(|)", "Game over\nPress Space", "\xC3\x85ngstr\xC3\xB6m"};
const int kSizes[] = {1, 6, 12, 16, 23, 40};

}  // namespace

TEST(TextRenderer, EveryInkPixelLiesInsideTheBoxAndTheBoxHoldsTheInk) {
    for (const char* s : kStrings)
        for (int size : kSizes) {
            const std::string what = std::string("\"") + s + "\" at size " + std::to_string(size);
            const text::Extent box = text::measure(s, size);
            Canvas c(static_cast<int>(box.width) + 40, static_cast<int>(box.height) + 40, kPaper);
            text::draw(c.target(), 20, 20, s, kInk, size);
            const Ink ink = inkOf(c, kPaper);
            // A glyph a pixel or two high may cover no pixel enough to show.
            if (size >= 6) {
                ASSERT_TRUE(ink.any()) << what;
            }
            if (!ink.any()) continue;
            EXPECT_GE(ink.x0, 20) << what;
            EXPECT_GE(ink.y0, 20) << what;
            EXPECT_LE(ink.x1, 20 + box.width) << what;
            EXPECT_LE(ink.y1, 20 + box.height) << what;
            // Tight enough: the ink reaches within a few pixels of the box's left and right.
            if (size < 6) continue;
            EXPECT_LE(ink.x0 - 20, 1 + size / 8) << what;
            EXPECT_GE(ink.x1 - 20, box.width - 1 - size / 4) << what;
        }
}

TEST(TextRenderer, TheSizeIsEachLinesHeightAndScalesTheWidth) {
    for (const char* s : kStrings) {
        int lines = 1;
        for (const char* p = s; *p; ++p) lines += *p == '\n';
        for (int size : {8, 12, 20, 31}) {
            const text::Extent one = text::measure(s, size), two = text::measure(s, 2 * size);
            const std::string what = std::string("\"") + s + "\" at size " + std::to_string(size);
            EXPECT_EQ(one.height, lines * size) << what;
            EXPECT_EQ(two.height, 2 * one.height) << what;
            // Each glyph's place is rounded to a pixel: a pixel or two of difference from exactly twice.
            EXPECT_NEAR(static_cast<double>(two.width), 2.0 * static_cast<double>(one.width), 3.0) << what;
        }
    }
    EXPECT_GT(text::measure("WWWW").width, text::measure("iiii").width) << "a proportional font";
}

TEST(TextRenderer, EdgesBlendTheTwoColoursAndStemsTakeTheInkWhole) {
    Canvas c(400, 60, kPaper);
    text::draw(c.target(), 5, 5, "Hello, edges", kInk, 40);
    int blends = 0, whole = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const uint32_t p = c.at(x, y);
            const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
            // Coverage a of 255 gives red a and blue 255 - a.
            ASSERT_EQ(g, 0) << "pixel (" << x << ", " << y << ")";
            ASSERT_EQ(r + b, 255) << "pixel (" << x << ", " << y << ")";
            blends += r > 0 && r < 255;
            whole += r == 255;
        }
    EXPECT_GT(blends, 100) << "anti-aliased edges";
    EXPECT_GT(whole, 100) << "the inside of the stems";
    // The top byte of the target stays 0, whatever the paper had there.
    Canvas marked(40, 30, 0xFF123456);
    text::draw(marked.target(), 0, 0, "M", 0xFFFFFFFF, 24);
    for (uint32_t p : marked.pixels)
        if (p != 0xFF123456) {
            ASSERT_EQ(p >> 24, 0u);
        }
}

TEST(TextRenderer, NothingIsEmptyAndLinesStackDownwards) {
    EXPECT_EQ(text::measure("").width, 0);
    EXPECT_EQ(text::measure("").height, text::kDefaultSize);
    EXPECT_EQ(text::measure("\n", 10).height, 20);
    Canvas c(60, 60, kPaper);
    text::draw(c.target(), 3, 3, "", kInk, 30);
    EXPECT_FALSE(inkOf(c, kPaper).any()) << "an empty string draws nothing";
    // The second line holds the second string's ink, one line lower, and is as wide as the wider line.
    const text::Extent both = text::measure("ab\nWWW", 20), top = text::measure("ab", 20), bottom = text::measure("WWW", 20);
    EXPECT_EQ(both.width, std::max(top.width, bottom.width));
    Canvas alone(100, 60, kPaper), stacked(100, 60, kPaper);
    text::draw(alone.target(), 0, 20, "WWW", kInk, 20);
    text::draw(stacked.target(), 0, 0, "\nWWW", kInk, 20);
    EXPECT_EQ(alone.pixels, stacked.pixels);
}

TEST(TextRenderer, ATargetCutsTheTextAtItsEdgesAsABiggerOneWouldShowIt) {
    const char* s = "Cut me up";
    constexpr int kW = 30, kH = 12, kMargin = 200;
    // Drawn whole into a big canvas, the small target sees the part at its place.
    struct Place {
        int x, y;
    } places[] = {{0, 0}, {-7, -5}, {-60, 2}, {15, 6}, {29, 11}, {-200, 0}, {40, 0}, {0, -30}};
    for (const Place& p : places) {
        Canvas big(kW + 2 * kMargin, kH + 2 * kMargin, kPaper), small(kW, kH, kPaper);
        text::draw(big.target(), kMargin + p.x, kMargin + p.y, s, kInk, 16);
        text::draw(small.target(), p.x, p.y, s, kInk, 16);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                ASSERT_EQ(small.at(x, y), big.at(kMargin + x, kMargin + y))
                    << "drawn at (" << p.x << ", " << p.y << "), pixel (" << x << ", " << y << ")";
    }
    // Far away in 64 bits, nothing is drawn and nothing wraps.
    Canvas c(20, 20, kPaper);
    text::draw(c.target(), int64_t{1} << 40, 0, s, kInk, 16);
    text::draw(c.target(), -(int64_t{1} << 40), -(int64_t{1} << 40), s, kInk, 16);
    EXPECT_FALSE(inkOf(c, kPaper).any());
}

TEST(TextRenderer, BytesThatAreNoUtf8DrawAsTheReplacementCharacterAndControlsTakeNoRoom) {
    const auto picture = [](const std::string& s) {
        Canvas c(120, 30, kPaper);
        text::draw(c.target(), 2, 2, s, kInk, 20);
        return c.pixels;
    };
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case {
        const char* what;
        std::string bad;
        std::string same;
    } cases[] = {
        {"a stray continuation byte", "a\x80z", "a" + replacement + "z"},
        {"a lead byte cut short", "a\xE2\x82z", "a" + replacement + replacement + "z"},
        {"an overlong slash", "\xC0\xAF", replacement + replacement},
        {"a surrogate", "\xED\xA0\x80", replacement + replacement + replacement},
        {"a tab and a carriage return", "a\tb\rc", "abc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(picture(c.bad), picture(c.same)) << c.what;
        EXPECT_EQ(text::measure(c.bad).width, text::measure(c.same).width) << c.what;
    }
    for (int size : {0, -3, text::kMaxSize + 1}) EXPECT_THROW(text::measure("x", size), std::invalid_argument) << size;
}
