// The scripting host's long run: a script that makes and drops pictures, sprites and surfaces for
// 20 000 frames holds, after each surface's last frame, the GDI objects and host objects it held
// after its first.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <standin/extras.h>

#include <string>
#include <vector>

#include "HostSim.h"
#include "LuaHost.h"

namespace {

struct Held {
    int frame;
    standin::GdiObjectCounts gdi;
    size_t hostObjects;
    int locks;  // held by plug-in code
};

// The object count and the lock sum start at 0 and grow over the live objects; the GDI counts are
// taken first, in the initialiser.
Held held(hostsim::Host& host, int frame) {
    Held h{frame, standin::gdiObjectCounts(), 0, 0};
    for (hostsim::Ref ref : host.liveObjects()) {
        ++h.hostObjects;
        h.locks += host.balance(ref);
    }
    return h;
}

// A lua_CFunction is a plain function pointer and cannot capture, so the test hands its locals to
// sample through these two pointers. They must be set before the script runs.
std::vector<Held>* gSamples = nullptr;
hostsim::Host* gHost = nullptr;

// Called from the script with the frame number. An argument that is no integer raises a Lua error
// before anything is stored; returning 0 gives the script no values.
int sample(lua_State* L) {
    gSamples->push_back(held(*gHost, static_cast<int>(luaL_checkinteger(L, 1))));
    return 0;
}

TEST(LuaSoak, AfterEachSurfacesLastFrameTheScriptHoldsWhatItHeldAfterItsFirst) {
    hostsim::Host host;
    host.loadPlugin("tarnwick");
    host.loadPlugin("quorlin");
    std::vector<Held> samples;
    gSamples = &samples;
    gHost = &host;
    luahost::Options options;
    options.window = false;
    options.args = {"--frames", "20000"};
    std::vector<std::string> lines;
    options.debugLine = [&](const std::string& line) { lines.push_back(line); };
    {
        // The inner block destroys the LuaHost before host.report() is read below, while the host
        // itself lives on.
        luahost::LuaHost lua(host, options);
        lua_register(lua.state(), "sample", sample);
        std::string error;
        ASSERT_TRUE(lua.runFile(TARNWICK_SOAK_SCRIPT, error)) << error;
        lua.finish();
    }
    EXPECT_EQ(host.report(), "");
    // The streamed text is evaluated only on failure, so front() is not called on an empty vector.
    EXPECT_TRUE(lines.empty()) << "debugger output: " << lines.front();
    ASSERT_EQ(samples.size(), 21u) << "after the first frame, and after each of the 20 surfaces' last";
    EXPECT_EQ(samples.back().frame, 20000);
    const Held& first = samples.front();
    EXPECT_EQ(first.frame, 1);
    // A baseline without DIB sections would let the comparisons below pass on nothing.
    EXPECT_GT(first.gdi.dibSections, 0u);
    // Comparing with the first sample, not the previous one, makes any drift fail, growth and
    // shrinkage alike.
    for (const Held& s : samples) {
        EXPECT_EQ(s.gdi, first.gdi) << "frame " << s.frame << ": " << standin::describe(s.gdi) << ", after the first "
                                    << standin::describe(first.gdi);
        EXPECT_EQ(s.hostObjects, first.hostObjects) << "frame " << s.frame;
        EXPECT_EQ(s.locks, first.locks) << "frame " << s.frame;
    }
    gSamples = nullptr;
    gHost = nullptr;
}

}  // namespace
