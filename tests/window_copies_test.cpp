// The host simulator's record of the copies into its window: the cells each frame presents, at their
// place in the window, one entry per request for the window's context, and never more than it keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/PluginTest.h"

namespace {

class WindowCopiesTest : public PluginTest {
protected:
    WindowCopiesTest() : PluginTest("tarnwick") {}

    void SetUp() override {
        PluginTest::SetUp();
        host.openWindow(640, 480);
        control = make("SpriteSurface");
        host.setBounds(control, kLeft, kTop, 300, 200);
        host.set(control, "Depth", 32);
        host.behave(control, host::kOpenSlot);
        picture = hold(host.newPicture(10, 10));
        host.fillPicture(picture, [](int, int) { return 0x2040E0u; });
        sprite = hold(reinterpret_cast<hostsim::Ref>(host.call(control, "NewSprite", {word(picture), 140, 10})));
    }

    void TearDown() override {
        host.behave(control, host::kCloseSlot);
        PluginTest::TearDown();
    }

    // The copies of one Update, as "left top width height" in the window.
    std::vector<std::string> frame() {
        const int before = host.windowDCRequests();
        host.call(control, "Update");
        std::vector<std::string> copies;
        for (const hostsim::WindowCopy& c : host.windowCopies(before)) {
            EXPECT_GT(c.serial, before);
            EXPECT_LE(c.serial, host.windowDCRequests());
            copies.push_back(std::to_string(c.left) + " " + std::to_string(c.top) + " " + std::to_string(c.width) + " " +
                             std::to_string(c.height));
        }
        return copies;
    }

    void move(int x, int y) {
        host.set(sprite, "X", x);
        host.set(sprite, "Y", y);
    }

    static constexpr int kLeft = 20, kTop = 30;
    hostsim::Ref control = nullptr, picture = nullptr, sprite = nullptr;
};

using Copies = std::vector<std::string>;

}  // namespace

TEST_F(WindowCopiesTest, EachFramesCopiesAreTheCellsItPresentsAtTheirPlaceInTheWindow) {
    // The first frame presents the whole control in one copy.
    EXPECT_EQ(frame(), Copies({"20 30 300 200"}));
    // A move of one pixel within column 1, row 0: that cell alone.
    move(141, 10);
    EXPECT_EQ(frame(), Copies({"148 30 128 128"}));
    // Into column 2, row 1: the old cell, then the new one cut at the control's right and bottom edges.
    move(270, 150);
    EXPECT_EQ(frame(), Copies({"148 30 128 128", "276 158 44 72"}));
    // Nothing changed: nothing presented.
    EXPECT_EQ(frame(), Copies());
    // A redraw of the control presents it whole, between frames too.
    const int before = host.windowDCRequests();
    host.behave(control, host::kRedrawSlot);
    const std::vector<hostsim::WindowCopy> redraw = host.windowCopies(before);
    ASSERT_EQ(redraw.size(), 1u);
    EXPECT_EQ(redraw[0].left, kLeft);
    EXPECT_EQ(redraw[0].width, 300);
}

TEST_F(WindowCopiesTest, TheRecordKeepsOnlyTheLatestCopies) {
    // Two copies a frame, back and forth between two cells, for more copies than the record keeps.
    const int frames = static_cast<int>(hostsim::Host::kWindowCopiesKept) / 2 + 10;
    for (int i = 0; i < frames; ++i) {
        move(i % 2 ? 140 : 10, 10);
        host.call(control, "Update");
    }
    const std::vector<hostsim::WindowCopy> all = host.windowCopies();
    ASSERT_EQ(all.size(), hostsim::Host::kWindowCopiesKept);
    EXPECT_EQ(all.back().serial, host.windowDCRequests());
    for (size_t i = 1; i < all.size(); ++i) ASSERT_EQ(all[i].serial, all[i - 1].serial + 1) << "copy " << i;
}
