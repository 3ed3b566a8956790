// --record and a key script's button: a session's keys written as the plug-in read them replay frame for frame.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "HostSim.h"
#include "LuaHost.h"
#include "support/LuaTest.h"

namespace {

// Runs a chunk in a host of its own (recording to `record` when given) and answers what it returns.
std::string play(const std::string& chunk, const std::string& record = "") {
    hostsim::Host host;
    host.loadPlugin("tarnwick");
    luahost::Options options;
    options.window = false;
    options.recordPath = record;
    std::string out, error;
    {
        luahost::LuaHost lua(host, options);
        if (!lua.runString("result = (function() " + chunk + " end)()", "session.lua", error)) return "error: " + error;
        lua_State* L = lua.state();
        lua_getglobal(L, "result");
        out = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no result)";
        lua_pop(L, 1);
        lua.finish();
    }
    EXPECT_EQ(host.report(), "");
    return out;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What KeyTest answers for Up, Right, Space and Shift at each frame.
const char* const kTrace =
    "local function trace(c) return (c:KeyTest(126) and 'U' or '-') .. (c:KeyTest(124) and 'R' or '-') ..\n"
    "  (c:KeyTest(49) and 'S' or '-') .. (c:KeyTest(56) and 'H' or '-') end\n";

// The keyboard of a session stands here in host.setKey from the handlers (and before the Run), as
// the live window's keys would come between frames; each case's steps are {frame, key, down}, with
// frame 0 before the Run.
TEST(LuaRecordTest, ARecordedSessionReplaysFrameForFrame) {
    const struct {
        const char* name;
        const char* steps;
        const char* recorded;  // the recording's steps, past its first line
    } cases[] = {
        {"a key held a while", "{3, 'Right', true}, {6, 'Right', false}", "3 Right down\n6 Right up\n"},
        {"held before the Run", "{0, 'Up', true}, {4, 'Up', false}", "0 Up down\n4 Up up\n"},
        {"two keys in one frame", "{2, 'Space', true}, {2, 'Right', true}, {5, 'Space', false}, {7, 'Right', false}",
         "2 Space down\n2 Right down\n5 Space up\n7 Right up\n"},
        {"pressed and let go between two reads", "{3, 'Space', true}, {3, 'Space', false}, {5, 'Up', true}", "5 Up down\n"},
        {"a side's key as its key", "{2, 'LeftShift', true}, {4, 'LeftShift', false}", "2 Shift down\n4 Shift up\n"},
    };
    const std::string file = testing::TempDir() + "session.keys";
    for (const auto& c : cases) {
        const std::string session = std::string(kTrace) + "local steps, seen, n = {" + c.steps + "}, {}, 0\n" +
                                    "local function press(frame) for _, s in ipairs(steps) do if s[1] == frame then host.setKey(s[2], s[3]) end end end\n"
                                    "local surface = SpriteSurface()\n"
                                    "surface.NextFrame = function(c) n = n + 1 seen[n] = trace(c) press(n) if n == 9 then c:Stop() end end\n"
                                    "press(0) surface:Run()\n"
                                    "for _, k in ipairs{'Up', 'Right', 'Space', 'LeftShift'} do host.setKey(k, false) end\n"
                                    "return table.concat(seen, ' ')";
        const std::string live = play(session, file);
        const std::string text = fileText(file);
        ASSERT_EQ(text.rfind("# ", 0), 0u) << c.name << ": " << text;
        EXPECT_EQ(text.substr(text.find('\n') + 1), c.recorded) << c.name;
        const std::string replay = play(std::string(kTrace) + "local keys, seen, n = host.keyScript([[" + file + "]]), {}, 0\n"
                                        "local surface = SpriteSurface()\n"
                                        "surface.NextFrame = function(c) n = n + 1 seen[n] = trace(c) keys(n) if n == 9 then c:Stop() end end\n"
                                        "keys(0) surface:Run()\n"
                                        "for _, k in ipairs{'Up', 'Right', 'Space', 'Shift'} do host.setKey(k, false) end\n"
                                        "return table.concat(seen, ' ')");
        EXPECT_EQ(replay, live) << c.name;
        EXPECT_NE(live.find_first_not_of("- "), std::string::npos) << c.name << ": some key was seen";
    }
}

// A key script's Button: a press and a release in one frame are a click to the loop; a press alone
// holds the button until its release.
TEST_F(LuaTest, AKeyScriptsButtonClicksOrHolds) {
    const struct {
        const char* name;
        const char* steps;
        const char* want;  // frames of a ClickToStop Run, then of the next, which stops itself at 5
    } cases[] = {
        {"a click in frame 3", "{3, 'Button', 'down'}, {3, 'Button', 'up'}", "3 5"},
        {"held from frame 2 to 8", "{2, 'Button', 'down'}, {8, 'Button', 'up'}", "2 1"},
        {"let go before a loop saw it", "{2, 'Button', true}, {2, 'Button', false}, {2, 'Button', true}, {2, 'Button', false}", "2 5"},
        {"an Up without a Down", "{2, 'Button', 'up'}", "5 5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(eval(std::string("local keys = host.keyScript{") + c.steps + "}\n"
                       "local s = SpriteSurface{ClickToStop = true} n = 0\n"
                       "s.NextFrame = function(c) n = n + 1 keys(n) if n == 5 then c:Stop() end end s:Run() local first = n\n"
                       "n = 0 s.NextFrame = function(c) n = n + 1 if n == 5 then c:Stop() end end s:Run()\n"
                       "host.setButton(false) host.close(s) return first .. ' ' .. n"),
                  c.want)
            << c.name;
    }
    EXPECT_NE(eval("host.keyScript{{1, 'Button', 'sideways'}}").find("a key goes down"), std::string::npos);
}

}  // namespace
