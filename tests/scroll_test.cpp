// Scrolling: the tiles a scroll paints, where the view lands, the sprites cut by an incoming edge,
// ScrollX and ScrollY written as properties, and jumps far across the surface plane.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/SurfaceTest.h"

namespace {

// The expected tiles below follow from this size with tiles of 64 pixels: the buffer they describe
// is 7 columns by 6 rows, and the view starts 64 pixels inside it. A different width or height
// needs new tables.
constexpr int kWidth = 300, kHeight = 200;
using Tile = std::pair<int, int>;  // column, row

// What the PaintTile handler draws: a colour for every surface point, so the view can be checked
// against the plane wherever it is.
uint32_t planePixel(int64_t x, int64_t y) {
    // Rounds towards minus infinity, where plain division would round towards zero and give tiles
    // -1 and 0 the same number. For x = -64 it is -(127 / 64) = -1, for x = -65 it is -(128 / 64)
    // = -2.
    const int64_t column = x >= 0 ? x / 64 : -((-x + 63) / 64), row = y >= 0 ? y / 64 : -((-y + 63) / 64);
    // Red and green repeat every 128 pixels, so blue carries the tile: along one axis the whole
    // colour repeats only after 8 tiles. Point (-1, 0) is in column -1, which gives red 0xFE and
    // blue (-3 & 7) << 5 = 0xA0.
    return static_cast<uint32_t>(((x & 0x7F) << 17) | ((y & 0x7F) << 9) | (((column * 3 + row * 5) & 7) << 5));
}

// Every pixel of a picture up to 128 by 85 gets its own colour. At 100x80 the largest values are
// 198 for red and 237 for green, so neither channel spills into the next.
uint32_t backdropPixel(int x, int y) { return static_cast<uint32_t>(((2 * x) << 16) | ((3 * y) << 8) | 0x40); }

// The remainder in C++ takes the sign of v, so m is added before the second one: floorMod(-1, 100)
// is (-1 + 100) % 100 = 99.
int64_t floorMod(int64_t v, int64_t m) { return ((v % m) + m) % m; }

// Both ends are included and the tiles run row by row. Expected lists are compared in order, so
// several columns painted one after another must be written as a sum of one-column ranges:
// range(6, 7, -1, 5) would alternate between the columns.
std::vector<Tile> range(int column0, int column1, int row0, int row1) {
    std::vector<Tile> tiles;
    for (int row = row0; row <= row1; ++row)
        for (int column = column0; column <= column1; ++column) tiles.emplace_back(column, row);
    return tiles;
}

// Keeps the order of both lists, since the order of painting is part of what the tests compare.
std::vector<Tile> operator+(std::vector<Tile> a, const std::vector<Tile>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

class ScrollTest : public SurfaceTest {
protected:
    // A 300x200 surface at depth 32 whose tiles show the plane; the first frame is composed.
    hostsim::Ref planeSurface() {
        hostsim::Ref control = surface(5, 7, kWidth, kHeight);
        // At 32 bits the buffers can hold the plane's colours exactly, which the pixel comparisons
        // rely on.
        host.set(control, "Depth", 32);
        // The arguments are the graphics object to fill, then the tile's column and row. The
        // handler records each call in the fixture's list and fills the whole tile from the plane.
        host.onEvent(control, "PaintTile", [this](const std::vector<intptr_t>& args) {
            auto g = reinterpret_cast<hostsim::Ref>(args[0]);
            const int column = static_cast<int>(args[1]), row = static_cast<int>(args[2]);
            painted.emplace_back(column, row);
            std::vector<uint32_t> tile(64 * 64);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) tile[static_cast<size_t>(y) * 64 + x] = planePixel(64 * column + x, 64 * row + y);
            host.setPixels(g, tile);
        });
        update(control);
        // Drops the tiles of the first frame, so that a test finds only those painted by its own
        // scrolls.
        painted.clear();
        return control;
    }
    void scroll(hostsim::Ref control, int dx, int dy) { host.call(control, "Scroll", {dx, dy}); }

    // The view and the tile buffer against the plane, every few pixels.
    void expectPlane(hostsim::Ref control, const std::string& what) {
        const SurfaceData* d = sd(control);
        // Kept in 64 bits because adding a pixel offset to a scroll position near the 32-bit limit
        // would overflow an int.
        const int64_t sx = d->scrollX, sy = d->scrollY;
        // Shared by both loops: after three wrong pixels the comparison stops, so a misplaced view
        // doesn't flood the output.
        int wrong = 0;
        for (int y = 0; y < kHeight && wrong < 3; y += 3)
            for (int x = 0; x < kWidth && wrong < 3; x += 5)
                if (bufferPixel(d->frameBuffer, x, y) != planePixel(sx + x, sy + y)) {
                    ++wrong;
                    ADD_FAILURE() << what << ": view pixel (" << x << ", " << y << ") is " << std::hex
                                  << bufferPixel(d->frameBuffer, x, y) << ", the plane has " << planePixel(sx + x, sy + y);
                }
        // The tile origin is the view's place inside the tile buffer, so buffer pixel (0, 0) shows
        // surface point scroll minus origin. At scroll 0 and origin 64 that is (-64, -64), the
        // corner of tile (-1, -1).
        const tarnwick::Offscreen* tiles = d->tileBuffer;
        for (int y = 1; y < tiles->height && wrong < 3; y += 7)
            for (int x = 2; x < tiles->width && wrong < 3; x += 11)
                if (bufferPixel(tiles, x, y) != planePixel(sx + x - d->tileOriginX, sy + y - d->tileOriginY)) {
                    ++wrong;
                    ADD_FAILURE() << what << ": tile buffer pixel (" << x << ", " << y << ") is wrong";
                }
    }

    // Tiles in the order PaintTile asked for them. It grows until a test clears it or makes
    // another plane surface.
    std::vector<Tile> painted;
};

TEST_F(ScrollTest, AScrollPaintsTheTilesThatComeIntoTheBufferAndNoOthers) {
    // The origin moves with the scroll and must end within 0 to 128; each step of 64 that brings
    // it back costs one strip of tiles. For dx = 70, 64 + 70 = 134 becomes 70 and column 6 is
    // painted. For dx = 1000, 1064 takes 15 steps to reach 104, painting columns 6 to 20. Both
    // limits are allowed, so -64 and 64 paint nothing.
    struct Case {
        int dx, dy;
        int originX, originY;
        std::vector<Tile> tiles;
    } cases[] = {
        {10, 0, 74, 64, {}},
        {-64, 0, 0, 64, {}},
        {64, 64, 128, 128, {}},
        {70, 0, 70, 64, range(6, 6, -1, 5)},
        {-65, 0, 63, 64, range(-2, -2, -1, 5)},
        {1000, 0, 104, 64, range(6, 6, -1, 5) + range(7, 7, -1, 5) + range(8, 8, -1, 5) + range(9, 9, -1, 5) +
                               range(10, 10, -1, 5) + range(11, 11, -1, 5) + range(12, 12, -1, 5) + range(13, 13, -1, 5) +
                               range(14, 14, -1, 5) + range(15, 15, -1, 5) + range(16, 16, -1, 5) + range(17, 17, -1, 5) +
                               range(18, 18, -1, 5) + range(19, 19, -1, 5) + range(20, 20, -1, 5)},
        {0, 70, 64, 70, range(-1, 6, 5, 5)},
        {0, -65, 64, 63, range(-1, 6, -2, -2)},
        // The horizontal part comes first, with the vertical scroll not yet applied.
        {70, 70, 70, 70, range(6, 6, -1, 5) + range(0, 7, 5, 5)},
        {-65, -130, 63, 62, range(-2, -2, -1, 5) + range(-2, 5, -2, -2) + range(-2, 5, -3, -3)},
    };
    for (const Case& c : cases) {
        // The expected origins and tiles count from scroll 0 and origin 64, so each case needs a
        // fresh surface.
        hostsim::Ref control = planeSurface();
        const std::string what = "Scroll (" + std::to_string(c.dx) + ", " + std::to_string(c.dy) + ")";
        scroll(control, c.dx, c.dy);
        EXPECT_EQ(painted, c.tiles) << what;
        EXPECT_EQ(sd(control)->scrollX, c.dx) << what;
        EXPECT_EQ(sd(control)->scrollY, c.dy) << what;
        EXPECT_EQ(sd(control)->tileOriginX, c.originX) << what;
        EXPECT_EQ(sd(control)->tileOriginY, c.originY) << what;
        expectPlane(control, what);
        close(control);
    }
}

TEST_F(ScrollTest, ASmallScrollShiftsTheViewAndCopiesOnlyTheIncomingStrip) {
    hostsim::Ref control = planeSurface();
    tarnwick::Offscreen* view = sd(control)->frameBuffer;
    markBuffer(view, 20, 50, 0x123456);   // moves with the picture
    // The scroll moves the origin from 64 to 74, so view column 293 is read from buffer column 74
    // + 293 = 367; the row stays at 64 + 9.
    markBuffer(sd(control)->tileBuffer, 364 + 3, 64 + 9, 0x654321);  // becomes view pixel (293, 9)
    scroll(control, 10, 0);
    EXPECT_TRUE(painted.empty());
    EXPECT_EQ(bufferPixel(view, 10, 50), 0x123456u) << "shifted, not recomposed";
    EXPECT_EQ(bufferPixel(view, 293, 9), 0x654321u) << "columns 290 to 299 come from tile buffer columns 364 to 373";
    // The marked points lie between the points that expectPlane samples: view row 50 is no
    // multiple of 3 and column 293 no multiple of 5. Moving a mark or changing the sampling steps
    // can make this check fail.
    expectPlane(control, "after the marks");
}

TEST_F(ScrollTest, AJumpOfMoreThanSixtyFourTilesPaintsOnlyTheTilesItKeeps) {
    struct Case {
        int dx, dy;
        // A strip is one tile longer than the buffer: 7 tiles for a column, 8 for a row. The jump
        // of -4160 takes the origin to -4096, exactly 64 steps from 0, so all 64 columns are
        // painted. At -4224 it takes 65, and only 7 columns remain.
        size_t tiles;
    } cases[] = {
        // From the origin at 64: 4160 to the right is 64 steps, each a column of 7 tiles.
        {4160, 0, 64 * 7},
        {4300, 0, 7 * 7},  // 66 steps: only the 7 columns that the buffer holds at the end
        {-4160, 0, 64 * 7},
        {-4224, 0, 7 * 7},
        {0, 4160, 64 * 8},  // a row holds 8 tiles
        {0, -5000, 6 * 8},  // and the buffer 6 rows
    };
    for (const Case& c : cases) {
        hostsim::Ref control = planeSurface();
        const std::string what = "Scroll (" + std::to_string(c.dx) + ", " + std::to_string(c.dy) + ")";
        scroll(control, c.dx, c.dy);
        EXPECT_EQ(painted.size(), c.tiles) << what;
        expectPlane(control, what);
        close(control);
    }
}

TEST_F(ScrollTest, LongJumpsAndFarCoordinatesLandOnTheRightPlane) {
    constexpr int32_t kMax = 2147483647;
    struct Case {
        int dx, dy;
    } cases[] = {{100000, 0}, {0, -100000}, {-250000, 77777}, {40000, -50000}, {kMax, 3}, {-kMax, -kMax}, {7, kMax}};
    // One surface serves all cases, so each jump starts where the last one ended.
    hostsim::Ref control = planeSurface();
    // Totals that don't wrap. Reducing them to 32 bits gives the expected position: after the
    // sixth case y is -2147555867, which the surface must hold as 2147411429. The last case brings
    // it back to -72220.
    int64_t x = 0, y = 0;
    for (const Case& c : cases) {
        const std::string what = "Scroll (" + std::to_string(c.dx) + ", " + std::to_string(c.dy) + ")";
        scroll(control, c.dx, c.dy);
        x += c.dx;
        y += c.dy;
        EXPECT_EQ(sd(control)->scrollX, static_cast<int32_t>(static_cast<uint32_t>(x))) << what;
        EXPECT_EQ(sd(control)->scrollY, static_cast<int32_t>(static_cast<uint32_t>(y))) << what;
        EXPECT_GE(sd(control)->tileOriginX, 0) << what;
        EXPECT_LE(sd(control)->tileOriginX, 128) << what;
        EXPECT_GE(sd(control)->tileOriginY, 0) << what;
        EXPECT_LE(sd(control)->tileOriginY, 128) << what;
        // This bound suits the distances listed, which are either over 64 steps or a few pixels. A
        // jump of 4160 would paint 448 tiles and exceed it.
        EXPECT_LE(painted.size(), 8u * 8 * 2) << what << ": a jump paints at most a buffer of tiles an axis";
        painted.clear();
        // Past 32767 tiles the column and row that PaintTile receives wrap, so only the near part
        // of the plane is checked tile by tile.
        const int64_t sx = sd(control)->scrollX, sy = sd(control)->scrollY;
        // The limit of 2000000 is tile 31250, still below 32767. The fifth and sixth cases lie
        // outside it; the seventh returns within it, so the plane is checked again after the far
        // jumps.
        if (sx > -2000000 && sx < 2000000 && sy > -2000000 && sy < 2000000) expectPlane(control, what);
    }
}

TEST_F(ScrollTest, TheBackdropRepeatsFromSurfacePointZeroWhereverTheViewIs) {
    // Backdrops smaller than a tile are kept repeated up to a tile's size: the plane must not show it.
    for (auto [bw, bh] : {std::pair{100, 80}, {3, 5}, {1, 1}, {70, 2}}) {
        hostsim::Ref control = surface(0, 0, kWidth, kHeight);
        host.set(control, "Depth", 32);
        host.set(control, "Backdrop", word(picture(bw, bh, backdropPixel)));
        update(control);
        // The moves add up. They take x as far as 1500069640 and y to -1500000293, within 32 bits,
        // so no wrap disturbs the expected repeat.
        const std::pair<int, int> moves[] = {{10, 0}, {130, 40}, {-500, -333}, {70000, 0}, {0, -1500000000}, {1500000000, 1}};
        for (auto [dx, dy] : moves) {
            scroll(control, dx, dy);
            const int64_t sx = sd(control)->scrollX, sy = sd(control)->scrollY;
            const std::string what = std::to_string(bw) + "x" + std::to_string(bh) + " backdrop, view at (" +
                                     std::to_string(sx) + ", " + std::to_string(sy) + ")";
            for (int y = 0; y < kHeight; y += 9) {
                for (int x = 0; x < kWidth; x += 13) {
                    ASSERT_EQ(bufferPixel(sd(control)->frameBuffer, x, y),
                              backdropPixel(static_cast<int>(floorMod(sx + x, bw)), static_cast<int>(floorMod(sy + y, bh))))
                        << what << ", view pixel (" << x << ", " << y << ")";
                }
            }
            // A check with fixed numbers that doesn't depend on floorMod: surface point (250, 170)
            // is picture pixel (50, 10) of a 100x80 backdrop. It is in view after the first two
            // moves only.
            if (bw == 100 && sx <= 250 && 250 < sx + kWidth && sy <= 170 && 170 < sy + kHeight) {
                EXPECT_EQ(bufferPixel(sd(control)->frameBuffer, static_cast<int>(250 - sx), static_cast<int>(170 - sy)),
                          backdropPixel(50, 10))
                    << what;
            }
        }
        close(control);
    }
}

TEST_F(ScrollTest, ScrollByNothingDoesNothingAtAll) {
    hostsim::Ref control = surface(0, 0, kWidth, kHeight);
    // An empty handler is enough: any tile asked for would show up in the event count.
    host.onEvent(control, "PaintTile", [](const std::vector<intptr_t>&) {});
    scroll(control, 0, 0);
    EXPECT_EQ(sd(control)->frameBuffer, nullptr) << "builds nothing";
    EXPECT_EQ(host.eventCount(), 0);
    update(control);
    // Any recomposing of the view would be expected to overwrite this mark, so finding it
    // unchanged shows that the picture was left alone.
    markBuffer(sd(control)->frameBuffer, 3, 3, 0x336699);  // a colour of the 8-bit cube
    const int requests = host.windowDCRequests();
    host.clearEventCounts();
    scroll(control, 0, 0);
    EXPECT_EQ(host.windowDCRequests(), requests);
    EXPECT_EQ(host.eventCount(), 0);
    EXPECT_EQ(bufferPixel(sd(control)->frameBuffer, 3, 3), 0x336699u);
}

TEST_F(ScrollTest, AnIdleScrollPresentsTheWholeViewAtOnce) {
    hostsim::Ref control = surface(0, 0, kWidth, kHeight);
    host.set(control, "Backdrop", word(picture(100, 80, backdropPixel)));
    host.set(control, "Depth", 32);
    hostsim::Ref sprite = newSprite(control, solid(10, 10, 0xE00000), 100, 100);
    update(control);
    auto shown = presented(control, [&] { scroll(control, 5, 0); });
    expectRegion(shown, kWidth, {{0, 0, kWidth, kHeight}}, "Scroll (5, 0)");
    // The sprite now covers columns 95 to 104, and column 96 was outside it before the scroll.
    EXPECT_EQ(host.windowPixel(96, 105), 0xE00000u) << "the sprite moved 5 pixels left on the screen";
    // The sprite covered this pixel before the scroll. It now shows surface point (110, 105),
    // which is backdrop pixel (110 - 100, 105 - 80).
    EXPECT_EQ(host.windowPixel(105, 105), backdropPixel(10, 25));
    EXPECT_EQ(host.get(sprite, "ScreenX"), 95);
}

TEST_F(ScrollTest, SpritesCutByTheIncomingEdgeAreDrawnWholeAtAllFourEdges) {
    // Each 20-pixel sprite sticks out by 5 pixels and the scroll of 6 brings it wholly into view.
    // At the right edge it covers columns 285 to 304 before and 279 to 298 after.
    struct Case {
        const char* edge;
        int x, y, dx, dy;
    } cases[] = {
        {"right", kWidth - 15, 80, 6, 0},
        {"left", -5, 80, -6, 0},
        {"bottom", 120, kHeight - 15, 0, 6},
        {"top", 120, -5, 0, -6},
    };
    for (const Case& c : cases) {
        hostsim::Ref control = planeSurface();
        hostsim::Ref cut = newSprite(control, solid(20, 20, 0xE00000), c.x, c.y);
        newSprite(control, solid(20, 20, 0x00E000), 140, 90);  // wholly inside
        update(control);
        // The inside sprite touches none of the cut ones, so nothing gives a reason to draw it
        // again.
        markBuffer(sd(control)->frameBuffer, 145, 95, 0x0000E0);  // a redraw of the inside sprite would cover it
        scroll(control, c.dx, c.dy);
        // The cut sprite shows whole, its incoming part included.
        const int64_t vx = c.x - c.dx, vy = c.y - c.dy;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const int64_t px = vx + x, py = vy + y;
                if (px < 0 || py < 0 || px >= kWidth || py >= kHeight) continue;
                ASSERT_EQ(bufferPixel(sd(control)->frameBuffer, static_cast<int>(px), static_cast<int>(py)), 0xE00000u)
                    << c.edge << " edge, sprite pixel (" << x << ", " << y << ")";
            }
        // The mark is looked for where the shift of the picture must have carried it.
        EXPECT_EQ(bufferPixel(sd(control)->frameBuffer, 145 - c.dx, 95 - c.dy), 0x0000E0u)
            << c.edge << " edge: a sprite wholly inside moves with the picture and is not drawn again";
        host.call(cut, "Close");
        close(control);
    }
}

TEST_F(ScrollTest, ScrollPropertiesWrittenByTheProgramAreScrolledToByTheNextFrame) {
    hostsim::Ref control = planeSurface();
    hostsim::Ref sprite = newSprite(control, solid(20, 20, 0xE00000), 100, 50);
    update(control);
    host.set(control, "ScrollX", 70);
    host.set(control, "ScrollY", -65);
    EXPECT_EQ(host.get(sprite, "ScreenX"), 30) << "the property reads back at once";
    EXPECT_TRUE(painted.empty()) << "writing the property runs no plug-in code";
    // The written position is already (70, -65) while the frame buffer still shows (0, 0). Erasing
    // at the new position would leave the old picture behind.
    host.call(sprite, "Close");  // erases where the frame buffer shows it, before the view moved
    update(control);
    EXPECT_EQ(painted, range(6, 6, -1, 5) + range(0, 7, -2, -2)) << "the tiles of Scroll (70, -65)";
    EXPECT_EQ(sd(control)->tileOriginX, 70);
    EXPECT_EQ(sd(control)->tileOriginY, 63);
    expectPlane(control, "after ScrollX 70, ScrollY -65 and a frame");
    // Left in the picture, the sprite would have moved to (30, 115) and would cover this pixel.
    EXPECT_NE(bufferPixel(sd(control)->frameBuffer, 35, 120), 0xE00000u) << "the closed sprite left no trace";

    painted.clear();
    host.set(control, "ScrollX", 100);
    // The origin goes from 70 to 130 and then back to 66, painting one column. Neither part of 30
    // pixels would cross 128 alone. The rows run from -2 because the buffer moved up a row in the
    // first half of the test.
    scroll(control, 30, 0);  // continues from the written value: 60 pixels in all, across the margin
    EXPECT_EQ(sd(control)->scrollX, 130);
    EXPECT_EQ(painted, range(7, 7, -2, 4));
    expectPlane(control, "after ScrollX 100, then Scroll (30, 0)");
}

TEST_F(ScrollTest, AHandlerThatRebuildsScrollsOrClosesInTheMiddleOfAScroll) {
    enum class Act { Rebuild, Scroll, Frame, Close };
    struct Case {
        const char* what;
        Act act;
    } cases[] = {{"rebuild", Act::Rebuild}, {"scroll", Act::Scroll}, {"frame", Act::Frame}, {"close", Act::Close}};
    for (const Case& c : cases) {
        hostsim::Ref control = planeSurface();
        int calls = 0;
        hostsim::Ref self = control;
        // The tile is filled before the action, so its pixels are delivered even when the action
        // replaces or frees the buffers.
        host.onEvent(control, "PaintTile", [&, self](const std::vector<intptr_t>& args) {
            auto g = reinterpret_cast<hostsim::Ref>(args[0]);
            const int column = static_cast<int>(args[1]), row = static_cast<int>(args[2]);
            std::vector<uint32_t> tile(64 * 64);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) tile[static_cast<size_t>(y) * 64 + x] = planePixel(64 * column + x, 64 * row + y);
            host.setPixels(g, tile);
            // Acts on exactly one call. The scroll or frame started here may call the handler
            // again, and a repeated action could nest without end.
            if (++calls != 3) return;
            switch (c.act) {
                case Act::Rebuild: host.set(self, "Depth", 16); break;
                case Act::Scroll: scroll(self, 0, 30); break;
                case Act::Frame: update(self); break;
                case Act::Close: close(self); break;
            }
        });
        // Needs three columns of 7 tiles, so the third call comes inside the first column, with
        // the horizontal part unfinished and the vertical one still to come.
        scroll(control, 200, 70);
        const std::string what = std::string("a handler that does a ") + c.what;
        EXPECT_EQ(sd(control)->scrollX, 200) << what;
        // The nested scroll must add to the outer one, not be lost or overwritten: 70 + 30 = 100.
        EXPECT_EQ(sd(control)->scrollY, 70 + (c.act == Act::Scroll ? 30 : 0)) << what;
        EXPECT_GE(sd(control)->tileOriginX, 0) << what;
        EXPECT_LE(sd(control)->tileOriginX, 128) << what;
        EXPECT_GE(sd(control)->tileOriginY, 0) << what;
        EXPECT_LE(sd(control)->tileOriginY, 128) << what;
        // A closed surface has no buffers left to compare and must not be updated or closed again
        // below.
        if (c.act == Act::Close) {
            EXPECT_EQ(sd(control)->tileBuffer, nullptr) << what;
            continue;
        }
        // 16-bit buffers keep 5 bits a channel: compare what the plane looks like at that depth.
        if (sd(control)->depth == 32) expectPlane(control, what);
        // A further frame and a normal close must still work after the interrupted scroll.
        update(control);
        close(control);
    }
}

TEST_F(ScrollTest, ABackdropWithoutPixelsLeavesTheTilesToPaintTile) {
    for (auto [width, height] : {std::pair{0, 80}, {100, 0}, {0, 0}}) {
        const std::string what = "a " + std::to_string(width) + "x" + std::to_string(height) + " backdrop";
        hostsim::Ref control = planeSurface();
        host.set(control, "Backdrop", word(hold(host.newPicture(width, height))));
        // The image record must exist although it has no bitmap; the assertion also guards the
        // access that follows.
        ASSERT_NE(sd(control)->backdropImage, nullptr) << what;
        EXPECT_EQ(sd(control)->backdropImage->bitmap, nullptr) << what;
        update(control);
        expectPlane(control, what);
        // These add up too, and cover a single column, both axes at once, and a jump long enough
        // to replace every column.
        for (auto [dx, dy] : {std::pair{70, 0}, {-130, 65}, {100000, -3}}) {
            scroll(control, dx, dy);
            expectPlane(control, what + ", scrolled");
        }
        close(control);
    }
}
