// The host simulator itself: filling and drawing at any place, control moves at any value and what
// they repaint, lock balances across reused addresses, and the debugger output that each host starts without.
#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "Platform.h"
#include "support/PluginTest.h"

namespace {

// The low 16 bits of a coordinate, as a host rectangle keeps it.
int wrap16(int64_t v) {
    // The cast to unsigned makes the mask well defined for negative values. From 0x8000 up the
    // result is negative: 40000 becomes -25536, and -32769 becomes 32767. The 64-bit parameter
    // lets callers add a position and a size without overflow.
    const int low = static_cast<int>(static_cast<uint64_t>(v) & 0xFFFF);
    return low >= 0x8000 ? low - 0x10000 : low;
}

std::string rectText(int x, int y, int w, int h) {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(w) + ", " + std::to_string(h) + ")";
}

}  // namespace

TEST(HostSimDrawing, FillRectPaintsExactlyItsPartInsideThePicture) {
    constexpr int kW = 8, kH = 6;
    constexpr uint32_t kInk = 0x123456, kPaper = 0xFFFFFF;
    // The cut cases leave little to paint: {-3, -2, 5, 4} reaches only x 0 to 1 and y 0 to 1, and
    // {6, 4, 100, 100} only the last two columns and rows. A negative or zero size paints nothing,
    // and {kW, kH, 1, 1} starts just past the last pixel.
    struct Case {
        int x, y, w, h;
    } cases[] = {
        {-20, 0, 10, kH}, {10, 0, 5, kH}, {0, -10, kW, 5}, {0, 7, kW, 3},  // wholly left, right, above, below
        {-30, -30, 10, 10}, {40, 40, 3, 3},                                // wholly beyond a corner
        {-3, -2, 5, 4}, {6, 4, 100, 100}, {2, 1, 3, 2},                    // cut at edges, and inside
        {0, 0, INT_MAX, INT_MAX}, {INT_MAX, 0, INT_MAX, 1}, {INT_MIN, 0, INT_MAX, kH},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {-5, 0, -3, kH}, {2, 1, 0, 3}, {2, 1, 3, 0}, {kW, kH, 1, 1},
    };
    hostsim::Host host;
    hostsim::Ref picture = host.newPicture(kW, kH);
    for (const Case& c : cases) {
        // The paper is laid again for each case, so ink from the case before cannot pass for a
        // result.
        host.fillRect(picture, 0, 0, kW, kH, kPaper);
        host.fillRect(picture, c.x, c.y, c.w, c.h, kInk);
        int wrong = 0;
        for (int y = 0; y < kH && wrong < 3; ++y)
            for (int x = 0; x < kW && wrong < 3; ++x) {
                // The far edge is summed in 64 bits, as INT_MAX + INT_MAX does not fit an int. For
                // x INT_MIN and width INT_MAX the edge is -1, so no pixel is inside.
                const bool inside = x >= c.x && int64_t{x} < int64_t{c.x} + c.w && y >= c.y && int64_t{y} < int64_t{c.y} + c.h;
                if (host.picturePixel(picture, x, y) != (inside ? kInk : kPaper)) {
                    ++wrong;
                    ADD_FAILURE() << "fillRect " << rectText(c.x, c.y, c.w, c.h) << ", pixel (" << x << ", " << y
                                  << ") should be " << (inside ? "ink" : "paper");
                }
            }
    }
    // The empty picture has no pixels at all; a fill anywhere leaves it so.
    hostsim::Ref empty = host.newPicture(0, 0);
    // In a picture with pixels this rectangle would cover (0, 0), so it is not skipped merely for
    // lying outside.
    host.fillRect(empty, -1, -1, 3, 3, kInk);
    EXPECT_EQ(host.pixels(empty).size(), 0u);
    host.release(empty);
    host.release(picture);
    EXPECT_EQ(host.report(), "");
}

TEST(HostSimDrawing, DrawPictureCopiesExactlyItsPartInsideTheTarget) {
    constexpr int kW = 8, kH = 6, kPw = 3, kPh = 2;
    constexpr uint32_t kPaper = 0xFFFFFF;
    // Each of the six picture pixels gets its own colour, none of them the paper's white: (1, 1)
    // gives 0x200020. A copy shifted by one pixel therefore fails, where a plain colour could
    // pass.
    auto ink = [](int x, int y) { return static_cast<uint32_t>(0x100000 * (x + 1) + 0x10 * (y + 1)); };
    // At {-2, -1} only the picture's last pixel is left, at the target's (0, 0). {5, 4} fits
    // exactly into the far corner, and {6, 5} keeps two pixels of the first row. At INT_MAX - 1
    // the start still fits an int, but the right edge does not.
    struct Case {
        int x, y;
    } cases[] = {{INT_MAX, 0}, {INT_MAX - 1, 0}, {0, INT_MAX}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN},
                 {-3, -2}, {-2, -1}, {5, 4}, {6, 5}, {2, 1}};
    hostsim::Host host;
    hostsim::Ref target = host.newPicture(kW, kH);
    hostsim::Ref picture = host.newPicture(kPw, kPh);
    host.fillPicture(picture, ink);
    for (const Case& c : cases) {
        host.fillRect(target, 0, 0, kW, kH, kPaper);
        host.drawPicture(target, picture, c.x, c.y);
        int wrong = 0;
        for (int y = 0; y < kH && wrong < 3; ++y)
            for (int x = 0; x < kW && wrong < 3; ++x) {
                // The target pixel is traced back to its place in the picture. With x 0 and a
                // start of INT_MIN that place is 2147483648, which needs 64 bits.
                const int64_t px = int64_t{x} - c.x, py = int64_t{y} - c.y;
                const bool inside = px >= 0 && px < kPw && py >= 0 && py < kPh;
                const uint32_t want = inside ? ink(static_cast<int>(px), static_cast<int>(py)) : kPaper;
                if (host.picturePixel(target, x, y) != want) {
                    ++wrong;
                    ADD_FAILURE() << "drawPicture at (" << c.x << ", " << c.y << "), pixel (" << x << ", " << y << ")";
                }
            }
    }
    host.release(picture);
    host.release(target);
    EXPECT_EQ(host.report(), "");
}

class HostSimSurfaceTest : public PluginTest {
protected:
    HostSimSurfaceTest() : PluginTest("tarnwick") {}
};

// The host's ctlPosSetter takes any value (the plug-in keeps its own to what fits); the rectangle
// keeps 16 bits, and no value overflows on the way.
TEST_F(HostSimSurfaceTest, ControlMovesKeepTheLow16BitsOfAnyValue) {
    constexpr int kLeft = 10, kTop = 20, kWidth = 100, kHeight = 50;
    struct Case {
        const char* property;
        int32_t value;
    } cases[] = {
        {"SurfaceTop", 2147483646}, {"SurfaceTop", INT_MIN},    {"SurfaceTop", -32769},   {"SurfaceLeft", INT_MAX},
        {"SurfaceLeft", 40000},     {"SurfaceLeft", -65536},    {"SurfaceWidth", INT_MAX}, {"SurfaceWidth", 65541},
        {"SurfaceHeight", 2147483600}, {"SurfaceHeight", 32767},
    };
    for (const Case& c : cases) {
        hostsim::Ref control = make("SpriteSurface");
        host.setBounds(control, kLeft, kTop, kWidth, kHeight);
        const std::string p = c.property;
        const int32_t selector = p == "SurfaceLeft" ? 0 : p == "SurfaceTop" ? 1 : p == "SurfaceWidth" ? 2 : 3;
        reinterpret_cast<void (*)(hostsim::Ref, int32_t, int32_t)>(host.resolve("ctlPosSetter"))(control, selector, c.value);
        int left = kLeft, top = kTop, right = kLeft + kWidth, bottom = kTop + kHeight;
        if (p == "SurfaceLeft") left = wrap16(c.value), right = wrap16(int64_t{wrap16(c.value)} + kWidth);
        if (p == "SurfaceTop") top = wrap16(c.value), bottom = wrap16(int64_t{wrap16(c.value)} + kHeight);
        if (p == "SurfaceWidth") right = wrap16(int64_t{kLeft} + c.value);
        if (p == "SurfaceHeight") bottom = wrap16(int64_t{kTop} + c.value);
        const host::HostRect b = host.bounds(control);
        const std::string what = p + " = " + std::to_string(c.value);
        EXPECT_EQ(b.left, left) << what;
        EXPECT_EQ(b.top, top) << what;
        EXPECT_EQ(b.right, right) << what;
        EXPECT_EQ(b.bottom, bottom) << what;
    }
    EXPECT_TRUE(host.protocolErrors().empty());
}

// Here the far edges are taken from the unwrapped position, which gives the same low 16 bits as
// wrapping first. In the last case left is 25536, top 4464, right 0 and bottom -28304.
TEST(HostSimBounds, SetBoundsKeepsTheLow16BitsOfAnyValue) {
    struct Case {
        int left, top, width, height;
    } cases[] = {{0, 0, INT_MAX, INT_MAX}, {INT_MAX, INT_MIN, INT_MAX, -1}, {-40000, 70000, 40000, 32768}};
    hostsim::Host host;
    host.loadPlugin("tarnwick");
    hostsim::Ref control = host.newInstance("SpriteSurface");
    for (const Case& c : cases) {
        host.setBounds(control, c.left, c.top, c.width, c.height);
        const host::HostRect b = host.bounds(control);
        const std::string what = "setBounds " + rectText(c.left, c.top, c.width, c.height);
        EXPECT_EQ(b.left, wrap16(c.left)) << what;
        EXPECT_EQ(b.top, wrap16(c.top)) << what;
        EXPECT_EQ(b.right, wrap16(int64_t{c.left} + c.width)) << what;
        EXPECT_EQ(b.bottom, wrap16(int64_t{c.top} + c.height)) << what;
    }
    host.release(control);
    EXPECT_EQ(host.report(), "");
}

// A control that moves or changes size has its old and new rectangles invalidated, as a window
// system does: at the next message, the part of the window that no control covers shows the
// window's background, the control redraws at its new place, and every other pixel keeps what it
// showed. Moves go through the setter that the plug-in calls (ctlPosSetter) and through the host's
// own placement.
TEST_F(HostSimSurfaceTest, AMovedControlRedrawsAtItsNewPlaceAndLeavesTheBackground) {
    constexpr int kW = 64, kH = 48;
    constexpr uint32_t kShown = 0x3060C0, kSurface = 0xC08040, kBackground = 0xFFFFFF;
    const struct Case {
        const char* name;
        int left, top, width, height;  // after the move, from (10, 8) 30 x 20
        int selector;                  // 0 to 3: one bound through ctlPosSetter; -1: all through the host's placement
    } cases[] = {
        {"narrower", 10, 8, 12, 20, 2},   {"lower", 10, 8, 30, 5, 3},     {"right a little", 25, 8, 30, 20, 0},
        {"up a little", 10, 2, 30, 20, 1}, {"far away", 500, 8, 30, 20, 0}, {"partly off the window", -20, 8, 30, 20, 0},
        {"wider", 10, 8, 60, 20, 2},       {"diagonally", 20, 15, 30, 20, -1}, {"smaller inside", 14, 10, 5, 5, -1},
        {"nowhere", 10, 8, 0, 0, -1},
    };
    host.openWindow(kW, kH);
    hostsim::Ref backdrop = hold(host.newPicture(80, 60));
    host.fillPicture(backdrop, [](int, int) { return kSurface; });
    auto setter = reinterpret_cast<void (*)(hostsim::Ref, int32_t, int32_t)>(host.resolve("ctlPosSetter"));
    for (const Case& c : cases) {
        hostsim::Ref control = make("SpriteSurface");
        host.setBounds(control, 10, 8, 30, 20);
        host.behave(control, host::kOpenSlot);
        host.set(control, "Depth", 32);
        host.set(control, "Backdrop", word(backdrop));
        // Distinct pixels everywhere, the control's included, so that a pixel changed in error shows.
        host.fillPicture(host.window(), [](int x, int y) { return kShown + static_cast<uint32_t>(x * 64 + y); });
        const std::vector<uint32_t> before = host.pixels(host.window());
        if (c.selector < 0) host.setBounds(control, c.left, c.top, c.width, c.height);
        else setter(control, c.selector, std::vector<int>{c.left, c.top, c.width, c.height}[c.selector]);
        const host::HostRect b = host.bounds(control);
        ASSERT_EQ(std::vector<int>({b.left, b.top, b.right, b.bottom}),
                  std::vector<int>({c.left, c.top, c.left + c.width, c.top + c.height})) << c.name;
        EXPECT_EQ(host.pixels(host.window()), before) << c.name << ": nothing is painted before the message is taken";
        EXPECT_EQ(host.pumpMessages(), 1) << c.name << ": one paint message";
        const std::vector<uint32_t> after = host.pixels(host.window());
        int wrong = 0;
        for (int y = 0; y < kH && wrong < 3; ++y)
            for (int x = 0; x < kW && wrong < 3; ++x) {
                const bool wasThere = x >= 10 && x < 40 && y >= 8 && y < 28;
                const bool isThere = x >= c.left && x < c.left + c.width && y >= c.top && y < c.top + c.height;
                const uint32_t want = isThere ? kSurface : wasThere ? kBackground : before[y * kW + x];
                if (after[y * kW + x] != want) {
                    ++wrong;
                    ADD_FAILURE() << c.name << ": pixel (" << x << ", " << y << ") should "
                                  << (isThere ? "show the surface" : wasThere ? "show the background" : "be as it was");
                }
            }
        host.behave(control, host::kCloseSlot);
        drop(control);
    }
}

// What a move uncovers is painted once for every open control there: each redraws wholly, a control
// that the invalid area does not meet is left alone, and many moves before the message is taken are
// one paint. A control that has not opened, or has closed, shows nothing and leaves nothing.
TEST_F(HostSimSurfaceTest, AControlUncoveredByAMoveIsAskedToRedraw) {
    constexpr uint32_t kUnder = 0x10A020, kMoved = 0xA01020, kApart = 0x2010A0, kOld = 0x123456;
    host.openWindow(64, 48);
    hostsim::Ref under = make("SpriteSurface"), moved = make("SpriteSurface"), apart = make("SpriteSurface");
    for (auto [control, left, top, width, height, colour] :
         {std::tuple{under, 30, 0, 30, 30, kUnder}, {moved, 0, 0, 40, 20, kMoved}, {apart, 0, 40, 10, 8, kApart}}) {
        host.setBounds(control, left, top, width, height);
        host.behave(control, host::kOpenSlot);
        hostsim::Ref backdrop = hold(host.newPicture(64, 48));
        host.fillPicture(backdrop, [colour = colour](int, int) { return colour; });
        host.set(control, "Depth", 32);
        host.set(control, "Backdrop", word(backdrop));
    }
    EXPECT_EQ(host.pumpMessages(), 0) << "placed before they opened, they left nothing";
    host.fillRect(host.window(), 0, 0, 64, 48, kOld);
    for (int top : {22, 24, 25}) host.setBounds(moved, 0, top, 40, 5);
    EXPECT_EQ(host.pumpMessages(), 1) << "three moves, one paint message";
    const struct {
        int x, y;
        uint32_t colour;
        const char* what;
    } places[] = {
        {35, 5, kUnder, "the control that the move uncovered"},
        {55, 28, kUnder, "that control where the move uncovered nothing: it redraws wholly"},
        {5, 5, hostsim::Host::kWindowBackground, "the area left, where no control is"},
        {5, 26, kMoved, "the moved control at its new place"},
        {5, 44, kOld, "a control that the invalid area does not meet"},
        {62, 40, kOld, "the window away from the move"},
    };
    for (const auto& p : places) EXPECT_EQ(host.windowPixel(p.x, p.y), p.colour) << p.what;
    for (hostsim::Ref control : {under, moved, apart}) host.behave(control, host::kCloseSlot);
    host.fillRect(host.window(), 0, 0, 64, 48, kOld);
    host.setBounds(apart, 0, 40, 1, 1);
    EXPECT_EQ(host.pumpMessages(), 0) << "a closed control invalidates nothing";
    EXPECT_EQ(host.windowPixel(6, 44), kOld) << "a closed control shows nothing, and leaves nothing";
}

// A real window asked for where none can be made (natively always; under Wine without a display) is
// the memory window, which says why and keeps the scripted keys; where one is made, it is live and
// the keys and the button are the user's alone.
TEST(HostSimWindow, ARealWindowIsLiveWithTheUsersInputOrTheMemoryWindowSayingWhy) {
    hostsim::Host host;
    host.openWindow(64, 48, "hostsim_test window", hostsim::Host::WindowKind::Real);
    if (host.windowIsReal()) {
        EXPECT_TRUE(host.windowLive());
        EXPECT_FALSE(host.setKey('Z', true));
        EXPECT_FALSE(host.setMouseButton(true));
    } else {
        EXPECT_FALSE(host.windowLive());
        EXPECT_NE(host.windowNote(), "");
        EXPECT_TRUE(host.setKey('Z', true));
        EXPECT_TRUE(host.setKey('Z', false));
    }
    host.fillRect(host.window(), 10, 10, 5, 5, 0x204060);
    EXPECT_EQ(host.windowPixel(12, 12), 0x204060u) << "what the host draws into the window, it reads back";
    EXPECT_EQ(host.report(), "");
}

class HostSimQuorlinTest : public PluginTest {
protected:
    HostSimQuorlinTest() : PluginTest("quorlin") {}
};

// A Quorlin dropped with its last Str keeps that string's lock; when the program lets the string go
// anyway, the string is freed with a balance of one. Its address, handed out again, is a new
// string's, which owes nothing.
TEST_F(HostSimQuorlinTest, AFreedReferenceLeavesNoBalanceForTheNextObjectAtItsAddress) {
    hostsim::Ref q = host.newInstance("Quorlin");
    hostsim::Ref s = host.newString("kept");
    // Setting Str makes the plug-in lock the string, which now has two holders: this test and the
    // Quorlin.
    host.set(q, "Str", word(s));
    ASSERT_EQ(host.balance(s), 1);
    host.release(q);
    // This gives back the test's own reference; the string lives on through the plug-in's lock
    // until the next release.
    host.release(s);
    host.release(s);  // stands in for the lock the plug-in never gives back
    ASSERT_FALSE(host.alive(s));
    // The freed reference serves only as a key from here on; it is looked up and compared.
    EXPECT_EQ(host.balance(s), 0) << "the balance went with the object";
    // Where the allocator hands the address out again soon (it does without a sanitizer's quarantine),
    // the object there starts from nothing.
    std::vector<hostsim::Ref> made;
    // Each new string stays held in the list, so the allocator cannot hand out one address twice
    // and must move on, for at most 64 tries. The test for an empty list comes first because
    // back() needs an element; the first round adds one, so the call below the loop is valid too.
    for (int i = 0; i < 64 && (made.empty() || made.back() != s); ++i) made.push_back(host.newString("next"));
    if (made.back() == s) {
        EXPECT_EQ(host.balance(s), 0) << "a new string at a reused address";
    }
    for (hostsim::Ref m : made) host.release(m);
    EXPECT_EQ(host.report(), "");
}

TEST(HostSimLocks, ALockOrUnlockOfAFreedReferenceIsAnErrorAndCountsNothing) {
    // The four rows pair lock and unlock with object and string, as each of these entries reports
    // under its own name.
    struct Case {
        bool lock, isString;
        const char* error;
    } cases[] = {
        {true, false, "REALLockObject of a reference that is not alive"},
        {false, false, "REALUnlockObject of a reference that is not alive"},
        {true, true, "REALLockString of a reference that is not alive"},
        {false, true, "REALUnlockString of a reference that is not alive"},
    };
    for (const Case& c : cases) {
        // A host of its own for each case keeps the error list to that one call, so the whole list
        // can be compared.
        hostsim::Host host;
        hostsim::Ref ref = c.isString ? host.newString("gone") : host.newObject("gone");
        host.release(ref);
        if (c.lock) host.pluginLock(ref, c.isString);
        else host.pluginUnlock(ref, c.isString);
        EXPECT_EQ(host.protocolErrors(), std::vector<std::string>{c.error}) << c.error;
        // A counted lock would show here as 1 and a counted unlock as -1.
        EXPECT_EQ(host.balance(ref), 0) << c.error;
        // The expected error is cleared before the host goes out of scope at the end of the round.
        host.clearProtocolErrors();
    }
}

TEST(HostSimDebugOutput, ANewHostStartsWithoutTheOutputOfEarlierHosts) {
    {
        // The inner block ends this host's life before the second one is made, so the two never
        // overlap.
        hostsim::Host first;
        OutputDebugStringA("from the first host");
        ASSERT_EQ(first.debugOutput(), std::vector<std::string>{"from the first host"});
    }
    hostsim::Host second;
    EXPECT_TRUE(second.debugOutput().empty());
    // The second host could look empty by merely skipping older entries, so the store shared by
    // the process is checked as well.
    EXPECT_TRUE(hostsim::capturedDebugOutput().empty()) << "the process keeps nothing of the first host's output";
    // The Windows call names no host, so the text lands in the shared store; clearing through the
    // host must empty that store.
    OutputDebugStringA("from the second host");
    second.clearDebugOutput();
    EXPECT_TRUE(hostsim::capturedDebugOutput().empty()) << "a cleared output is let go, not hidden";
}
