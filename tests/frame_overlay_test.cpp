// The frame overlay's record, from what the host sees: the cells each frame presents, every sprite's
// rectangle on its own control (scrolled, cut at the edges), the pairs Collision reports, and nothing
// of what a hidden overlay need not read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrameOverlay.h"
#include "support/PluginTest.h"
#include "support/HostWords.h"

namespace {

std::string text(const livewindow::Rect& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.width) + " " + std::to_string(r.height);
}
std::vector<std::string> texts(const std::vector<livewindow::Rect>& rects) {
    std::vector<std::string> all;
    for (const livewindow::Rect& r : rects) all.push_back(text(r));
    return all;
}
using Texts = std::vector<std::string>;

class FrameOverlayTest : public PluginTest {
protected:
    FrameOverlayTest() : PluginTest("tarnwick") {}

    void SetUp() override {
        PluginTest::SetUp();
        host.openWindow(640, 480);
        dot = hold(host.newPicture(10, 10));
        host.fillPicture(dot, [](int, int) { return 0x808080u; });
    }
    void TearDown() override {
        for (hostsim::Ref c : controls) host.behave(c, host::kCloseSlot);
        PluginTest::TearDown();
    }

    // A control at its place with its view scrolled, a NextFrame handler and, watching from its open, a Collision handler.
    hostsim::Ref control(int left, int top, int width, int height, int scrollX, int scrollY) {
        hostsim::Ref c = make("SpriteSurface");
        host.setBounds(c, left, top, width, height);
        host.set(c, "Depth", 32);
        host.set(c, "ScrollX", scrollX);
        host.set(c, "ScrollY", scrollY);
        host.onEvent(c, "NextFrame", [](const std::vector<intptr_t>&) {});
        host.onEvent(c, "Collision", [](const std::vector<intptr_t>&) {});
        host.behave(c, host::kOpenSlot);
        controls.push_back(c);
        return c;
    }
    hostsim::Ref sprite(hostsim::Ref c, int x, int y, int group) {
        auto s = hold(reinterpret_cast<hostsim::Ref>(host.call(c, "NewSprite", {word(dot), x, y})));
        host.set(s, "Group", group);
        return s;
    }

    std::vector<hostsim::Ref> controls;
    hostsim::Ref dot = nullptr;
};

}  // namespace

TEST_F(FrameOverlayTest, AFrameHoldsItsCellsItsSpritesOnTheirControlsAndItsCollisions) {
    SKIP_WITHOUT_HOST_WORDS();
    livewindow::FrameOverlay overlay(host);
    overlay.shown = true;
    hostsim::Ref left = control(20, 30, 300, 200, 100, 50);
    hostsim::Ref a = sprite(left, 150, 80, 1);
    sprite(left, 155, 85, 2);   // over a: a collision
    sprite(left, 395, 245, 0);  // at the view's bottom right corner: cut to 5 x 5
    sprite(left, 0, 0, 0);      // out of view: counted, not drawn
    hostsim::Ref right = control(340, 30, 200, 200, 0, 0);
    sprite(right, 5, 5, 0);
    hold(host.newInstance("Sprite"));  // on no surface, with no picture

    host.call(left, "Update");
    const livewindow::FrameRecord& first = overlay.lastFrame();
    // The first frame presents the whole control in one copy: its six cells, cut at its edges.
    EXPECT_EQ(texts(first.cells), Texts({"20 30 128 128", "148 30 128 128", "276 30 44 128", "20 158 128 72", "148 158 128 72",
                                         "276 158 44 72"}));
    EXPECT_EQ(first.copies, 1);
    EXPECT_EQ(texts(first.sprites), Texts({"70 60 10 10", "75 65 10 10", "315 225 5 5", "345 35 10 10"}));
    EXPECT_EQ(first.spriteCount, 5);
    ASSERT_EQ(first.collisions.size(), 1u);
    EXPECT_EQ(text(first.collisions[0].first) + ", " + text(first.collisions[0].second), "75 65 10 10, 70 60 10 10")
        << "s1 joined the watch after s2";

    // A move of one pixel: the one cell, the sprite's new place, the pair still touching.
    host.set(a, "X", 151);
    host.call(left, "Update");
    const livewindow::FrameRecord& second = overlay.lastFrame();
    EXPECT_EQ(texts(second.cells), Texts({"20 30 128 128"}));
    EXPECT_EQ(second.sprites.at(0).left, 71);
    EXPECT_EQ(second.collisions.size(), 1u);

    // The other control's frame has its own copies only.
    host.call(right, "Update");
    EXPECT_EQ(texts(overlay.lastFrame().cells), Texts({"340 30 128 128", "468 30 72 128", "340 158 128 72", "468 158 72 72"}));
    EXPECT_TRUE(overlay.lastFrame().collisions.empty());
}

TEST_F(FrameOverlayTest, HiddenItKeepsTheCellsAndReadsNoSprite) {
    livewindow::FrameOverlay overlay(host);
    hostsim::Ref c = control(0, 0, 256, 128, 0, 0);
    sprite(c, 10, 10, 1);
    sprite(c, 12, 12, 2);
    host.call(c, "Update");
    EXPECT_EQ(texts(overlay.lastFrame().cells), Texts({"0 0 128 128", "128 0 128 128"}));
    EXPECT_TRUE(overlay.lastFrame().sprites.empty());
    EXPECT_TRUE(overlay.lastFrame().collisions.empty());
    EXPECT_EQ(overlay.lastFrame().spriteCount, 0);
}

TEST_F(FrameOverlayTest, WithoutNextFrameAFrameEndsWhereItsCopiesAreShown) {
    SKIP_WITHOUT_HOST_WORDS();
    livewindow::FrameOverlay overlay(host);
    overlay.shown = true;
    hostsim::Ref c = make("SpriteSurface");
    host.setBounds(c, 0, 0, 256, 128);
    host.behave(c, host::kOpenSlot);
    controls.push_back(c);
    hostsim::Ref s = sprite(c, 10, 10, 0);
    std::vector<uint32_t> pixels(640 * 480);
    host.call(c, "Update");
    overlay.draw(pixels, 640, 480);
    EXPECT_EQ(overlay.lastFrame().copies, 1);
    host.set(s, "X", 140);
    host.call(c, "Update");
    overlay.draw(pixels, 640, 480);
    EXPECT_EQ(texts(overlay.lastFrame().cells), Texts({"0 0 128 128", "128 0 128 128"}));
    // Shown again with nothing new (uncovered, or its overlay shown again), the frame keeps its record.
    overlay.draw(pixels, 640, 480);
    EXPECT_EQ(overlay.lastFrame().cells.size(), 2u);
    EXPECT_EQ(texts(overlay.lastFrame().sprites), Texts({"140 10 10 10"}));
}
