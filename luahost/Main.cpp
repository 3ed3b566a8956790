// tarnwick_play: runs a Lua program on both plug-ins, loaded from their library files into the host simulator.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "LuaHost.h"

namespace {

void usage(FILE* to) {
    std::fprintf(to,
                 "usage: tarnwick_play [--no-window] [--hold] [--overlay] [--frames N] [--seconds S] [--record FILE] [--capture FILE.gif]\n"
                 "                     [--capture-every N] [--plugins FOLDER] SCRIPT.lua [ARGUMENTS...]\n"
                 "  --no-window      no live window even where a display is present: keys come from the script\n"
                 "  --hold           keep the live window on its last picture until it is closed\n"
                 "  --overlay        show what each frame cost over the live window (F2 shows and hides it)\n"
                 "  --frames N       stop every Run once it has made N frames\n"
                 "  --seconds S      stop every Run once it has run S seconds\n"
                 "  --record FILE    write the session's keys and clicks to FILE as a key script, for host.keyScript(FILE)\n"
                 "  --capture FILE.gif  write what the window shows, frame by frame, to an animated GIF\n"
                 "  --capture-every N   put every Nth frame in the GIF (default 1)\n"
                 "  --plugins FOLDER load the plug-ins from there (default: beside the program)\n"
                 "The script finds its ARGUMENTS in arg[1], arg[2], ...\n"
                 "Ctrl-C ends the script with the error \"interrupted\" (exit status 130); a second one ends the program at once.\n");
}

// The file name comes from hostsim::pluginPath either way; a given folder replaces only the
// directory part. With folder "out", a default of "bin/x.so" becomes "out/x.so".
std::string pluginFile(const std::string& folder, const std::string& name) {
    const std::string beside = hostsim::pluginPath(name);
    if (folder.empty()) return beside;
    return (std::filesystem::path(folder) / std::filesystem::path(beside).filename()).string();
}

// A number from 0 for an option; false when the text is none.
bool optionNumber(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && out >= 0;
}

luahost::LuaHost* gInterruptible = nullptr;

void onInterrupt(int) {
    std::signal(SIGINT, SIG_DFL);  // a second Ctrl-C ends the program at once
    if (gInterruptible) gInterruptible->interrupt();
}

// The exit status of a program ended by Ctrl-C.
constexpr int kInterruptedStatus = 130;

}  // namespace

int main(int argc, char** argv) {
    luahost::Options options;
    bool hold = false;
    std::string plugins, script;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--no-window") {
            options.window = false;
        } else if (a == "--hold") {
            hold = true;
        } else if (a == "--overlay") {
            options.overlay = true;
        } else if ((a == "--record" || a == "--capture") && i + 1 < argc) {
            (a == "--record" ? options.recordPath : options.capturePath) = argv[++i];
        } else if (a == "--capture-every" && i + 1 < argc) {
            double n = 0;
            if (!optionNumber(argv[++i], n) || n != static_cast<int>(n) || n < 1) {
                std::fprintf(stderr, "tarnwick_play: --capture-every takes a number from 1, not %s\n", argv[i]);
                return 2;
            }
            options.captureEvery = static_cast<int>(n);
        } else if (a == "--plugins" && i + 1 < argc) {
            plugins = argv[++i];
        } else if ((a == "--frames" || a == "--seconds") && i + 1 < argc) {
            double n = 0;
            if (!optionNumber(argv[++i], n) || (a == "--frames" && (n != static_cast<int>(n) || n < 1))) {
                std::fprintf(stderr, "tarnwick_play: %s takes a number%s, not %s\n", a.c_str(), a == "--frames" ? " from 1" : " from 0", argv[i]);
                return 2;
            }
            if (a == "--frames") options.runFrames = static_cast<int>(n);
            else options.runSeconds = n;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "tarnwick_play: unknown option %s\n", a.c_str());
            usage(stderr);
            return 2;
        } else {
            script = a;
            break;
        }
    }
    if (script.empty()) {
        usage(stderr);
        return 2;
    }
    for (++i; i < argc; ++i) options.args.push_back(argv[i]);
    options.title = std::filesystem::path(script).stem().string();

    try {
        hostsim::Host host;
        for (const char* plugin : {"tarnwick", "quorlin"}) {
            const std::string path = pluginFile(plugins, plugin);
            try {
                host.load(path);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "tarnwick_play: the %s plug-in could not be loaded: %s\n", plugin, e.what());
                return 3;
            }
        }
        int status = 0;
        {
            std::unique_ptr<luahost::LuaHost> lua;
            try {
                lua = std::make_unique<luahost::LuaHost>(host, options);
            } catch (const luahost::ModelError& e) {
                std::fprintf(stderr, "tarnwick_play: the plug-ins' records cannot be bound:\n%s", e.what());
                return 3;
            }
            std::string error;
            gInterruptible = lua.get();
            std::signal(SIGINT, onInterrupt);
            const bool ran = lua->runFile(script, error);
            if (!ran && lua->endedByWindowClose(error)) {
                // Closing the window is how a user ends a game: no fault of the script's, and no traceback.
                std::fflush(stdout);
                std::fprintf(stderr, "tarnwick_play: the window was closed, which ended the program (%s)\n",
                             error.substr(0, error.find('\n')).c_str());
            } else if (!ran) {
                std::fflush(stdout);
                std::fprintf(stderr, "tarnwick_play: %s\n", error.c_str());
                status = 1;
            } else if (hold && lua->liveWindowOpen()) {
                std::printf("the window holds its last picture; close it to end\n");
                std::fflush(stdout);
                lua->waitForWindowClose();
                std::printf("window closed\n");
            }
            std::signal(SIGINT, SIG_DFL);
            gInterruptible = nullptr;
            lua->finish();
            if (lua->interrupted()) status = kInterruptedStatus;
        }
        std::fflush(stdout);
        const std::string held = host.report();
        if (!held.empty()) {
            std::fprintf(stderr, "tarnwick_play: the host simulator reports what was not given back:\n%s", held.c_str());
            return 1;
        }
        return status;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "tarnwick_play: %s\n", e.what());
        return 1;
    }
}
