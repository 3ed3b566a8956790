// Test fixture: the scripting host on both plug-ins without a live window, chunks run in it, and a lock check at the end.
#pragma once

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "HostSim.h"
#include "LuaHost.h"

class LuaTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.loadPlugin("tarnwick");
        host.loadPlugin("quorlin");
        luahost::Options options;
        options.window = false;
        options.debugLine = [this](const std::string& line) { lines.push_back(line); };
        options.warningLine = [this](const std::string& text) { warnings.push_back(text); };
        lua = std::make_unique<luahost::LuaHost>(host, options);
    }
    void TearDown() override {
        lua->finish();
        EXPECT_EQ(host.report(), "");
    }

    // Runs a chunk and answers its result as text, or "error: " and the message.
    std::string eval(const std::string& code) {
        lua_State* L = lua->state();
        const int top = lua_gettop(L);
        std::string out;
        if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK)
            out = std::string("error: ") + lua_tostring(L, -1);
        else
            out = luaL_tolstring(L, -1, nullptr);
        lua_settop(L, top);
        return out;
    }
    // Runs a chunk as the program does; the error with its traceback, or "" when it ran through.
    std::string run(const std::string& code) {
        std::string error;
        return lua->runString(code, "case.lua", error) ? "" : error;
    }

    hostsim::Host host;
    std::vector<std::string> lines;
    std::vector<std::string> warnings;
    std::unique_ptr<luahost::LuaHost> lua;
};
