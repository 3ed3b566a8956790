// Sprite images: masks from pictures (white is transparent) and masked and plain drawing at every depth.
#include <gtest/gtest.h>

#include "support/GraphicsTest.h"

using gfxtest::Colour;
using gfxtest::rgb;
using gfxtest::stored;

namespace {

// Converts small pictures to sprite images at several depths, draws them onto filled buffers and
// compares the result pixel by pixel with computed colours. White in the picture must become
// transparent when a mask is built and stay opaque when none is. Expected colours pass through
// stored() for the tested depth, except where the buffer keeps 24 bits and the colours are exact.
const Colour kWhite = 0xFFFFFF;

// Colours exact at every depth: cube levels at 8 bits survive 5-bit storage only approximately,
// so expectations always go through stored().
Colour backdrop(int x, int y) { return rgb(51 * (x % 6), 51 * (y % 6), 153); }
// Along a row each third pixel is white, and the start shifts from row to row, so transparent and
// opaque pixels lie close together. The other pixels have blue 0 and cannot be taken for white.
Colour mixed(int x, int y) { return (x + 2 * y) % 3 == 0 ? kWhite : rgb(255 - 51 * (y % 5), 51 * (x % 6), 0); }

}  // namespace

class SpriteImageTest : public GraphicsTest, public ::testing::WithParamInterface<int> {};

TEST_P(SpriteImageTest, AllWhitePictureIsTransparentEverywhere) {
    const int depth = GetParam();
    auto image = spriteImage(picture(9, 7, [](int, int) { return kWhite; }), depth);
    ASSERT_TRUE(image->hasMask);
    ASSERT_NE(image->mask, nullptr);
    EXPECT_EQ(image->depth, depth) << "sprite images keep the depth asked for";
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            // A transparent pixel has two parts that must agree: white in the mask and 0 in the
            // image. pixelAt then reports it as not hit.
            EXPECT_EQ(at(image.get(), x, y, image->mask), kWhite) << "mask at (" << x << ", " << y << ")";
            EXPECT_EQ(at(image.get(), x, y), 0u) << "image at (" << x << ", " << y << ")";
            EXPECT_FALSE(image->pixelAt(static_cast<int16_t>(x), static_cast<int16_t>(y))) << x << ", " << y;
        }
    auto buffer = filled(9, 7, depth, backdrop);
    gfx.drawImage(image.get(), 0, 0, 9, 7, buffer.get(), 0, 0);
    expectPixels(buffer.get(), [&](int x, int y) { return stored(backdrop(x, y), depth); }, "all-white sprite drawn");
}

TEST_P(SpriteImageTest, PictureWithoutWhiteIsASolidRectangle) {
    const int depth = GetParam();
    auto solid = [](int x, int y) { return rgb(51 * (x % 5), 204, 51 * (y % 5)); };
    auto image = spriteImage(picture(9, 7, solid), depth);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            EXPECT_EQ(at(image.get(), x, y, image->mask), 0u) << "mask at (" << x << ", " << y << ")";
            EXPECT_TRUE(image->pixelAt(static_cast<int16_t>(x), static_cast<int16_t>(y))) << x << ", " << y;
        }
    auto masked = filled(12, 10, depth, backdrop);
    gfx.drawImage(image.get(), 0, 0, 9, 7, masked.get(), 2, 3);
    expectPixels(masked.get(), [&](int x, int y) {
        // Drawn at (2, 3), the 9x7 sprite covers columns 2 to 10 and rows 3 to 9, so its lower
        // edge meets the end of the 10-row buffer.
        bool inside = x >= 2 && x < 11 && y >= 3 && y < 10;
        return stored(inside ? solid(x - 2, y - 3) : backdrop(x, y), depth);
    }, "opaque sprite drawn through its mask equals a plain copy");
}

TEST_P(SpriteImageTest, MaskedDrawShowsTheDestinationUnderWhiteAndTheImageElsewhere) {
    const int depth = GetParam();
    auto image = spriteImage(picture(9, 7, mixed), depth);
    auto buffer = filled(20, 16, depth, backdrop);
    gfx.drawImage(image.get(), 0, 0, 9, 7, buffer.get(), 5, 4);
    expectPixels(buffer.get(), [&](int x, int y) {
        bool inside = x >= 5 && x < 14 && y >= 4 && y < 11;
        // Points outside the sprite count as white too, so one comparison covers both ways the
        // backdrop can show. Buffer pixel (5, 4) is sprite pixel (0, 0), white, and keeps the
        // backdrop; (6, 4) is (1, 0) and becomes rgb(255, 51, 0).
        Colour c = inside ? mixed(x - 5, y - 4) : kWhite;
        return stored(c == kWhite ? backdrop(x, y) : c, depth);
    }, "mixed sprite at (5, 4)");
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(image->pixelAt(static_cast<int16_t>(x), static_cast<int16_t>(y)), mixed(x, y) != kWhite)
                << "depth " << depth << ", pixelAt (" << x << ", " << y << ")";
}

TEST_P(SpriteImageTest, WithoutAMaskWhiteIsDrawnOpaque) {
    const int depth = GetParam();
    // The last argument leaves out the mask, and white is then an ordinary colour that replaces
    // the destination.
    auto image = spriteImage(picture(9, 7, mixed), depth, false);
    EXPECT_FALSE(image->hasMask);
    EXPECT_EQ(image->mask, nullptr);
    auto buffer = filled(9, 7, depth, backdrop);
    gfx.drawImage(image.get(), 0, 0, 9, 7, buffer.get(), 0, 0);
    expectPixels(buffer.get(), [&](int x, int y) { return stored(mixed(x, y), depth); }, "maskless image");
}

TEST_P(SpriteImageTest, ThePictureDescriptionIsUnlockedAgain) {
    hostsim::Ref pic = picture(4, 3, mixed);
    auto image = spriteImage(pic, GetParam());
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->height, 3);
    // Checked while the image is still alive, so neither a lock nor a reference may be held for
    // its lifetime.
    EXPECT_EQ(host.descriptionLocks(pic), 0);
    EXPECT_EQ(host.balance(pic), 0) << "the image keeps no reference to the picture";
}

INSTANTIATE_TEST_SUITE_P(Depths, SpriteImageTest, ::testing::Values(8, 16, 24, 32),
                         [](const auto& info) { return "depth" + std::to_string(info.param); });

TEST_F(GraphicsTest, A32BitSpriteImageDrawsOntoThe24BitBuffersOfItsSurface) {
    auto buffer = filled(12, 8, 32, backdrop);
    // A buffer asked for at depth 32 has 24 bits, while the sprite image keeps 32, so the draw has
    // to convert between them.
    EXPECT_EQ(buffer->depth, 24);
    auto image = spriteImage(picture(9, 7, mixed), 32);
    EXPECT_EQ(image->depth, 32);
    gfx.drawImage(image.get(), 0, 0, 9, 7, buffer.get(), 3, 1);
    expectPixels(buffer.get(), [&](int x, int y) {
        // x needs no right bound, since 3 + 9 = 12 is the buffer's width.
        bool inside = x >= 3 && y >= 1 && y < 8;
        Colour c = inside ? mixed(x - 3, y - 1) : kWhite;
        return c == kWhite ? backdrop(x, y) : c;
    }, "32-bit sprite on a 24-bit buffer");
}

TEST_F(GraphicsTest, NearWhiteIsWhiteAtSixteenBitsButNotAtThirtyTwo) {
    // With 5 bits a channel, 248, 250, 254 and 255 all become 31, so these colours equal white at
    // depth 16 and turn transparent. At depth 32 the full 8 bits are compared and they stay
    // opaque.
    const Colour nearWhite[] = {rgb(250, 250, 250), rgb(255, 255, 254), rgb(248, 248, 248)};
    for (Colour c : nearWhite) {
        hostsim::Ref pic = picture(2, 1, [&](int x, int) { return x == 0 ? c : rgb(0, 0, 255); });
        auto at16 = spriteImage(pic, 16);
        auto at32 = spriteImage(pic, 32);
        EXPECT_FALSE(at16->pixelAt(0, 0)) << gfxtest::hex(c) << " at depth 16";
        EXPECT_TRUE(at32->pixelAt(0, 0)) << gfxtest::hex(c) << " at depth 32";
        EXPECT_TRUE(at16->pixelAt(1, 0));
    }
}

TEST_F(GraphicsTest, AnImageOfDepthZeroHasNoBitmapAndDrawsNothing) {
    hostsim::Ref pic = picture(4, 4, mixed);
    auto image = spriteImage(pic, 0);
    EXPECT_EQ(image->bitmap, nullptr);
    EXPECT_EQ(image->mask, nullptr);
    // The description must be unlocked on this path too, although no bitmap is made.
    EXPECT_EQ(host.descriptionLocks(pic), 0);
    auto buffer = filled(4, 4, 32, backdrop);
    gfx.drawImage(image.get(), 0, 0, 4, 4, buffer.get(), 0, 0);
    expectPixels(buffer.get(), backdrop, "after drawing a depth-0 image");
    auto none = blank(4, 4, 0);
    EXPECT_EQ(none->bitmap, nullptr);
    // A missing bitmap on either side makes the draw do nothing: first as the destination, then as
    // the source.
    gfx.drawImage(buffer.get(), 0, 0, 4, 4, none.get(), 0, 0);
    gfx.drawImage(none.get(), 0, 0, 4, 4, buffer.get(), 0, 0);
    expectPixels(buffer.get(), backdrop, "after copying to and from a buffer without a bitmap");
}
