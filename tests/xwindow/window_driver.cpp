// Opens the host's window (real where it can be) with one SpriteSurface and runs it, printing what the X tests check.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "HostSim.h"

namespace {

struct Options {
    std::string title = "hostsim window";
    bool real = true;
    int depth = 32;
    int frameSpeed = 1;
    bool clickToStop = false;
    double seconds = 30;     // the Run ends after this long at most
    bool move = false;       // a sprite crosses the surface every frame
    int watchKey = -1;       // a host key code whose KeyTest answer is printed when it changes
    std::string png;         // where the window's picture goes after the first frame (the memory run's reference)
};

// The window is larger than the surface, so that the background shows on two sides.
constexpr int kWindowWidth = 360, kWindowHeight = 280;
constexpr int kLeft = 20, kTop = 16, kWidth = 320, kHeight = 240;

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--memory") o.real = false;
        else if (a == "--click-to-stop") o.clickToStop = true;
        else if (a == "--move") o.move = true;
        else if (a == "--title" && more) o.title = argv[++i];
        else if (a == "--depth" && more) o.depth = std::atoi(argv[++i]);
        else if (a == "--frame-speed" && more) o.frameSpeed = std::atoi(argv[++i]);
        else if (a == "--seconds" && more) o.seconds = std::atof(argv[++i]);
        else if (a == "--watch-key" && more) o.watchKey = std::atoi(argv[++i]);
        else if (a == "--png" && more) o.png = argv[++i];
        else return false;
    }
    return true;
}

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: window_driver [--memory] [--title T] [--depth D] [--frame-speed S] [--click-to-stop]\n"
                     "                     [--seconds S] [--move] [--watch-key CODE] [--png FILE]\n");
        return 2;
    }
    int status = 0;
    {
        hostsim::Host host;
        // Asked for first: a host that posted or pressed anything before keeps to a desktop of its own.
        host.openWindow(kWindowWidth, kWindowHeight, o.title,
                        o.real ? hostsim::Host::WindowKind::Real : hostsim::Host::WindowKind::Memory);
        if (host.windowIsReal()) say("window real\n");
        else say("window memory%s%s\n", host.windowNote().empty() ? "" : ": ", host.windowNote().c_str());
        host.loadPlugin("tarnwick");

        // A backdrop of many colours, so that a depth's conversion shows in every channel.
        hostsim::Ref backdrop = host.newPicture(96, 80);
        host.fillPicture(backdrop, [](int x, int y) {
            return static_cast<uint32_t>((x * 8 / 3) << 16 | (y * 3) << 8 | ((x + y) * 5 & 0xFF));
        });
        hostsim::Ref ball = host.newPicture(24, 24);
        host.fillPicture(ball, [](int x, int y) {
            const int dx = x - 12, dy = y - 12;
            return dx * dx + dy * dy < 120 ? (dx < 0 ? 0xE03010u : 0x2040F0u) : 0xFFFFFFu;
        });

        hostsim::Ref surface = host.newInstance("SpriteSurface");
        host.setBounds(surface, kLeft, kTop, kWidth, kHeight);
        host.behave(surface, host::kOpenSlot);
        host.set(surface, "Depth", o.depth);
        host.set(surface, "Backdrop", reinterpret_cast<intptr_t>(backdrop));
        host.set(surface, "FrameSpeed", o.frameSpeed);
        host.set(surface, "ClickToStop", o.clickToStop ? 1 : 0);
        auto still = reinterpret_cast<hostsim::Ref>(host.call(surface, "NewSprite", {reinterpret_cast<intptr_t>(ball), 100, 60}));
        auto mover = reinterpret_cast<hostsim::Ref>(host.call(surface, "NewSprite", {reinterpret_cast<intptr_t>(ball), 10, 150}));

        int frames = 0, paints = -1, keyDown = -1;
        bool timeUp = false;
        const DWORD started = GetTickCount();
        host.onEvent(surface, "NextFrame", [&](const std::vector<intptr_t>&) {
            ++frames;
            if (frames == 1) {
                if (!o.png.empty()) host.savePng(host.window(), o.png);
                say("ready\n");
            }
            if (host.paintCount() != paints) {
                paints = host.paintCount();
                say("paints %d\n", paints);
            }
            if (o.watchKey >= 0) {
                const int down = static_cast<int>(host.call(surface, "KeyTest", {o.watchKey}) & 0xFF);
                if (down != keyDown) say("frame %d key %d %s\n", frames, o.watchKey, down ? "down" : "up");
                keyDown = down;
            }
            if (o.move && mover) host.set(mover, "X", 10 + frames * 3 % (kWidth - 40));
            if (GetTickCount() - started >= static_cast<DWORD>(o.seconds * 1000)) {
                timeUp = true;
                host.call(surface, "Stop");
            }
        });
        host.call(surface, "Run");
        const double seconds = (GetTickCount() - started) / 1000.0;
        const bool closed = host.windowClosedByUser();
        say("frames %d\nseconds %.2f\nfps %.1f\n", frames, seconds, seconds > 0 ? frames / seconds : 0.0);
        say("ended %s\n", closed ? "closed" : timeUp ? "time" : "stopped");

        for (hostsim::Ref sprite : {still, mover})
            if (sprite) host.release(sprite);
        if (!closed) host.behave(surface, host::kCloseSlot);
        host.release(surface);
        host.release(ball);
        host.release(backdrop);
        const std::string report = host.report();
        say("report %s\n", report.empty() ? "empty" : report.c_str());
        if (!report.empty()) status = 1;
    }
    return status;
}
