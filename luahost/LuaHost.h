// The scripting host: Lua 5.4 programs that drive the loaded plug-ins through their registered records.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HostSim.h"
#include "Model.h"

struct lua_State;

namespace luahost {

struct Options {
    // The script's arguments, arg[1] onwards; arg[0] is the script itself.
    std::vector<std::string> args;
    // A live window where a display is present; without one, keys come only from the script.
    bool window = true;
    // The live window's overlay of what each frame cost, shown from the start (F2 shows and hides it).
    bool overlay = false;
    std::string title = "Tarnwick play";
    // Every line of debugger output as it comes; unset, each is printed as "debugger: LINE".
    std::function<void(const std::string& line)> debugLine;
    // Every warning of the host to the program (a surface that shows nothing, say); unset, each is
    // written to standard error as "tarnwick_play: warning: TEXT".
    std::function<void(const std::string& text)> warningLine;
    // When above 0, each Run is stopped once it has made this many frames, or run this many seconds,
    // and says so (tarnwick_play's --frames and --seconds).
    int runFrames = 0;
    double runSeconds = 0;
    // When set, the keys and clicks of the session are written there as a key script (--record),
    // and what the window shows at every `captureEvery`th frame as an animated GIF (--capture).
    std::string recordPath;
    std::string capturePath;
    int captureEvery = 1;
};

class LuaHost {
public:
    // Binds every class, control, member and global method that the host's plug-ins registered.
    // Throws ModelError when a declaration does not parse or names an unknown type.
    explicit LuaHost(hostsim::Host& host, Options options = {});
    ~LuaHost();
    LuaHost(const LuaHost&) = delete;
    LuaHost& operator=(const LuaHost&) = delete;

    // Runs a script; false with the error and its traceback in `error` when it failed.
    bool runFile(const std::string& path, std::string& error);
    bool runString(const std::string& chunk, const std::string& name, std::string& error);

    // The end of the program: every control closed, the Lua state closed (so that its collector
    // gives back every reference the script held), and what the plug-ins alone still hold let go,
    // as unloading them would. After it the host's report names only what is unbalanced. The
    // destructor calls it; a second call does nothing.
    void finish();
    // The labels of what finish() found held by the plug-ins alone, and let go.
    const std::vector<std::string>& keptAtExit() const;

    // While the live window is open, waits until it is closed.
    void waitForWindowClose();
    bool liveWindowOpen() const;
    // Whether the error that ended a script came only from the user's close of the live window: the
    // script used a control that closed with it.
    bool endedByWindowClose(const std::string& error) const;

    // Ctrl-C: ends a Run under way, or the script's Lua code, with the Lua error "interrupted" and
    // its traceback. Only sets flags, so a signal handler may call it.
    void interrupt();
    // Whether interrupt() was called.
    bool interrupted() const;

    lua_State* state() const;
    const Model& model() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace luahost
