// A program through every drawing path of the surface while GDI calls fail: no crash, no GDI object
// or host lock left behind, the fixed messages where they are due, and the first frame after the
// failures stop shows what a run without them shows.
#include <gtest/gtest.h>
#include <windows.h>

#include <dlfcn.h>
#include <standin/extras.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/SurfaceTest.h"

namespace {

using standin::GdiCall;
using standin::GdiFailure;
using standin::GdiObjectCounts;

const char* const kFixedMessages[] = {"srcDC is nil", "destDC is nil", "selfDC is nil\n", "new sTilePic is nil\n",
                                      "g is nil\n"};

// What fails: a GDI call of the plug-in, or the host answering nil for the tile picture or its graphics.
enum class Host { None, NewPicture, PictureGraphics };

struct Failing {
    GdiCall call = GdiCall::BitBlt;
    GdiFailure failure;
    Host host = Host::None;
    std::string name() const {
        if (host == Host::NewPicture) return "the host's newPicture answering nil";
        if (host == Host::PictureGraphics) return "the host's picture graphics answering nil";
        std::string when = failure.when == GdiFailure::When::Always ? "every call"
                           : failure.when == GdiFailure::When::Nth ? "call " + std::to_string(failure.nth)
                           : failure.when == GdiFailure::When::AtRandom
                               ? std::to_string(failure.percent) + "% from seed " + std::to_string(failure.seed)
                               : "no call";
        return std::string(standin::gdiCallName(call)) + ", " + when;
    }
};

struct Played {
    std::vector<uint32_t> window;       // after the frame drawn once the failures stopped
    std::vector<std::string> messages;  // written while they were on
    unsigned callsMade = 0;             // of the failing kind, while they were on
    unsigned callsFailed = 0;
};

const GdiCall kKinds[] = {GdiCall::CreateCompatibleDC, GdiCall::CreateDIBSection, GdiCall::CreateBitmap,
                          GdiCall::SelectObject,       GdiCall::BitBlt,           GdiCall::WindowDC};

}  // namespace

namespace standin {
// Names the kind in the names and messages of the cases.
inline void PrintTo(GdiCall call, std::ostream* out) { *out << gdiCallName(call); }
}  // namespace standin

class GdiFailureTest : public SurfaceTest {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        // Only the plug-in's own calls fail: the host simulator's drawing, which the plug-in cannot
        // see fail, goes on.
        void* library = dlopen(hostsim::pluginPath("tarnwick").c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(library, nullptr);
        plugin_ = dlsym(library, "REALPluginMain");
        dlclose(library);
        ASSERT_NE(plugin_, nullptr);
        disc_ = picture(21, 21, [](int x, int y) { return (x - 10) * (x - 10) + (y - 10) * (y - 10) < 90 ? 0xC03020u : 0xFFFFFFu; });
        ring_ = picture(33, 17, [](int x, int y) { return (x + y) % 5 == 0 ? 0xFFFFFFu : 0x2050E0u; });
        block_ = picture(40, 30, [](int x, int y) { return x > 10 && x < 20 && y > 8 ? 0xFFFFFFu : 0x10A010u; });
        backdrop_ = picture(50, 40, [](int x, int y) { return static_cast<uint32_t>(0x400000 + x * 0x0400 + y * 4); });
        tiny_ = picture(10, 10, [](int x, int y) { return (x * y) % 3 ? 0x806040u : 0x204060u; });
        // A run first, so that the tile picture that the plug-in keeps for the process exists before
        // the objects are counted.
        reference_ = play(nullptr);
        baseline_ = standin::gdiObjectCounts();
        liveRefs_ = host.liveObjects().size();
    }
    void TearDown() override {
        standin::stopGdiFailures();
        host.failNewPicture(false);
        host.failPictureGraphics(false);
        SurfaceTest::TearDown();
    }

    // The program, on a surface of its own, with `failing` on from its first step to its last; then
    // one frame with nothing failing, and everything it made closed and let go.
    Played play(const Failing* failing) {
        Played played;
        // A colour that no run draws: what the run's frames did not present shows as it.
        host.fillRect(host.window(), 0, 0, kWindowWidth, kWindowHeight, 0x010203);
        hostsim::Ref control = host.newInstance("SpriteSurface");
        host.setBounds(control, 20, 10, 200, 130);
        int frames = 0;
        host.onEvent(control, "PaintTile", [&](const std::vector<intptr_t>& a) {
            const auto g = reinterpret_cast<hostsim::Ref>(a[0]);
            const int column = static_cast<int>(a[1]), row = static_cast<int>(a[2]);
            host.fillRect(g, 4 + (column & 3) * 6, 4 + (row & 3) * 6, 20, 12, 0x101010u * static_cast<uint32_t>(1 + ((column * 5 + row) & 7)));
            if ((column + row) % 3 == 0) host.drawPicture(g, disc_, 30, 30);
        });
        host.onEvent(control, "Collision", [](const std::vector<intptr_t>&) {});
        host.onEvent(control, "NextFrame", [&](const std::vector<intptr_t>&) {
            if (++frames >= 3) host.call(control, "Stop");
        });
        host.behave(control, host::kOpenSlot);
        host.clearDebugOutput();
        if (failing) start(*failing);

        host.set(control, "Depth", 8);
        host.set(control, "Backdrop", word(backdrop_));
        host.call(control, "Update");
        auto sprite = [&](hostsim::Ref picture, int x, int y, int group) {
            auto s = reinterpret_cast<hostsim::Ref>(host.call(control, "NewSprite", {word(picture), x, y}));
            if (s) host.set(s, "Group", group);
            return s;
        };
        std::vector<hostsim::Ref> sprites = {sprite(disc_, 30, 40, 1), sprite(ring_, 45, 50, 2), sprite(block_, 150, 90, -1)};
        host.call(control, "Update");
        move(sprites[0], 40, 47);
        host.call(control, "Update");
        host.call(control, "Scroll", {70, 30});
        host.call(control, "Scroll", {-130, -5});
        host.set(sprites[1], "Image", word(block_));
        host.set(control, "Depth", 16);
        host.behave(control, host::kRedrawSlot);
        host.call(sprites[2], "Close");
        host.set(control, "Backdrop", word(tiny_));
        host.set(control, "Depth", 32);
        frames = 0;  // the Run's frames, stopped at the third
        host.call(control, "Run");

        if (failing) {
            played.callsMade = standin::gdiCallsMade(failing->call);
            played.callsFailed = standin::gdiCallsFailed(failing->call);
            standin::stopGdiFailures();
            host.failNewPicture(false);
            host.failPictureGraphics(false);
        }
        played.messages = host.debugOutput();
        host.call(control, "Update");
        played.window = host.pixels(host.window());

        for (hostsim::Ref s : sprites) {
            if (!s) continue;
            host.call(s, "Close");
            host.release(s);
        }
        host.behave(control, host::kCloseSlot);
        host.release(control);
        return played;
    }

    void start(const Failing& failing) {
        if (failing.host == Host::NewPicture) host.failNewPicture(true);
        if (failing.host == Host::PictureGraphics) host.failPictureGraphics(true);
        if (failing.host != Host::None) return;
        standin::failGdiCalls(failing.call, failing.failure);
        ASSERT_TRUE(standin::failOnlyCallsFrom(plugin_));
    }

    // Plays the program failing as asked and checks everything it must leave as it found it.
    Played check(const Failing& failing) {
        const std::string what = failing.name();
        Played played = play(&failing);
        EXPECT_EQ(standin::gdiObjectCounts(), baseline_)
            << what << ": " << describe(standin::gdiObjectCounts()) << " alive, " << describe(baseline_) << " before";
        EXPECT_EQ(host.liveObjects().size(), liveRefs_) << what << ": host objects alive";
        EXPECT_EQ(host.protocolErrors(), std::vector<std::string>{}) << what;
        for (const std::string& m : played.messages)
            EXPECT_NE(std::find(std::begin(kFixedMessages), std::end(kFixedMessages), m), std::end(kFixedMessages))
                << what << ": wrote \"" << m << "\"";
        int wrong = 0;
        for (size_t i = 0; i < played.window.size() && wrong < 3; ++i)
            if (played.window[i] != reference_.window[i] && ++wrong)
                ADD_FAILURE() << what << ": the frame after the failures, window pixel (" << i % kWindowWidth << ", "
                              << i / kWindowWidth << "): expected " << std::hex << reference_.window[i] << ", got "
                              << played.window[i];
        return played;
    }

    static bool wrote(const Played& played, const char* message) {
        return std::find(played.messages.begin(), played.messages.end(), message) != played.messages.end();
    }

    const void* plugin_ = nullptr;
    hostsim::Ref disc_, ring_, block_, backdrop_, tiny_;
    Played reference_;
    GdiObjectCounts baseline_;
    size_t liveRefs_ = 0;
};

// Each kind of call in turn, the test's parameter.
class GdiFailureKind : public GdiFailureTest, public ::testing::WithParamInterface<GdiCall> {
protected:
    // The messages of contexts that could not be made, one for each; no other kind writes any.
    static void expectMessages(const Played& played, GdiCall kind, const std::string& what) {
        if (kind == GdiCall::CreateCompatibleDC) {
            EXPECT_EQ(played.messages.size(), played.callsFailed) << what;
        } else {
            EXPECT_EQ(played.messages, std::vector<std::string>{}) << what;
        }
    }
};

INSTANTIATE_TEST_SUITE_P(EachKind, GdiFailureKind, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<GdiCall>& info) { return std::string(standin::gdiCallName(info.param)); });

TEST_P(GdiFailureKind, EveryCallFailing) {
    const GdiCall kind = GetParam();
    const Played played = check({kind, GdiFailure::always()});
    EXPECT_GT(played.callsFailed, 0u) << "the program makes such calls";
    if (kind == GdiCall::CreateCompatibleDC) {
        for (const char* m : {"srcDC is nil", "destDC is nil", "selfDC is nil\n"}) EXPECT_TRUE(wrote(played, m)) << m;
    }
    expectMessages(played, kind, "every call failing");
}

// Each call failing alone, one run per call: every path that the program takes meets a failure of its own.
TEST_P(GdiFailureKind, EachSingleCallFailingInTurn) {
    const GdiCall kind = GetParam();
    const unsigned calls = check({kind, GdiFailure::never()}).callsMade;
    ASSERT_GT(calls, 0u);
    for (unsigned n = 1; n <= calls && !HasFailure(); ++n) {
        const Played played = check({kind, GdiFailure::onCall(n)});
        ASSERT_EQ(played.callsFailed, 1u) << "call " << n;
        expectMessages(played, kind, "call " + std::to_string(n));
    }
}

TEST_P(GdiFailureKind, CallsFailingAtRandom) {
    for (uint64_t seed = 1; seed <= 12 && !HasFailure(); ++seed) {
        const Played played = check({GetParam(), GdiFailure::atRandom(seed, seed % 3 == 0 ? 50 : 10)});
        expectMessages(played, GetParam(), "seed " + std::to_string(seed));
    }
}

TEST_F(GdiFailureTest, TheProgramDrawsWhereNothingFails) {
    EXPECT_EQ(check({GdiCall::BitBlt, GdiFailure::never()}).window, reference_.window);
    EXPECT_NE(reference_.window, std::vector<uint32_t>(reference_.window.size(), 0xFFFFFFu));
}

TEST_F(GdiFailureTest, TheHostAnsweringNilForTheTilePictureOrItsGraphics) {
    struct Case {
        Host host;
        const char* message;
    };
    for (const Case& c : {Case{Host::NewPicture, "new sTilePic is nil\n"}, Case{Host::PictureGraphics, "g is nil\n"}}) {
        Failing failing;
        failing.host = c.host;
        const Played played = check(failing);
        EXPECT_TRUE(wrote(played, c.message)) << failing.name();
        EXPECT_EQ(std::set<std::string>(played.messages.begin(), played.messages.end()), std::set<std::string>{c.message})
            << failing.name();
    }
}

// A host whose event function unwinds through the plug-in (the simulator's handlers are C++ and may
// throw): the tile's context and its lock on the tile's graphics are given back on the way.
TEST_F(GdiFailureTest, APaintTileHandlerThatUnwindsLeavesNothingBehind) {
    hostsim::Ref control = host.newInstance("SpriteSurface");
    host.setBounds(control, 0, 0, 150, 100);
    int calls = 0;
    host.onEvent(control, "PaintTile", [&](const std::vector<intptr_t>&) {
        if (++calls == 3) throw std::runtime_error("the handler gives up");
    });
    host.behave(control, host::kOpenSlot);
    host.call(control, "Update");
    EXPECT_EQ(calls, 3) << "the guarded call ended at the throw";
    host.removeEvent(control, "PaintTile");
    host.call(control, "Scroll", {64, 0});
    host.behave(control, host::kCloseSlot);
    host.release(control);
    EXPECT_EQ(standin::gdiObjectCounts(), baseline_) << describe(standin::gdiObjectCounts());
    EXPECT_EQ(host.liveObjects().size(), liveRefs_);
}
