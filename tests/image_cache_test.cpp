// The image cache: one converted image per surface and picture, shared, counted and released.
#include <gtest/gtest.h>

#include "engine/ImageCache.h"
#include "support/SurfaceTest.h"

using tarnwick::ImageCacheEntry;

// Reads the cache straight out of the surface's own data, so the tests can check the entries,
// their use counts and the size of the block that holds them. The pictures' lock balances are
// checked beside them: an entry that outlives its last sprite shows up both as a leftover entry
// and as a lock too many.
class ImageCacheTest : public SurfaceTest {
protected:
    // The index is not checked here, so a test asserts the number of entries before it looks at
    // one; the ASSERT stops it short of a slot that holds nothing.
    ImageCacheEntry* entry(hostsim::Ref control, int i) {
        return static_cast<ImageCacheEntry*>(sd(control)->images.items[i]);
    }
    int entries(hostsim::Ref control) { return sd(control)->images.count; }
};

TEST_F(ImageCacheTest, SpritesShowingOnePictureShareOneEntry) {
    hostsim::Ref control = surface(0, 0, 100, 100);
    hostsim::Ref picture = solid(8, 8, 0xFF0000);
    hostsim::Ref a = newSprite(control, picture, 0, 0);
    hostsim::Ref b = newSprite(control, picture, 20, 0);
    ASSERT_EQ(entries(control), 1);
    EXPECT_EQ(entry(control, 0)->useCount, 2);
    EXPECT_EQ(entry(control, 0)->picture, picture);
    EXPECT_EQ(sp(a)->spriteImage, sp(b)->spriteImage);
    EXPECT_EQ(host.balance(picture), 3) << "each sprite and the cache hold one lock";
    host.call(a, "Close");
    ASSERT_EQ(entries(control), 1);
    EXPECT_EQ(entry(control, 0)->useCount, 1);
    host.call(b, "Close");
    EXPECT_EQ(entries(control), 0);
    EXPECT_EQ(host.balance(picture), 0);
}

TEST_F(ImageCacheTest, SwappingPicturesLeavesNoEntryBehind) {
    hostsim::Ref control = surface(0, 0, 100, 100);
    hostsim::Ref red = solid(8, 8, 0xFF0000), blue = solid(8, 8, 0x0000FF);
    hostsim::Ref sprite = newSprite(control, red, 0, 0);
    // The sprite starts on red and even steps choose blue, so each of the five swaps really
    // changes the picture and the loop ends on blue at i = 4.
    for (int i = 0; i < 5; ++i) {
        host.set(sprite, "Image", word(i % 2 ? red : blue));
        ASSERT_EQ(entries(control), 1) << "swap " << i;
        EXPECT_EQ(entry(control, 0)->picture, i % 2 ? red : blue);
    }
    host.set(sprite, "Image", word(red));
    host.set(sprite, "Image", word(red));
    EXPECT_EQ(entries(control), 1) << "the same picture again is released and acquired again";
    EXPECT_EQ(entry(control, 0)->useCount, 1);
    host.set(sprite, "Image", 0);
    EXPECT_EQ(entries(control), 0);
    EXPECT_EQ(sp(sprite)->spriteImage, nullptr);
    EXPECT_EQ(host.balance(red) + host.balance(blue), 0);
}

TEST_F(ImageCacheTest, TheBlockGrowsAndShrinksInStepsOfSixteen) {
    hostsim::Ref control = surface(0, 0, 100, 100);
    std::vector<hostsim::Ref> sprites;
    // Each colour comes with a picture of its own, so 49 sprites make 49 entries. That is one more
    // than three steps of 16 hold, which takes the block to 64 slots.
    for (int i = 0; i < 49; ++i) {
        sprites.push_back(newSprite(control, solid(2, 2, static_cast<uint32_t>(i)), 0, 0));
        if (i == 15) {
            EXPECT_EQ(sd(control)->images.capacity, 16);
        }
        if (i == 16) {
            EXPECT_EQ(sd(control)->images.capacity, 32) << "the seventeenth picture";
        }
    }
    EXPECT_EQ(sd(control)->images.capacity, 64);
    while (entries(control) > 32) host.call(sprites[static_cast<size_t>(entries(control)) - 1], "Close");
    // Going from 49 entries down to 32 leaves the 64 slots alone. The next close, which leaves 31,
    // brings the block to 32, so one picture coming and going at 32 entries is where the size
    // changes.
    EXPECT_EQ(sd(control)->images.capacity, 64);
    host.call(sprites[31], "Close");
    EXPECT_EQ(entries(control), 31);
    EXPECT_EQ(sd(control)->images.capacity, 32);
    while (entries(control) > 0) host.call(sprites[static_cast<size_t>(entries(control)) - 1], "Close");
    EXPECT_EQ(sd(control)->images.capacity, 32) << "a block of 32 slots never shrinks";
}

TEST_F(ImageCacheTest, EachSurfaceConvertsThePictureOnce) {
    hostsim::Ref first = surface(0, 0, 100, 100);
    hostsim::Ref second = surface(100, 0, 100, 100);
    hostsim::Ref picture = solid(8, 8, 0xFF0000);
    hostsim::Ref sprite = newSprite(first, picture, 0, 0);
    host.call(second, "Attach", {word(sprite)});
    EXPECT_EQ(entries(first), 0) << "leaving the first surface destroys its entry";
    ASSERT_EQ(entries(second), 1);
    EXPECT_EQ(sp(sprite)->spriteImage, entry(second, 0)->spriteImage);
    // One lock is the sprite's and one the second surface's cache; a third would mean that the
    // first surface had kept its own.
    EXPECT_EQ(host.balance(picture), 2);
}

TEST_F(ImageCacheTest, ADepthChangeKeepsCachedImagesAtTheirDepth) {
    hostsim::Ref control = surface(0, 0, 100, 100);
    hostsim::Ref old = newSprite(control, solid(8, 8, 0xFF0000), 0, 0);
    host.set(control, "Depth", 16);
    // The second sprite needs another picture: with the first one it would share the entry that
    // was converted at depth 8, and nothing would be converted at 16.
    hostsim::Ref fresh = newSprite(control, solid(8, 8, 0x00FF00), 0, 0);
    EXPECT_EQ(sp(old)->spriteImage->depth, 8);
    EXPECT_EQ(sp(fresh)->spriteImage->depth, 16);
    update(control);
    EXPECT_EQ(sd(control)->frameBuffer->depth, 16);
}
