// The tile layer: the backdrop repeated over the surface plane and the PaintTile event per 64x64 tile.
#include <gtest/gtest.h>

#include "support/SurfaceTest.h"

namespace {

uint32_t backdropPixel(int x, int y) { return static_cast<uint32_t>(((2 * x) << 16) | ((3 * y) << 8) | 0x40); }

}  // namespace

class TileLayerTest : public SurfaceTest {};

TEST_F(TileLayerTest, TheBackdropRepeatsFromSurfacePointZero) {
    hostsim::Ref control = surface(0, 0, 300, 200);
    host.set(control, "Depth", 32);
    host.set(control, "Backdrop", word(picture(100, 80, backdropPixel)));
    redraw(control);
    for (auto [x, y] : {std::pair{0, 0}, {250, 170}, {99, 79}, {100, 80}, {299, 199}, {163, 64}})
        EXPECT_EQ(bufferPixel(sd(control)->frameBuffer, x, y), backdropPixel(x % 100, y % 80)) << "view (" << x << ", " << y << ")";
    const tarnwick::Offscreen* tiles = sd(control)->tileBuffer;
    // The margin holds the plane around the view: buffer (0, 0) is surface point (-64, -64).
    EXPECT_EQ(bufferPixel(tiles, 0, 0), backdropPixel(36, 16));
    EXPECT_EQ(bufferPixel(tiles, 447, 383), backdropPixel(83 % 100, 319 % 80));
}

TEST_F(TileLayerTest, PaintTileIsRaisedForEveryTileRowByRowWithColumnAndRow) {
    hostsim::Ref control = surface(0, 0, 300, 200);
    host.set(control, "Depth", 32);
    host.set(control, "Backdrop", word(solid(10, 10, 0x204060)));
    std::vector<std::pair<int, int>> tiles;
    host.onEvent(control, "PaintTile", [&](const std::vector<intptr_t>& args) {
        ASSERT_EQ(args.size(), 3u);
        auto g = reinterpret_cast<hostsim::Ref>(args[0]);
        int column = static_cast<int>(args[1]), row = static_cast<int>(args[2]);
        tiles.emplace_back(column, row);
        // Tiles inside the buffer arrive with the backdrop; those past its far edge get what the
        // shared tile picture last held.
        if (column <= 5 && row <= 4) {
            EXPECT_EQ(host.pixel(g, 10, 10), 0x204060u) << "tile " << column << ", " << row;
        }
        // A mark 8 pixels into every tile, coloured by its place.
        host.fillRect(g, 8, 8, 4, 4, static_cast<uint32_t>(((column + 8) << 16) | ((row + 8) << 8)));
    });
    redraw(control);
    std::vector<std::pair<int, int>> expected;
    for (int row = -1; row <= 5; ++row)
        for (int column = -1; column <= 6; ++column) expected.emplace_back(column, row);
    EXPECT_EQ(tiles, expected) << "columns -1 to 6 and rows -1 to 5: the far edge is inclusive";
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 5; ++column)
            EXPECT_EQ(bufferPixel(sd(control)->frameBuffer, 64 * column + 9, 64 * row + 9),
                      static_cast<uint32_t>(((column + 8) << 16) | ((row + 8) << 8)))
                << "tile (" << column << ", " << row << ")";
    EXPECT_EQ(bufferPixel(sd(control)->frameBuffer, 64 + 20, 20), 0x204060u);
}

TEST_F(TileLayerTest, WithoutABackdropTheTilesHoldOnlyWhatPaintTileDraws) {
    hostsim::Ref control = surface(0, 0, 128, 64);
    host.set(control, "Depth", 16);
    host.onEvent(control, "PaintTile", [&](const std::vector<intptr_t>& args) {
        host.fillRect(reinterpret_cast<hostsim::Ref>(args[0]), 0, 0, 64, 64, args[1] % 2 ? 0xFF0000 : 0x0000FF);
    });
    redraw(control);
    EXPECT_EQ(sd(control)->backdropImage, nullptr);
    EXPECT_EQ(bufferPixel(sd(control)->frameBuffer, 5, 5), 0x0000FFu);
    EXPECT_EQ(bufferPixel(sd(control)->frameBuffer, 70, 5), 0xFF0000u);
}

TEST_F(TileLayerTest, AHandlerThatRebuildsTheSurfaceStopsThePaintingItInterrupted) {
    hostsim::Ref control = surface(0, 0, 128, 64);
    int events = 0;
    host.onEvent(control, "PaintTile", [&](const std::vector<intptr_t>&) {
        if (++events == 3) host.set(control, "Depth", 16);  // rebuilds and repaints everything, nested
    });
    redraw(control);
    EXPECT_EQ(sd(control)->frameBuffer->depth, 16);
    // A 128x64 view has a 256x192 tile buffer: columns -1 to 3 and rows -1 to 2, 20 tiles.
    EXPECT_EQ(events, 3 + 20) << "the nested rebuild paints its tiles; the outer painting stops";
}
