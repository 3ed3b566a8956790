// Oracle: after every frame of a seeded random scene, scrolled or not, the screen equals a full
// recompose of the scene, and what was presented is made of whole dirty cells.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "graphics/GraphicsOps.h"
#include "support/RowLoops.h"
#include "support/Recompose.h"
#include "support/SurfaceTest.h"

namespace {

constexpr int kWidth = 300, kHeight = 200, kLeft = 17, kTop = 9;

// Every channel even, so no colour here is the presentation test's odd sentinel.
uint32_t backdropPixel(int x, int y) {
    return static_cast<uint32_t>(((20 + 2 * x) << 16) | ((6 * y) << 8) | (((x / 10 + y / 10) % 2) ? 200 : 40));
}

// Discs, rings and a bar, white outside: sprites that overlap through transparent corners.
uint32_t spritePixel(int k, int x, int y, int size) {
    int c = size / 2, dx = x - c, dy = y - c, r2 = dx * dx + dy * dy;
    bool opaque = k == 0 ? r2 <= c * c : k == 1 ? (r2 <= c * c && r2 >= (c / 2) * (c / 2)) : k == 2 ? (y % 6 < 4) : true;
    if (!opaque) return 0xFFFFFF;
    return static_cast<uint32_t>(((200 - 40 * k) << 16) | ((8 * x) % 256 << 8) | ((2 * (x + y) + 60 * k) % 256));
}

struct Lcg {
    uint32_t s;
    int next(int n) {
        s = 1664525u * s + 1013904223u;
        return static_cast<int>((s >> 16) % static_cast<uint32_t>(n));
    }
};

}  // namespace

// By depth and by variant of the stand-in's row loops.
class FrameOracleTest : public SurfaceTest, public ::testing::WithParamInterface<std::tuple<int, rowloops::Variant>> {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        ROW_LOOPS_USE_OR_SKIP(std::get<1>(GetParam()));
    }
    void TearDown() override {
        SurfaceTest::TearDown();
        rowloops::useBest();
    }
    static int depth() { return std::get<0>(GetParam()); }

    // The same scene composed from scratch through the same graphics layer, as the screen would show
    // it: the backdrop repeated from surface point (0, 0), then every sprite in list order.
    std::vector<uint32_t> recompose(hostsim::Ref control, hostsim::Ref backdrop) {
        return recomposeSurface(host, gfx, sd(control), backdrop, 100, 80, kWidth, kHeight);
    }

    std::vector<uint32_t> screen() {
        std::vector<uint32_t> all = host.pixels(host.window()), view;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) view.push_back(all[static_cast<size_t>(y + kTop) * kWindowWidth + x + kLeft]);
        return view;
    }

    // Presentation copies whole cells, cut at the control's edges.
    static void expectWholeCells(const std::vector<bool>& mask, int frame) {
        for (int cy = 0; cy < kHeight; cy += 128)
            for (int cx = 0; cx < kWidth; cx += 128) {
                int set = 0, all = 0;
                for (int y = cy; y < std::min(cy + 128, kHeight); ++y)
                    for (int x = cx; x < std::min(cx + 128, kWidth); ++x, ++all) set += mask[static_cast<size_t>(y) * kWidth + x];
                EXPECT_TRUE(set == 0 || set == all) << "frame " << frame << ": cell (" << cx / 128 << ", " << cy / 128
                                                    << ") was presented in part (" << set << " of " << all << " pixels)";
            }
    }

    // 120 frames of random moves, picture changes, closes and attaches, and with `scrolls` random
    // scrolls too: small ones, ones across the tile margin, long jumps and writes of ScrollX/ScrollY.
    void runScene(bool scrolls);

    tarnwick::GraphicsOps gfx;
};

void FrameOracleTest::runScene(bool scrolls) {
    host::hostResolver = hostsim::Host::resolver();  // this suite's own graphics code reads pictures too
    hostsim::Ref control = surface(kLeft, kTop, kWidth, kHeight);
    host.set(control, "Depth", depth());
    hostsim::Ref backdrop = picture(100, 80, backdropPixel);
    host.set(control, "Backdrop", word(backdrop));
    std::vector<hostsim::Ref> pictures;
    for (int k = 0; k < 4; ++k) {
        int size = 24 + 8 * k;
        pictures.push_back(picture(size, size, [=](int x, int y) { return spritePixel(k, x, y, size); }));
    }
    Lcg lcg{20261222u + static_cast<uint32_t>(depth()) + (scrolls ? 7u : 0u)};
    std::vector<hostsim::Ref> sprites;
    // Two static sprites that moving ones keep crossing.
    newSprite(control, pictures[3], 120, 80);
    for (int i = 0; i < 8; ++i) sprites.push_back(newSprite(control, pictures[static_cast<size_t>(i % 4)], 20 * i, 10 * i));
    newSprite(control, pictures[1], 130, 90);

    for (int frame = 0; frame < 120; ++frame) {
        for (int action = 0, actions = 1 + lcg.next(3); action < actions; ++action) {
            hostsim::Ref s = sprites[static_cast<size_t>(lcg.next(static_cast<int>(sprites.size())))];
            switch (lcg.next(10)) {
                case 0: host.set(s, "Image", word(lcg.next(5) == 4 ? nullptr : pictures[static_cast<size_t>(lcg.next(4))])); break;
                case 1: host.call(s, "Close"); break;
                case 2: host.set(s, "Image", word(pictures[static_cast<size_t>(lcg.next(4))])); host.call(control, "Attach", {word(s)}); break;
                case 3:  // anywhere in or around the view
                    host.set(s, "ScreenX", -60 + lcg.next(kWidth + 120));
                    host.set(s, "ScreenY", -60 + lcg.next(kHeight + 120));
                    break;
                default: move(s, host.get(s, "X") + lcg.next(41) - 20, host.get(s, "Y") + lcg.next(31) - 15); break;
            }
        }
        if (scrolls && lcg.next(3) == 0) {
            const int32_t reach = lcg.next(8) == 0 ? 1000 : 1;
            const int dx = (lcg.next(2) ? 1 : -1) * reach * (lcg.next(4) == 0 ? 60 + lcg.next(100) : lcg.next(21));
            const int dy = (lcg.next(2) ? 1 : -1) * (lcg.next(4) == 0 ? 60 + lcg.next(100) : lcg.next(15));
            if (lcg.next(4) == 0) {
                host.set(control, "ScrollX", host.get(control, "ScrollX") + dx);
                host.set(control, "ScrollY", host.get(control, "ScrollY") + dy);
            } else {
                host.call(control, "Scroll", {dx, dy});
            }
        }
        auto shown = presented(control, [&] { update(control); });
        expectWholeCells(shown, frame);
        std::vector<uint32_t> want = recompose(control, backdrop), got = screen();
        int wrong = 0;
        for (size_t i = 0; i < want.size() && wrong < 3; ++i)
            if (want[i] != got[i]) {
                ++wrong;
                ADD_FAILURE() << "depth " << depth() << (scrolls ? ", scrolled" : "") << ", frame " << frame << ", pixel (" << i % kWidth << ", "
                              << i / kWidth << "): the screen shows " << std::hex << got[i] << ", a recompose " << want[i];
            }
        if (wrong) break;
    }
    // Sprites left detached still hold their pictures; a program closes them.
    for (hostsim::Ref s : sprites) host.call(s, "Close");
}

TEST_P(FrameOracleTest, IncrementalFramesEqualAFullRecompose) { runScene(false); }
TEST_P(FrameOracleTest, ScrolledFramesEqualAFullRecompose) { runScene(true); }

INSTANTIATE_TEST_SUITE_P(Depths, FrameOracleTest, ::testing::Combine(::testing::Values(16, 32), ::testing::ValuesIn(rowloops::all())),
                         [](const auto& info) {
                             return "depth" + std::to_string(std::get<0>(info.param)) + "_" + rowloops::name(std::get<1>(info.param));
                         });
