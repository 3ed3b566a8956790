// Offscreen bitmaps: creation per depth, the 8-bit colour cube, shifting in place, the mask reader, tiles.
#include <gtest/gtest.h>

#include "support/GraphicsTest.h"

using gfxtest::Colour;
using gfxtest::rgb;

namespace {

// At 24 bits a pixel can name its own place: red is x, green is y.
Colour place(int x, int y) { return rgb(x & 255, y & 255, 77); }

// One entry per handler call, sampled before the handler paints, so a test can see what the tile
// held on arrival. topRightVisible is read at column 31 because the clipping test puts its tile at
// x 160 of a 192 pixel wide buffer, where only 32 columns fit.
struct TileCall {
    hostsim::Ref control;
    hostsim::Ref graphics;
    int32_t column, row;
    Colour topLeft, topRightVisible;
    int width, height;
};
std::vector<TileCall> gTileCalls;
// At full colour no pixel from place() can equal this fill, since place() puts 77 in its third
// channel. A painted pixel therefore cannot pass for background.
Colour gTileFill = 0xFF0000;

// The handler is a plain function with no context argument, so it reports through the global list.
// The pixels have to be read before the fill below overwrites them.
void recordTile(hostsim::Ref control, hostsim::Ref graphics, int32_t column, int32_t row) {
    hostsim::Host& host = hostsim::Host::current();
    gTileCalls.push_back({control, graphics, column, row, host.pixel(graphics, 0, 0), host.pixel(graphics, 31, 0),
                          host.width(graphics), host.height(graphics)});
    // Fills the whole tile even where it hangs over the buffer's edge, which leaves the clipping
    // to paintTile.
    host.fillRect(graphics, 0, 0, 64, 64, gTileFill);
}

host::HostFunction tileHandler() { return host::hostFunction(&recordTile); }

}  // namespace

class OffscreenTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        // The list is global and outlives each test, so it is emptied here for the tests that
        // check its exact size.
        gTileCalls.clear();
    }
};

TEST_F(OffscreenTest, BlankBuffersTakeTheirSizeAndADepthOfAtMost24) {
    // A request for 32 bits is lowered to 24. Depth 0 still records width and height but makes no
    // bitmap.
    struct Case {
        int depthAsked, depthMade;
        bool hasBitmap;
    } cases[] = {{32, 24, true}, {24, 24, true}, {16, 16, true}, {8, 8, true}, {0, 0, false}};
    for (const Case& c : cases) {
        auto image = blank(100, 50, c.depthAsked);
        EXPECT_EQ(image->width, 100);
        EXPECT_EQ(image->height, 50);
        EXPECT_EQ(image->depth, c.depthMade) << "asked for " << c.depthAsked;
        EXPECT_EQ(image->bitmap != nullptr, c.hasBitmap) << "asked for " << c.depthAsked;
        EXPECT_FALSE(image->hasMask);
        EXPECT_EQ(image->mask, nullptr);
    }
}

TEST_F(OffscreenTest, EightBitBuffersUseTheSixLevelColourCube) {
    auto image = blank(256, 1, 8);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, image->bitmap);
    HDC monoDC = CreateCompatibleDC(nullptr);
    HBITMAP one = CreateBitmap(1, 1, 1, 1, nullptr);
    HGDIOBJ monoPrevious = SelectObject(monoDC, one);
    // WHITENESS needs no source DC; it sets the single monochrome pixel to 1.
    BitBlt(monoDC, 0, 0, 1, 1, nullptr, 0, 0, WHITENESS);
    // A monochrome 1 becomes the destination's background colour, here a colour-table index.
    for (int n = 0; n < 256; ++n) {
        // DIBINDEX names a colour-table entry directly, with no nearest-colour match, so entries
        // that hold the same colour are still read one by one.
        SetBkColor(dc, DIBINDEX(n));
        BitBlt(dc, n, 0, 1, 1, monoDC, 0, 0, SRCCOPY);
    }
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
    // first.
    SelectObject(monoDC, monoPrevious);
    DeleteObject(one);
    DeleteDC(monoDC);
    // A bitmap can be selected into only one DC at a time, so the image's bitmap is let go before
    // its pixels are read.
    SelectObject(dc, previous);
    DeleteDC(dc);
    for (int n = 0; n < 256; ++n) {
        // Entry 100 splits into 100 / 36 = 2, 100 / 6 % 6 = 4 and 100 % 6 = 4, which gives
        // rgb(102, 204, 204). Entries 216 to 255 are black.
        Colour expected = n < 216 ? rgb(51 * (n / 36), 51 * (n / 6 % 6), 51 * (n % 6)) : 0;
        EXPECT_EQ(at(image.get(), n, 0), expected) << "colour table entry " << n;
    }
    EXPECT_EQ(at(image.get(), 215, 0), 0xFFFFFFu);
}

TEST_F(OffscreenTest, ScrollContentsMovesThePictureAndLeavesTheUncoveredStrip) {
    struct Case {
        int dx, dy;
    } cases[] = {{64, 0}, {0, -64}, {-10, 5}, {7, -3}, {0, 0}, {191, 0}, {192, 0}, {-300, 0}, {0, 128}};
    for (const Case& c : cases) {
        auto image = filled(192, 128, 32, place);
        image->scrollContents(static_cast<int16_t>(c.dx), static_cast<int16_t>(c.dy));
        // A shift by the full width or height, or more, changes nothing. A shift of 191 still
        // moves one column: x 191 then shows what was at x 0.
        bool whole = std::abs(c.dx) >= 192 || std::abs(c.dy) >= 128;
        expectPixels(image.get(), [&](int x, int y) {
            // For (-10, 5) the moved part is x 0 to 181 and y 5 to 127, each pixel coming from (x
            // + 10, y - 5). The rest keeps its old pixels and is not cleared.
            bool moved = !whole && x >= std::max(0, c.dx) && x < 192 + std::min(0, c.dx) && y >= std::max(0, c.dy) &&
                         y < 128 + std::min(0, c.dy);
            return moved ? place(x - c.dx, y - c.dy) : place(x, y);
        }, "scroll by (" + std::to_string(c.dx) + ", " + std::to_string(c.dy) + ")");
    }
}

TEST_F(OffscreenTest, PixelAtReadsOpaqueOutsideTheMaskAndWithoutOne) {
    auto image = spriteImage(picture(4, 4, [](int x, int) { return x < 2 ? 0xFFFFFFu : 0x0000FFu; }), 32);
    EXPECT_FALSE(image->pixelAt(0, 0));
    EXPECT_TRUE(image->pixelAt(3, 3));
    for (auto [x, y] : {std::pair{-1, 0}, {4, 0}, {0, 4}, {0, -1}, {-32768, 32767}})
        EXPECT_TRUE(image->pixelAt(static_cast<int16_t>(x), static_cast<int16_t>(y))) << "outside at " << x << ", " << y;
    // The same white that read as transparent above reads as opaque here, because this image is
    // built without a mask.
    auto maskless = spriteImage(picture(4, 4, [](int, int) { return 0xFFFFFFu; }), 32, false);
    EXPECT_TRUE(maskless->pixelAt(0, 0));
    EXPECT_TRUE(maskless->pixelAt(2, 2));
}

TEST_F(OffscreenTest, PaintTileHandsTheWholeTileToTheHandlerAndClipsItsDrawingAtTheEdge) {
    auto buffer = filled(192, 128, 32, place);
    auto control = reinterpret_cast<hostsim::Ref>(0x1234);
    // Columns 160 to 191 of the buffer take the tile's left half; vertically, rows 10 to 73 fit
    // completely. The negative row shows that the sign reaches the handler.
    buffer->paintTile(tileHandler(), control, 3, -2, 160, 10);
    ASSERT_EQ(gTileCalls.size(), 1u);
    const TileCall& call = gTileCalls[0];
    EXPECT_EQ(call.control, control);
    EXPECT_EQ(call.column, 3) << "the event's arguments are the tile's column and row";
    EXPECT_EQ(call.row, -2);
    EXPECT_EQ(call.width, 64);
    EXPECT_EQ(call.height, 64);
    EXPECT_EQ(call.topLeft, place(160, 10)) << "the tile arrives with what lies under it";
    EXPECT_EQ(call.topRightVisible, place(191, 10));
    EXPECT_FALSE(host.alive(call.graphics)) << "the tile's graphics object is given back";
    expectPixels(buffer.get(), [](int x, int y) {
        // No right-hand limit is needed for x, as the buffer itself ends at 192.
        return x >= 160 && y >= 10 && y < 74 ? gTileFill : place(x, y);
    }, "tile at (160, 10)");
}

TEST_F(OffscreenTest, TheTilePictureIsMadeAgainAtEveryDepthSwitch) {
    auto at16 = filled(64, 64, 16, place);
    auto at8 = filled(64, 64, 8, place);
    // Taken after both buffers exist, so only pictures made by paintTile are counted.
    const int before = host.newPictureCalls();
    at16->paintTile(tileHandler(), nullptr, 0, 0, 0, 0);
    at16->paintTile(tileHandler(), nullptr, 0, 0, 0, 0);
    // Two paints at one depth share a single tile picture.
    EXPECT_EQ(host.newPictureCalls(), before + 1);
    hostsim::Ref first = tarnwick::tilePicture();
    host.lock(first);  // keeps it alive to see that the plug-in lets go of it
    at8->paintTile(tileHandler(), nullptr, 0, 0, 0, 0);
    EXPECT_EQ(host.newPictureCalls(), before + 2);
    // The one reference left is the lock taken above.
    EXPECT_EQ(host.count(first), 1) << "the old tile picture is given back";
    host.release(first);
    at16->paintTile(tileHandler(), nullptr, 0, 0, 0, 0);
    // Going back to 16 bits makes a third picture: one is kept at a time, not one per depth.
    EXPECT_EQ(host.newPictureCalls(), before + 3);
    EXPECT_EQ(tarnwick::tilePictureDepth(), 16);
    EXPECT_EQ(gTileCalls.size(), 4u);
}

TEST_F(OffscreenTest, WithoutAHandlerOrABitmapNoTileIsPainted) {
    auto buffer = filled(64, 64, 32, place);
    buffer->paintTile(nullptr, nullptr, 0, 0, 0, 0);
    auto none = blank(64, 64, 0);
    none->paintTile(tileHandler(), nullptr, 0, 0, 0, 0);
    EXPECT_TRUE(gTileCalls.empty());
    // Both refusals come before a tile picture is requested.
    EXPECT_EQ(host.newPictureCalls(), 0);
    expectPixels(buffer.get(), place, "buffer without a handler");
}

TEST_F(OffscreenTest, AHostThatAnswersNilLeavesTheTileItsBackground) {
    struct Case {
        bool failPicture, failGraphics;
        const char* message;
    } cases[] = {{true, false, "new sTilePic is nil\n"}, {false, true, "g is nil\n"}};
    for (const Case& c : cases) {
        // A picture kept from an earlier paint at the same depth would be reused, and the failing
        // request would never be made.
        tarnwick::releaseTilePicture();
        auto buffer = filled(64, 64, 32, place);
        host.failNewPicture(c.failPicture);
        host.failPictureGraphics(c.failGraphics);
        host.clearDebugOutput();
        buffer->paintTile(tileHandler(), nullptr, 0, 0, 0, 0);
        EXPECT_EQ(host.debugOutput(), std::vector<std::string>{c.message});
        // The list is not cleared between cases, so this covers both.
        EXPECT_TRUE(gTileCalls.empty()) << c.message;
        expectPixels(buffer.get(), place, c.message);
        host.failNewPicture(false);
        host.failPictureGraphics(false);
    }
}
