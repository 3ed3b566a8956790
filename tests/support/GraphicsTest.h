// Fixture for tests that link the graphics code directly and run it against the host simulator.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "graphics/GraphicsOps.h"
#include "support/PluginTest.h"

namespace gfxtest {

using tarnwick::Offscreen;
using Colour = uint32_t;  // 0xRRGGBB
using ColourAt = std::function<Colour(int x, int y)>;

// Each channel must be within 0 to 255: nothing is masked, so a larger value would spill into its
// neighbour. For example, rgb(18, 52, 86) gives 0x123456.
inline Colour rgb(int r, int g, int b) { return static_cast<Colour>((r << 16) | (g << 8) | b); }

// What a colour becomes once stored at a depth and read back.
inline Colour stored(Colour c, int depth) {
    int r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
    if (depth == 16) {
        // Keeps the top five bits and copies the top three into the low three, so 0 stays 0 and
        // 255 stays 255. For example, 200 becomes 200 | 6 = 206. Green gets five bits like the
        // others.
        auto five = [](int v) { return ((v >> 3) << 3) | (v >> 5); };
        return rgb(five(r), five(g), five(b));
    }
    if (depth == 8) {
        // Rounds to the nearest of the six multiples of 51: 76 gives 101 / 51 = 1 and so 51, while
        // 77 gives 102 / 51 = 2 and so 102.
        auto level = [](int v) { return ((v + 25) / 51) * 51; };
        return rgb(level(r), level(g), level(b));
    }
    return c;
}

inline std::string hex(Colour c) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06x", static_cast<unsigned>(c));
    return text;
}

}  // namespace gfxtest

using tarnwick::Offscreen;

// Builds pictures and buffers from colour functions, hands them to the graphics code and reads
// single pixels back through GDI to compare. Pictures stay held by the fixture until TearDown,
// whereas images and buffers belong to the caller through unique_ptr. TearDown gives everything
// back before it checks that the host reports nothing held.
class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override { host::hostResolver = hostsim::Host::resolver(); }
    void TearDown() override {
        // This picture is not in held_, so it needs its own release before the report is checked.
        tarnwick::releaseTilePicture();
        for (auto it = held_.rbegin(); it != held_.rend(); ++it) host.release(*it);
        EXPECT_EQ(host.report(), "");
    }

    hostsim::Ref picture(int width, int height, const gfxtest::ColourAt& colourAt) {
        hostsim::Ref p = host.newPicture(width, height);
        host.fillPicture(p, colourAt);
        held_.push_back(p);
        return p;
    }
    std::unique_ptr<Offscreen> spriteImage(hostsim::Ref pic, int depth, bool withMask = true) {
        return std::unique_ptr<Offscreen>(gfx.newSpriteImage(pic, static_cast<int16_t>(depth), withMask));
    }
    std::unique_ptr<Offscreen> blank(int width, int height, int depth) {
        return std::unique_ptr<Offscreen>(gfx.newOffscreen(static_cast<int16_t>(width), static_cast<int16_t>(height),
                                                           static_cast<int16_t>(depth)));
    }
    // A buffer of the given depth filled with a pattern, as the frame and tile buffers are.
    std::unique_ptr<Offscreen> filled(int width, int height, int depth, const gfxtest::ColourAt& colourAt) {
        auto buffer = blank(width, height, depth);
        // The pattern reaches the buffer by way of a picture and an image of the same depth, made
        // without a mask. The image is freed on return, but the picture stays held until TearDown.
        auto source = spriteImage(picture(width, height, colourAt), depth, false);
        gfx.drawImage(source.get(), 0, 0, width, height, buffer.get(), 0, 0);
        return buffer;
    }
    // Reads from the image's main bitmap unless another bitmap is passed as which.
    static gfxtest::Colour at(const Offscreen* image, int x, int y, HBITMAP which = nullptr) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ previous = SelectObject(dc, which ? which : image->bitmap);
        COLORREF c = GetPixel(dc, x, y);
        // The bitmap must leave this DC before the DC is deleted, because GDI lets a bitmap be
        // selected into only one DC at a time.
        SelectObject(dc, previous);
        DeleteDC(dc);
        // Without this check a failed read would be reduced to its three low bytes and look like
        // white, 0xFFFFFF. The value returned instead lies outside the 0xRRGGBB range.
        if (c == CLR_INVALID) return 0xFFFFFFFFu;
        return static_cast<gfxtest::Colour>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
    }
    // Every pixel of the image against the expectation; stops at the first few differences.
    static void expectPixels(const Offscreen* image, const gfxtest::ColourAt& expected, const std::string& what) {
        int failures = 0;
        // Both loops test the count, so the fifth difference ends the whole scan and not just its
        // row.
        for (int y = 0; y < image->height && failures < 5; ++y)
            for (int x = 0; x < image->width && failures < 5; ++x) {
                gfxtest::Colour got = at(image, x, y), want = expected(x, y);
                if (got != want) {
                    ++failures;
                    ADD_FAILURE() << what << ", pixel (" << x << ", " << y << "): expected " << gfxtest::hex(want)
                                  << ", got " << gfxtest::hex(got);
                }
            }
    }

    hostsim::Host host;
    tarnwick::GraphicsOps gfx;

private:
    std::vector<hostsim::Ref> held_;
};
