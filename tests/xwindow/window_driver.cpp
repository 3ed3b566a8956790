// Opens the host's window (real where it can be) with one SpriteSurface and runs it, printing what the X tests check.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <chrono>

#include "HostSim.h"

namespace {

struct Options {
    std::string title = "hostsim window";
    bool real = true;
    int depth = 32;
    int frameSpeed = 1;
    bool clickToStop = false;
    double seconds = 30;     // the Run ends after this long at most
    int frames = 0;          // or after this many frames (natively the clock stands still: with FrameSpeed 0)
    bool move = false;       // a sprite crosses the surface every frame
    int watchKey = -1;       // a host key code whose KeyTest answer is printed when it changes
    int growAt = 0;          // the frame at which the surface grows to the window's size (SurfaceWidth, SurfaceHeight)
    bool motionReport = false;  // frames a second while the mouse moves over the window, and while it does not
    std::string png;         // where the window's picture goes when the Run ends (the memory run's reference)
    std::string copies;      // where the record of the copies into the window goes, one "serial left top width height" line each
};

// The window is larger than the surface, so that the background shows around it; a second, small
// surface lies over its corner.
constexpr int kWindowWidth = 360, kWindowHeight = 280;
constexpr int kLeft = 20, kTop = 16, kWidth = 320, kHeight = 240;
constexpr int kCornerLeft = 290, kCornerTop = 220, kCornerWidth = 60, kCornerHeight = 50;

// Frames counted in quarter seconds, each taken as one with the mouse moving or one without.
struct MotionReport {
    static constexpr DWORD kBucket = 250;
    DWORD bucketStart = 0;
    int frames = 0;
    bool moved = false;
    POINT last{-1, -1};
    int framesMoving = 0, framesStill = 0, bucketsMoving = 0, bucketsStill = 0;

    void frame(DWORD now) {
#ifdef _WIN32  // the stand-in has no cursor: natively every quarter counts as still
        POINT p{};
        if (GetCursorPos(&p) && (p.x != last.x || p.y != last.y)) {
            if (last.x != -1) moved = true;
            last = p;
        }
#endif
        if (bucketStart == 0) bucketStart = now;
        ++frames;
        if (now - bucketStart < kBucket) return;
        (moved ? framesMoving : framesStill) += frames;
        ++(moved ? bucketsMoving : bucketsStill);
        frames = 0;
        moved = false;
        bucketStart = now;
    }
    static double fps(int frames, int buckets) { return buckets ? frames * 1000.0 / (buckets * kBucket) : 0.0; }
};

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
        else if (a == "--frames" && more) o.frames = std::atoi(argv[++i]);
        else if (a == "--watch-key" && more) o.watchKey = std::atoi(argv[++i]);
        else if (a == "--grow-at" && more) o.growAt = std::atoi(argv[++i]);
        else if (a == "--motion-report") o.motionReport = true;
        else if (a == "--png" && more) o.png = argv[++i];
        else if (a == "--copies" && more) o.copies = argv[++i];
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
                     "                     [--seconds S] [--frames N] [--move] [--watch-key CODE] [--grow-at FRAME] [--motion-report]\n"
                     "                     [--png FILE] [--copies FILE]\n");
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
        // The keys and the button of a live window are the user's alone.
        if (host.windowLive()) say("scripted input %s\n", host.setKey(VK_LEFT, true) || host.setMouseButton(true) ? "taken" : "refused");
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
        if (o.growAt > 0) {
            host.set(surface, "SurfaceWidth", kWidth / 2);
            host.set(surface, "SurfaceHeight", kHeight / 2);
        }

        hostsim::Ref green = host.newPicture(kCornerWidth, kCornerHeight);
        host.fillPicture(green, [](int x, int y) { return 0x20A040u + static_cast<uint32_t>(x + y); });
        hostsim::Ref corner = host.newInstance("SpriteSurface");
        host.setBounds(corner, kCornerLeft, kCornerTop, kCornerWidth, kCornerHeight);
        host.behave(corner, host::kOpenSlot);
        host.set(corner, "Depth", 32);
        host.set(corner, "Backdrop", reinterpret_cast<intptr_t>(green));
        // A real window is shown invalid, and its first paint draws both; the memory window is given the same.
        if (!host.windowIsReal()) host.invalidateWindow();

        int frames = 0, paints = -1, keyDown = -1;
        MotionReport motion;
        bool timeUp = false;
        const DWORD started = GetTickCount();
        host.onEvent(surface, "NextFrame", [&](const std::vector<intptr_t>&) {
            ++frames;
            if (frames == 1) say("ready\n");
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
            if (frames == o.growAt) {
                host.set(surface, "SurfaceWidth", kWidth);
                host.set(surface, "SurfaceHeight", kHeight);
                say("grown at frame %d\n", frames);
            }
            if (o.motionReport) motion.frame(GetTickCount());
            if (GetTickCount() - started >= static_cast<DWORD>(o.seconds * 1000) || frames == o.frames) {
                timeUp = true;
                host.call(surface, "Stop");
            }
        });
        // The record compared between runs starts once the first paints are over: a window manager
        // may have the real window painted twice as it maps it.
        int copiesBefore = 0;
        if (!o.copies.empty()) {
            host.wantWindowCopies(&o, true);
            DWORD quietSince = GetTickCount();
            const DWORD settling = GetTickCount();
            for (int seen = host.paintCount(); GetTickCount() - settling < 20000; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
                host.pumpMessages();
                if (host.paintCount() != seen) seen = host.paintCount(), quietSince = GetTickCount();
                if (seen > 0 && (!host.windowIsReal() || GetTickCount() - quietSince >= 1000)) break;
            }
            copiesBefore = host.windowDCRequests();
        }
        host.call(surface, "Run");
        const double seconds = (GetTickCount() - started) / 1000.0;
        const bool closed = host.windowClosedByUser();
        if (!o.png.empty()) host.savePng(host.window(), o.png);
        if (!o.copies.empty()) {
            if (FILE* f = std::fopen(o.copies.c_str(), "wb")) {
                for (const hostsim::WindowCopy& c : host.windowCopies(copiesBefore))
                    std::fprintf(f, "%d %d %d %d %d\n", c.serial - copiesBefore, c.left, c.top, c.width, c.height);
                std::fclose(f);
            }
        }
        say("window copies %d of %d context requests\n", static_cast<int>(host.windowCopies().size()), host.windowDCRequests());
        say("frames %d\nseconds %.2f\nfps %.1f\n", frames, seconds, seconds > 0 ? frames / seconds : 0.0);
        say("ended %s\n", closed ? "closed" : timeUp ? "time" : "stopped");
        if (o.motionReport)
            say("fps still %.1f in %d quarter seconds, moving %.1f in %d\n", MotionReport::fps(motion.framesStill, motion.bucketsStill),
                motion.bucketsStill, MotionReport::fps(motion.framesMoving, motion.bucketsMoving), motion.bucketsMoving);
        int open = 0;
        for (hostsim::Ref control : {surface, corner}) open += host.object(control)->open ? 1 : 0;
        say("controls open %d\n", open);

        for (hostsim::Ref sprite : {still, mover})
            if (sprite) host.release(sprite);
        for (hostsim::Ref control : {surface, corner}) {
            if (host.object(control)->open) host.behave(control, host::kCloseSlot);
            host.release(control);
        }
        host.release(green);
        host.release(ball);
        host.release(backdrop);
        const std::string report = host.report();
        say("report %s\n", report.empty() ? "empty" : report.c_str());
        if (!report.empty()) status = 1;
    }
    return status;
}
