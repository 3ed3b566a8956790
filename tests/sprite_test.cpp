// The Sprite object on its own: constructor defaults, accessors and Close while unattached.
#include <gtest/gtest.h>

#include "engine/SpriteData.h"
#include "support/PluginTest.h"
#include "support/HostWords.h"

using tarnwick::SpriteData;

// Sets properties and calls Close on a sprite that has no surface, then compares what the host
// reads back with the plug-in's own SpriteData. Without a surface there is no scroll, list or
// image cache involved, so the tests see just the stored values, the dirty flag and the locks on
// the picture. The flag starts at 1, so tests that watch it clear it first.
class SpriteTest : public PluginTest {
protected:
    SpriteTest() : PluginTest("tarnwick") {}
    SpriteData* data(hostsim::Ref sprite) { return host.data<SpriteData>(sprite); }
};

TEST_F(SpriteTest, ConstructorDefaults) {
    hostsim::Ref sprite = make("Sprite");
    const SpriteData* d = data(sprite);
    EXPECT_EQ(d->object, sprite);
    EXPECT_EQ(d->x, 0);
    EXPECT_EQ(d->y, 0);
    EXPECT_EQ(d->priority, 0);
    EXPECT_EQ(d->group, 0);
    EXPECT_EQ(d->image, nullptr);
    EXPECT_EQ(d->spriteImage, nullptr);
    EXPECT_EQ(d->surface, nullptr);
    EXPECT_EQ(d->dirty, 1);
    EXPECT_EQ(d->onScreen, 1);
    EXPECT_EQ(d->wasOnScreen, 0);
    EXPECT_EQ(d->needsErase, 0);
    EXPECT_EQ(d->needsDraw, 0);
    // The OR is 0 only if all four values are 0.
    EXPECT_EQ(d->drawnX | d->drawnY | d->drawnWidth | d->drawnHeight, 0);
    for (const char* p : {"X", "Y", "Priority", "Group", "Image", "ScreenX", "ScreenY"})
        EXPECT_EQ(host.get(sprite, p), 0) << p;
}

TEST_F(SpriteTest, ScreenPositionOfAnUnattachedSpriteIsItsPosition) {
    SKIP_WITHOUT_HOST_WORDS();
    hostsim::Ref sprite = make("Sprite");
    host.set(sprite, "X", 130);
    host.set(sprite, "Y", -50);
    EXPECT_EQ(host.get(sprite, "ScreenX"), 130);
    EXPECT_EQ(host.get(sprite, "ScreenY"), -50);
    data(sprite)->dirty = 0;
    // With no surface there is no scroll to add, so the value lands in x unchanged.
    host.set(sprite, "ScreenX", 7);
    host.set(sprite, "ScreenY", -8);
    EXPECT_EQ(data(sprite)->x, 7);
    EXPECT_EQ(data(sprite)->y, -8);
    EXPECT_EQ(data(sprite)->dirty, 0) << "moving through ScreenX/ScreenY marks nothing";
}

TEST_F(SpriteTest, GroupAndPriorityOfAnUnattachedSpriteOnlyStoreTheValue) {
    hostsim::Ref sprite = make("Sprite");
    // Cleared so that the last check can tell whether either setter marks the sprite.
    data(sprite)->dirty = 0;
    host.set(sprite, "Group", -3);
    host.set(sprite, "Priority", 42);
    EXPECT_EQ(data(sprite)->group, -3);
    EXPECT_EQ(data(sprite)->priority, 42);
    EXPECT_EQ(host.get(sprite, "Group"), -3);
    EXPECT_EQ(host.get(sprite, "Priority"), 42);
    EXPECT_EQ(data(sprite)->dirty, 0);
}

TEST_F(SpriteTest, ImageHoldsOneLockOnTheStoredPictureAndMarksDirty) {
    SKIP_WITHOUT_HOST_WORDS();
    hostsim::Ref sprite = make("Sprite");
    // Plain labelled objects are enough here: while the sprite is unattached, its Image is only
    // held, and no spriteImage is made from it.
    hostsim::Ref a = object("picture a");
    hostsim::Ref b = object("picture b");
    data(sprite)->dirty = 0;
    host.set(sprite, "Image", word(a));
    EXPECT_EQ(host.get(sprite, "Image"), word(a));
    EXPECT_EQ(host.balance(a), 1);
    EXPECT_EQ(data(sprite)->dirty, 1);

    host.set(sprite, "Image", word(a));
    // This count alone cannot tell in which order the two happen;
    // GivingTheOnlyHeldPictureAgainKeepsItAlive covers that.
    EXPECT_EQ(host.balance(a), 1) << "setting the same picture again unlocks and locks it";
    host.set(sprite, "Image", word(b));
    EXPECT_EQ(host.balance(a), 0);
    EXPECT_EQ(host.balance(b), 1);
    host.set(sprite, "Image", 0);
    EXPECT_EQ(host.balance(b), 0);
    EXPECT_EQ(data(sprite)->image, nullptr);
    EXPECT_EQ(data(sprite)->spriteImage, nullptr);
}

TEST_F(SpriteTest, CloseGivesBackThePictureAndIsHarmlessTwice) {
    hostsim::Ref sprite = make("Sprite");
    hostsim::Ref picture = object("picture");
    host.set(sprite, "Image", word(picture));
    host.call(sprite, "Close");
    EXPECT_EQ(data(sprite)->image, nullptr);
    EXPECT_EQ(host.balance(picture), 0);
    EXPECT_EQ(host.balance(sprite), 0) << "Close gives back the lock it takes on the sprite";
    // The image is already null, so a second Close has no picture to give back; releasing it again
    // would take the balance below 0.
    host.call(sprite, "Close");
    EXPECT_EQ(host.balance(picture), 0);
    EXPECT_EQ(host.count(sprite), 1) << "the object stays usable";
    host.set(sprite, "X", 3);
    EXPECT_EQ(host.get(sprite, "X"), 3);
}

TEST_F(SpriteTest, GivingTheOnlyHeldPictureAgainKeepsItAlive) {
    SKIP_WITHOUT_HOST_WORDS();
    hostsim::Ref sprite = make("Sprite");
    // Made directly on the host rather than through object(), which would have TearDown release it
    // a second time.
    hostsim::Ref picture = host.newObject("picture");
    host.set(sprite, "Image", word(picture));
    host.release(picture);  // the sprite's lock is the only one left
    // The new picture has to be locked before the old one is unlocked. Both are the same object
    // with a count of 1, so unlocking first would bring it to 0 and destroy it before it could be
    // locked again.
    host.set(sprite, "Image", word(picture));
    EXPECT_TRUE(host.alive(picture));
    EXPECT_EQ(host.get(sprite, "Image"), word(picture));
    // Gives back the last lock, so the picture ends here; this also shows that setting it twice
    // left no extra lock behind.
    host.call(sprite, "Close");
    EXPECT_FALSE(host.alive(picture));
}
