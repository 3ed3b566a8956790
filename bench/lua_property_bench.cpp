// Property writes from Lua (X and Y of 1000 sprites in a loop) beside the C++ host simulator's writes by name.
#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "HostSim.h"
#include "LuaHost.h"

namespace {

using hostsim::Ref;
using Clock = std::chrono::steady_clock;

// The Lua script below spells out the same 1000, so the two must change together: trial() divides
// by this constant and the final check uses it as an index into the Lua table.
constexpr int kSprites = 1000;
constexpr int kRounds = 200;  // frames of moves a trial
constexpr int kTrials = 9;

// Sorts its own copy, so the caller's list keeps its order. With the 9 trials the result is v[4],
// the true middle; an empty list would be read out of bounds.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    hostsim::Host host;
    host.loadPlugin("tarnwick");
    host.loadPlugin("quorlin");
    luahost::Options options;
    options.window = false;
    luahost::LuaHost lua(host, options);
    lua_State* L = lua.state();

    // The same scene for both: 1000 sprites of one picture on a surface.
    const char* setUp =
        "surface = SpriteSurface{Depth = 32} local p = Picture(8, 8) sprites = {}\n"
        "for i = 1, 1000 do sprites[i] = surface:NewSprite(p, 0, 0) end\n"
        "function move(frame) for i = 1, #sprites do local s = sprites[i] s.X = i + frame s.Y = frame - i end end\n"
        "function look(frame) local sum = 0 for i = 1, #sprites do local s = sprites[i] sum = sum + s.X + s.Y end return sum end";
    if (luaL_dostring(L, setUp) != LUA_OK) {
        std::fprintf(stderr, "lua_property_bench: %s\n", lua_tostring(L, -1));
        return 1;
    }
    Ref picture = host.newPicture(8, 8);
    Ref control = host.newInstance("SpriteSurface");
    host.set(control, "Depth", 32);
    host.behave(control, host::kOpenSlot);
    std::vector<Ref> sprites;
    for (int i = 0; i < kSprites; ++i)
        sprites.push_back(reinterpret_cast<Ref>(host.call(control, "NewSprite", {reinterpret_cast<intptr_t>(picture), 0, 0})));

    // Calls a global Lua function with the frame number and asks for one result. `move` returns
    // nothing, which lua_pcall fills up with nil, so the single pop leaves the stack level for
    // both `move` and `look`. A Lua error ends the program.
    auto luaCall = [&](const char* function, int frame) {
        lua_getglobal(L, function);
        lua_pushinteger(L, frame);
        if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
            std::fprintf(stderr, "lua_property_bench: %s\n", lua_tostring(L, -1));
            std::exit(1);
        }
        lua_pop(L, 1);
    };
    // Nanoseconds per property access over one trial; `body` makes one frame of 2 x 1000 accesses.
    auto trial = [&](const auto& body) {
        const auto start = Clock::now();
        for (int frame = 0; frame < kRounds; ++frame) body(frame);
        // The divisor is 2 x 1000 x 200 = 400,000 accesses a trial, so a trial of 40 ms comes out
        // as 100 ns per access.
        return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / (2.0 * kSprites * kRounds);
    };
    std::vector<double> luaWrites, cppWrites, luaReads, cppReads;
    // Read into somewhere the compiler must keep, so that the C++ reads are made.
    volatile intptr_t sink = 0;
    // The four kinds of access take turns within each trial, so a slow spell of the machine tends
    // to touch them all rather than one side of the ratio.
    for (int t = 0; t < kTrials; ++t) {
        luaWrites.push_back(trial([&](int frame) { luaCall("move", frame); }));
        cppWrites.push_back(trial([&](int frame) {
            for (int i = 0; i < kSprites; ++i) {
                // Lua counts sprites from 1 and C++ from 0; the extra 1 here and in Y gives both
                // sides the same values for the same sprite.
                host.set(sprites[i], "X", i + 1 + frame);
                host.set(sprites[i], "Y", frame - i - 1);
            }
        }));
        luaReads.push_back(trial([&](int frame) { luaCall("look", frame); }));
        cppReads.push_back(trial([&](int) {
            for (int i = 0; i < kSprites; ++i) sink = sink + host.get(sprites[i], "X") + host.get(sprites[i], "Y");
        }));
    }

    // The writes landed where they were meant to, on both sides.
    lua_getglobal(L, "sprites");
    // Lua's table starts at 1, so index kSprites is the last sprite, the counterpart of
    // sprites.back(). Table, sprite and X are then on the stack, hence the pop of three.
    lua_rawgeti(L, -1, kSprites);
    lua_getfield(L, -1, "X");
    const lua_Integer luaX = lua_tointeger(L, -1);
    lua_pop(L, 3);
    const intptr_t cppX = host.get(sprites.back(), "X");
    // The last round is frame 199, so the last sprite's X must be 1000 + 199 = 1199 on both sides.
    if (luaX != kSprites + kRounds - 1 || cppX != kSprites + kRounds - 1) {
        std::fprintf(stderr, "lua_property_bench: the last sprite's X is %lld through Lua and %ld through C++, not %d\n",
                     static_cast<long long>(luaX), static_cast<long>(cppX), kSprites + kRounds - 1);
        return 1;
    }

    const double luaWrite = median(luaWrites), cppWrite = median(cppWrites);
    std::printf("lua_property_write %.1f ns\n", luaWrite);
    std::printf("cpp_property_write_by_name %.1f ns\n", cppWrite);
    std::printf("lua_to_cpp_write_ratio %.2f x\n", luaWrite / cppWrite);
    std::printf("lua_property_read %.1f ns\n", median(luaReads));
    std::printf("cpp_property_read_by_name %.1f ns\n", median(cppReads));

    // The surface is closed, this function's own references are released and Lua is finished
    // before the report is taken, since anything still held at that point fails the run.
    host.behave(control, host::kCloseSlot);
    for (Ref s : sprites) host.release(s);
    host.release(control);
    host.release(picture);
    lua.finish();
    const std::string held = host.report();
    if (!held.empty()) {
        std::fprintf(stderr, "lua_property_bench: not given back:\n%s", held.c_str());
        return 1;
    }
    return 0;
}
