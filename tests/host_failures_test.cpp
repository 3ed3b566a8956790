// A host that lacks an entry or answers nil where a value is expected: the surface carries on safely.
#include <gtest/gtest.h>

#include "support/SurfaceTest.h"

// In each test the entry is taken away before the control is made, so the plug-in meets the gap
// from its first call on. The checks then look at what the plug-in kept in its records and at what
// reached the simulated window.
class HostFailureTest : public SurfaceTest {};

TEST_F(HostFailureTest, NewSpriteAnswersNilWhenTheHostCannotMakeASprite) {
    host.setMissing("PluginNewInstance");
    hostsim::Ref control = surface(0, 0, 100, 100);
    EXPECT_EQ(host.call(control, "NewSprite", {word(solid(4, 4, 0xFF0000)), 1, 2}), 0);
    // The failed sprite must not stay behind in the surface's list either.
    EXPECT_EQ(sd(control)->sprites.count, 0);
}

TEST_F(HostFailureTest, WithoutControlBoundsTheSurfaceIsEmptyAndStillRenders) {
    host.setMissing("GetControlBounds");
    hostsim::Ref control = surface(10, 10, 100, 100);
    hostsim::Ref sprite = newSprite(control, solid(4, 4, 0xFF0000), 1, 2);
    update(control);
    redraw(control);
    // The frame buffer exists even here, with a width of 0, so the renderer works on an empty
    // buffer and not on a null one.
    EXPECT_EQ(sd(control)->frameBuffer->width, 0);
    EXPECT_EQ(sd(control)->dirtyCols, 0);
    EXPECT_EQ(host.get(control, "SurfaceWidth"), 0);
    EXPECT_EQ(host.windowDCRequests(), 0) << "an empty control presents nothing";
    EXPECT_EQ(sp(sprite)->onScreen, 0) << "nothing lies inside an empty view";
}

TEST_F(HostFailureTest, WithoutPictureDescriptionsSpritesHaveNothingToDraw) {
    host.setMissing("lockPictureDescription");
    hostsim::Ref control = surface(0, 0, 100, 100);
    host.set(control, "Depth", 32);
    hostsim::Ref sprite = newSprite(control, solid(4, 4, 0xFF0000), 1, 2);
    update(control);
    ASSERT_NE(sp(sprite)->spriteImage, nullptr);
    EXPECT_EQ(sp(sprite)->spriteImage->bitmap, nullptr);
    // The 4 by 4 sprite at (1, 2) would cover this pixel. Black shows that the view was presented
    // without it.
    EXPECT_EQ(host.windowPixel(2, 3), 0) << "a black view, no sprite";
}

TEST_F(HostFailureTest, WithoutTheControlsGraphicsNothingIsPresented) {
    host.setMissing("REALGetControlGraphics");
    hostsim::Ref control = surface(0, 0, 100, 100);
    newSprite(control, solid(4, 4, 0xFF0000), 1, 2);
    update(control);
    redraw(control);
    EXPECT_EQ(host.windowDCRequests(), 0);
    // White is the window before anything is drawn on it, unlike the black of a presented view.
    EXPECT_EQ(host.windowPixel(2, 3), 0xFFFFFFu);
}

TEST_F(HostFailureTest, WithoutREALinRuntimeTheSurfaceStaysAsAtDesignTime) {
    host.setMissing("REALinRuntime");
    hostsim::Ref control = surface(0, 0, 100, 100);
    hostsim::Ref sprite = newSprite(control, solid(4, 4, 0xFF0000), 1, 2);
    update(control);
    redraw(control);
    // Without the graphics helper no buffer is made, so update and redraw must both cope with a
    // null frame buffer.
    EXPECT_EQ(sd(control)->gfx, nullptr);
    EXPECT_EQ(sd(control)->frameBuffer, nullptr);
    EXPECT_EQ(sp(sprite)->spriteImage, nullptr) << "nothing is converted without the helper";
    EXPECT_EQ(host.windowDCRequests(), 0);
}
