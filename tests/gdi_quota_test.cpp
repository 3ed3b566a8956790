// A program that makes surfaces and sprites until the process can make no more GDI objects: what
// cannot be made is nil or empty, the program runs on, and once it closes what it made, all works
// again and nothing of it is left. On the stand-in the limit is the process's quota, under Wine the
// handle table; the test takes what is left of either with bitmaps of its own. (Not with contexts:
// Wine 8 counts the selections of the default objects of all contexts in 16 bits and a failed
// CreateCompatibleDC leaves one more counted, so some 65 000 contexts and a few dozen failures
// wrap the count and abort the process at the next deletion.)
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/SurfaceTest.h"

class GdiQuotaTest : public SurfaceTest {
protected:
    void TearDown() override {
        release(filler_);
        SurfaceTest::TearDown();
    }

    // Every object the process may still make, taken as 1 x 1 monochrome bitmaps.
    static std::vector<HBITMAP> takeAll() {
        std::vector<HBITMAP> taken;
        for (HBITMAP b; taken.size() < 1000000 && (b = CreateBitmap(1, 1, 1, 1, nullptr)) != nullptr;) taken.push_back(b);
        return taken;
    }
    static void release(std::vector<HBITMAP>& bitmaps) {
        for (HBITMAP b : bitmaps) DeleteObject(b);
        bitmaps.clear();
    }
    static size_t room() {
        std::vector<HBITMAP> taken = takeAll();
        const size_t n = taken.size();
        release(taken);
        return n;
    }

    std::vector<uint32_t> controlPixels(hostsim::Ref control) {
        const host::HostRect b = host.bounds(control);
        std::vector<uint32_t> all = host.pixels(host.window()), inside;
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x) inside.push_back(all[static_cast<size_t>(y) * kWindowWidth + x]);
        return inside;
    }

    bool empty(hostsim::Ref sprite) { return !sp(sprite)->spriteImage || !sp(sprite)->spriteImage->bitmap; }
    bool withoutBuffers(hostsim::Ref control) {
        return !sd(control)->frameBuffer || !sd(control)->frameBuffer->bitmap || !sd(control)->tileBuffer->bitmap;
    }

    std::vector<HBITMAP> filler_;
};

TEST_F(GdiQuotaTest, AProgramMakingSurfacesAndSpritesUntilNoneCanBeMadeRunsOnAndRecoversOnceItClosesThem) {
    constexpr size_t kRoom = 25;
    auto paintTile = [this](const std::vector<intptr_t>& a) {
        host.fillRect(reinterpret_cast<hostsim::Ref>(a[0]), 8, 8, 30, 20, 0x3070B0u + 0x10u * static_cast<uint32_t>(a[1] & 7));
    };
    hostsim::Ref first = surface(20, 10, 200, 130);
    host.onEvent(first, "PaintTile", paintTile);
    hostsim::Ref mover = newSprite(first, solid(20, 14, 0xC02020), 10, 10);
    newSprite(first, picture(17, 17, [](int x, int y) { return (x - 8) * (x - 8) + (y - 8) * (y - 8) < 50 ? 0x20A020u : 0xFFFFFFu; }), 60, 40);
    update(first);
    const std::vector<uint32_t> expected = controlPixels(first);
    std::vector<hostsim::Ref> pictures;
    for (int i = 0; i < 80; ++i) pictures.push_back(solid(6 + i % 5, 5 + i % 4, 0x101010u * static_cast<uint32_t>(i % 15 + 1)));
    host.clearDebugOutput();

    filler_ = takeAll();
    ASSERT_GT(filler_.size(), kRoom);
    for (size_t i = 0; i < kRoom; ++i) DeleteObject(filler_[filler_.size() - 1 - i]);
    filler_.resize(filler_.size() - kRoom);

    std::vector<hostsim::Ref> sprites, surfaces;
    bool edge = false;
    int pastTheEdge = 0;
    for (size_t i = 0; i < pictures.size() && pastTheEdge < 12; ++i) {
        const std::string step = "step " + std::to_string(i);
        auto sprite = reinterpret_cast<hostsim::Ref>(
            host.call(first, "NewSprite", {word(pictures[i]), static_cast<int>(i * 7 % 180), static_cast<int>(i * 5 % 110)}));
        ASSERT_NE(sprite, nullptr) << step << ": the sprite object is the host's, not a GDI object";
        sprites.push_back(sprite);
        edge = edge || empty(sprite);
        if (i % 4 == 3) {
            hostsim::Ref other = host.newInstance("SpriteSurface");
            host.setBounds(other, 240 + static_cast<int>(i % 3) * 30, 200, 120, 90);
            host.onEvent(other, "PaintTile", paintTile);
            host.behave(other, host::kOpenSlot);
            if (auto on = reinterpret_cast<hostsim::Ref>(host.call(other, "NewSprite", {word(pictures[0]), 5, 5}))) sprites.push_back(on);
            host.call(other, "Update");
            surfaces.push_back(other);
            edge = edge || withoutBuffers(other);
        }
        // At the limit too the program moves its sprite and scrolls, which erases, draws and paints tiles.
        move(mover, 10 + static_cast<int>(i % 3) * 25, 10 + static_cast<int>(i % 2) * 30);
        if (pastTheEdge == 4 || pastTheEdge == 8) host.call(first, "Scroll", {pastTheEdge == 4 ? 70 : -70, 0});
        update(first);
        if (edge) ++pastTheEdge;
    }
    ASSERT_TRUE(edge) << "the program never reached the limit";
    // The program goes on at the limit: a run of a few frames, and a redraw.
    int frames = 0;
    host.onEvent(first, "NextFrame", [&](const std::vector<intptr_t>&) {
        if (++frames == 3) host.call(first, "Stop");
    });
    host.call(first, "Run");
    host.removeEvent(first, "NextFrame");
    redraw(first);
    EXPECT_EQ(frames, 3);
    for (const std::string& m : host.debugOutput())
        EXPECT_TRUE(m == "srcDC is nil" || m == "destDC is nil" || m == "selfDC is nil\n" || m == "new sTilePic is nil\n")
            << "wrote \"" << m << "\"";

    for (hostsim::Ref s : sprites) {
        host.call(s, "Close");
        host.release(s);
    }
    for (hostsim::Ref c : surfaces) {
        host.behave(c, host::kCloseSlot);
        host.release(c);
    }
    move(mover, 10, 10);
    update(first);
    const std::vector<uint32_t> shown = controlPixels(first);
    int differing = 0;
    for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != expected[i];
    EXPECT_EQ(differing, 0) << "pixels of the first surface that differ from its scene before the limit";
    EXPECT_EQ(room(), kRoom) << "what the program made at the limit is all gone again";
}
