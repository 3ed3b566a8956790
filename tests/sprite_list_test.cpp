// The sprite list: draw order by priority, attaching, moving between surfaces, detaching with repair.
#include <gtest/gtest.h>

#include "support/SurfaceTest.h"

// Drives sprites through the host's own calls (NewSprite, Attach, Close, property sets), then
// reads the plug-in's records through sd and sp to see what became of the list. The list runs from
// the lowest priority to the highest, with the topmost sprite at the back. The helpers copy it
// into plain vectors, so that a test can compare a whole order at once. Tests that look at dirty
// flags or frame pixels first update the surface or clear the flag, so that a later change comes
// from the step under test. TearDown closes the surfaces, gives back the held references and
// expects no lock left over.
class SpriteListTest : public SurfaceTest {
protected:
    std::vector<int32_t> priorities(hostsim::Ref control) {
        std::vector<int32_t> p;
        for (int i = 0; i < sd(control)->sprites.count; ++i)
            p.push_back(static_cast<SpriteData*>(sd(control)->sprites.items[i])->priority);
        return p;
    }
    // The list stores SpriteData pointers, not host references; object leads back to the
    // reference, which can be compared with what make and newSprite returned.
    std::vector<hostsim::Ref> order(hostsim::Ref control) {
        std::vector<hostsim::Ref> o;
        for (int i = 0; i < sd(control)->sprites.count; ++i)
            o.push_back(static_cast<SpriteData*>(sd(control)->sprites.items[i])->object);
        return o;
    }
    // Sprites of the given priorities, attached in that order.
    std::vector<hostsim::Ref> attachWith(hostsim::Ref control, const std::vector<int32_t>& list) {
        std::vector<hostsim::Ref> sprites;
        for (int32_t p : list) {
            hostsim::Ref s = make("Sprite");
            // Set while the sprite is still loose, so that Attach has to find the place; set
            // afterwards, it would exercise the reordering instead.
            host.set(s, "Priority", p);
            host.call(control, "Attach", {word(s)});
            sprites.push_back(s);
        }
        return sprites;
    }
};

TEST_F(SpriteListTest, NewSpriteGoesOnTop) {
    hostsim::Ref control = surface(0, 0, 100, 100);
    hostsim::Ref first = newSprite(control, nullptr, 0, 0);
    EXPECT_EQ(host.get(first, "Priority"), 0);
    host.set(first, "Priority", 5);
    attachWith(control, {7});
    // The highest priority present is 7, so the new sprite gets 7 + 1 = 8; on the empty list
    // above, the first one got 0.
    hostsim::Ref top = newSprite(control, nullptr, 3, 4);
    EXPECT_EQ(host.get(top, "Priority"), 8);
    EXPECT_EQ(order(control).back(), top);
    EXPECT_EQ(host.get(top, "X"), 3);
    EXPECT_EQ(host.get(top, "Y"), 4);
    EXPECT_EQ(host.count(top), 2) << "the program's reference and the surface's lock";
}

TEST_F(SpriteListTest, AttachingTwiceChangesNothing) {
    hostsim::Ref control = surface(0, 0, 100, 100);
    hostsim::Ref picture = solid(4, 4, 0xFF0000);
    hostsim::Ref sprite = newSprite(control, picture, 0, 0);
    // NewSprite has already put the sprite on the surface, so this is its second attachment. The 0
    // in the next call is a null reference, which has to leave the list alone too.
    host.call(control, "Attach", {word(sprite)});
    host.call(control, "Attach", {0});
    EXPECT_EQ(sd(control)->sprites.count, 1);
    EXPECT_EQ(host.balance(sprite), 1);
    // An unattached sprite holds one lock on its picture; being on a surface brings the second.
    // Counting the picture again on a repeated Attach would show here.
    EXPECT_EQ(host.balance(picture), 2);
    EXPECT_EQ(sd(control)->images.count, 1);
}

TEST_F(SpriteListTest, EqualPrioritiesKeepTheOrderOfAttachment) {
    hostsim::Ref control = surface(0, 0, 100, 100);
    auto sprites = attachWith(control, {3, 1, 3, 1, 3});
    EXPECT_EQ(priorities(control), (std::vector<int32_t>{1, 1, 3, 3, 3}));
    EXPECT_EQ(order(control), (std::vector<hostsim::Ref>{sprites[1], sprites[3], sprites[0], sprites[2], sprites[4]}));
}

TEST_F(SpriteListTest, ChangingAPriorityMovesTheSpriteToItsPlace) {
    // In the first case priorities 1, 2, 3 become 5, 2, 3, so the list reads 2, 3, 5, which is
    // indexes 1, 2, 0. A sprite moving up ends below its equals, whereas a fresh Attach would put
    // it above them. The last case uses the lowest int32_t, written as a subtraction because
    // 2147483648 does not fit an int.
    struct Case {
        std::vector<int32_t> start;
        int which;
        int32_t to;
        std::vector<int> order;  // indexes into start, in list order afterwards
    } cases[] = {
        {{1, 2, 3}, 0, 5, {1, 2, 0}},
        {{1, 2, 3}, 2, 0, {2, 0, 1}},
        {{1, 2, 2, 2}, 0, 2, {0, 1, 2, 3}},  // moving up stops before its equals
        {{1, 1, 1, 3}, 3, 1, {0, 1, 2, 3}},  // moving down stops after its equals
        {{-5, 0, 7}, 1, -2147483647 - 1, {1, 0, 2}},
    };
    for (const Case& c : cases) {
        hostsim::Ref control = surface(0, 0, 10, 10);
        auto sprites = attachWith(control, c.start);
        // A new sprite starts out dirty, so the flag is cleared to let the check below see a mark
        // made by the priority change.
        sp(sprites[static_cast<size_t>(c.which)])->dirty = 0;
        host.set(sprites[static_cast<size_t>(c.which)], "Priority", c.to);
        std::vector<hostsim::Ref> expected;
        for (int i : c.order) expected.push_back(sprites[static_cast<size_t>(i)]);
        EXPECT_EQ(order(control), expected) << "sprite " << c.which << " of " << c.start.size() << " set to " << c.to;
        EXPECT_EQ(sp(sprites[static_cast<size_t>(c.which)])->dirty, 0) << "a new priority marks nothing";
    }
}

TEST_F(SpriteListTest, MovingASpriteToAnotherSurface) {
    hostsim::Ref a = surface(0, 0, 100, 100);
    hostsim::Ref b = surface(200, 0, 100, 100);
    hostsim::Ref backdrop = solid(16, 16, 0x0000FF);
    host.set(a, "Backdrop", word(backdrop));
    host.set(b, "Depth", 32);
    hostsim::Ref picture = solid(10, 10, 0xFF0000);
    // Neighbours on both sides of 2 make the arriving sprite go between them rather than at an
    // end.
    attachWith(b, {-1, 4});
    hostsim::Ref sprite = newSprite(a, picture, 5, 5);
    host.set(sprite, "Priority", 2);
    update(a);
    // The sprite covers 5 to 14 both ways, so (7, 7) lies inside it. Unless red is there first,
    // finding the backdrop later proves nothing.
    ASSERT_EQ(bufferPixel(sd(a)->frameBuffer, 7, 7), 0xFF0000u);

    // There is no Close before this and no update of the first surface after it: Attach itself has
    // to take the sprite off and restore the frame.
    host.call(b, "Attach", {word(sprite)});
    EXPECT_EQ(bufferPixel(sd(a)->frameBuffer, 7, 7), 0x0000FFu) << "erased from the first surface's frame";
    EXPECT_EQ(sd(a)->sprites.count, 0);
    EXPECT_EQ(sd(a)->images.count, 0);
    EXPECT_EQ(sp(sprite)->surface, sd(b));
    EXPECT_EQ(priorities(b), (std::vector<int32_t>{-1, 2, 4}));
    ASSERT_NE(sp(sprite)->spriteImage, nullptr);
    EXPECT_EQ(sp(sprite)->spriteImage->depth, 32) << "converted by the second surface's cache";
    EXPECT_EQ(host.balance(sprite), 1) << "one surface lock, not two";
}

TEST_F(SpriteListTest, DetachingRepairsTheSpritesItOverlappedButNotThoseItOnlyTouched) {
    hostsim::Ref control = surface(0, 0, 200, 200);
    hostsim::Ref picture = solid(20, 20, 0xFF0000);
    // With 20 x 20 pictures, middle covers 28 to 47 both ways. It shares 28 to 29 with under and
    // 45 to 47 with over, while touching starts at x = 48. The sprites over and touching do
    // overlap each other, so the test also shows that a repair mark is not passed on from one
    // neighbour to the next.
    hostsim::Ref under = newSprite(control, picture, 10, 10);
    hostsim::Ref over = newSprite(control, picture, 45, 45);
    hostsim::Ref middle = newSprite(control, picture, 28, 28);
    hostsim::Ref touching = newSprite(control, picture, 48, 28);  // its left edge is middle's right edge
    update(control);
    for (hostsim::Ref s : {under, over, middle, touching}) ASSERT_EQ(sp(s)->dirty, 0);
    host.call(middle, "Close");
    EXPECT_EQ(sp(under)->dirty, 1);
    EXPECT_EQ(sp(over)->dirty, 1);
    EXPECT_EQ(sp(touching)->dirty, 0) << "rectangles that share an edge do not overlap";
    EXPECT_EQ(sp(middle)->surface, nullptr);
    EXPECT_EQ(sp(middle)->image, nullptr);
    update(control);
    // This pixel belonged to both under and middle, so erasing middle takes it from under as well
    // until update draws under again.
    EXPECT_EQ(bufferPixel(sd(control)->frameBuffer, 29, 29), 0xFF0000u) << "the sprite underneath is whole again";
}

TEST_F(SpriteListTest, ScreenPositionsFollowTheScroll) {
    hostsim::Ref control = surface(0, 0, 100, 100);
    host.set(control, "ScrollX", 100);
    host.set(control, "ScrollY", 40);
    hostsim::Ref sprite = newSprite(control, nullptr, 130, 50);
    EXPECT_EQ(host.get(sprite, "ScreenX"), 30);
    EXPECT_EQ(host.get(sprite, "ScreenY"), 10);
    // Writing a screen position adds the scroll back: 0 + 100 gives X and 0 + 40 gives Y.
    host.set(sprite, "ScreenX", 0);
    host.set(sprite, "ScreenY", 0);
    EXPECT_EQ(host.get(sprite, "X"), 100);
    EXPECT_EQ(host.get(sprite, "Y"), 40);
}

// The 16-bit count's limit: 32767 sprites join, the next one does not, and the list, its block and
// the sprites on it stay whole; a sprite taken off makes room for one more.
TEST_F(SpriteListTest, AListThatCannotGrowRefusesTheSpriteAndStaysWhole) {
    hostsim::Ref control = surface(0, 0, 10, 10);
    const int limit = 32767;
    std::vector<hostsim::Ref> sprites;
    for (int i = 0; i < limit; ++i) sprites.push_back(make("Sprite"));
    // All have the default priority 0, so each goes behind the ones before it and the list keeps
    // the order of the vector.
    for (hostsim::Ref s : sprites) host.call(control, "Attach", {word(s)});
    ASSERT_EQ(sd(control)->sprites.count, limit);
    EXPECT_EQ(sd(control)->sprites.capacity, limit);
    // Kept to show that a refused sprite does not make the list move to another block.
    void** block = sd(control)->sprites.items;
    const int live = static_cast<int>(host.liveObjects().size());
    // NewSprite answers nil and leaves nothing behind; Attach leaves its sprite where it was.
    EXPECT_EQ(newSprite(control, solid(2, 2, 0xFF0000), 0, 0), nullptr);
    EXPECT_EQ(static_cast<int>(host.liveObjects().size()), live + 1) << "only the picture given";
    hostsim::Ref loose = make("Sprite");
    host.call(control, "Attach", {word(loose)});
    EXPECT_EQ(sp(loose)->surface, nullptr);
    EXPECT_EQ(host.balance(loose), 0);
    EXPECT_EQ(sd(control)->sprites.count, limit);
    EXPECT_EQ(sd(control)->sprites.items, block);
    EXPECT_EQ(sd(control)->sprites.items[limit - 1], sp(sprites.back()));
    EXPECT_EQ(sd(control)->sprites.items[0], sp(sprites.front()));
    update(control);
    // An entry from the middle, so the ones behind it have to close the gap. The next new sprite
    // gets priority 1 and lands in the last slot, not in the one given up.
    host.call(sprites[100], "Close");
    EXPECT_EQ(sd(control)->sprites.count, limit - 1);
    hostsim::Ref last = newSprite(control, solid(2, 2, 0x00FF00), 1, 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(sd(control)->sprites.count, limit);
    EXPECT_EQ(sd(control)->sprites.items[limit - 1], sp(last));
    update(control);
}
