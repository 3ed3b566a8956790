// tarnwick_soak: the demo's game in its long-run variety on the simulated clock, sampled every 1000
// frames; after the first sample nothing it counts may grow past a small fixed bound.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include <standin/extras.h>

#include "Arguments.h"
#include "Game.h"
#include "HostSim.h"
#include "engine/CollisionMonitor.h"
#include "engine/SurfaceData.h"

namespace {

constexpr int kEvery = 1000;
// What a count may rise above its first sample, and resident memory in kB. The counts move with the
// game (gems taken and made again, flashes showing other pictures, a sparkle's own picture); a loss
// of one object every few thousand frames, or one per reopening, goes past them within the run.
constexpr long kCountSlack = 6;
#ifdef __SANITIZE_ADDRESS__
// The address sanitizer holds freed memory back (up to 256 MB) to catch late uses: no bound then.
constexpr long kResidentSlackKb = -1;
#else
constexpr long kResidentSlackKb = 4096;
#endif

struct Sample {
    int frame;
    standin::GdiObjectCounts gdi;
    long hostObjects, locksHeld, cacheEntries, sprites, members, residentKb;
};

struct Column {
    const char* name;
    long (*value)(const Sample&);
    long slack;
};

const Column kColumns[] = {
    {"memory DCs", [](const Sample& s) { return static_cast<long>(s.gdi.memoryDCs); }, kCountSlack},
    {"DIB sections", [](const Sample& s) { return static_cast<long>(s.gdi.dibSections); }, kCountSlack},
    {"bitmaps", [](const Sample& s) { return static_cast<long>(s.gdi.bitmaps); }, kCountSlack},
    {"GDI in all", [](const Sample& s) { return static_cast<long>(s.gdi.total); }, kCountSlack},
    {"host objects", [](const Sample& s) { return s.hostObjects; }, kCountSlack},
    {"locks held", [](const Sample& s) { return s.locksHeld; }, kCountSlack},
    {"cache entries", [](const Sample& s) { return s.cacheEntries; }, kCountSlack},
    {"sprites", [](const Sample& s) { return s.sprites; }, kCountSlack},
    {"members", [](const Sample& s) { return s.members; }, kCountSlack},
    {"resident kB", [](const Sample& s) { return s.residentKb; }, kResidentSlackKb},
};

long residentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

Sample sample(hostsim::Host& host, int frame, hostsim::Ref control) {
    Sample s{frame, standin::gdiObjectCounts(), 0, 0, 0, 0, 0, residentKb()};
    for (hostsim::Ref ref : host.liveObjects()) {
        ++s.hostObjects;
        s.locksHeld += host.balance(ref);
    }
    const auto* surface = host.data<tarnwick::SurfaceData>(control);
    s.cacheEntries = surface->images.count;
    s.sprites = surface->sprites.count;
    s.members = surface->collisions ? surface->collisions->members.count : 0;
    return s;
}

void printHeader() {
    std::printf("%7s", "frame");
    for (const Column& c : kColumns) std::printf(" %13s", c.name);
    std::printf("\n");
}

void printRow(const Sample& s) {
    std::printf("%7d", s.frame);
    for (const Column& c : kColumns) std::printf(" %13ld", c.value(s));
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    demo::GameOptions options;
    options.frames = 100000;
    options.frameSpeed = 1;
    options.realTime = false;
    options.soak = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[++i] : "";
        const bool ok = (arg == "--frames" && demo::wholeNumber(value, kEvery, options.frames)) ||
                        (arg == "--reopen-every" && demo::wholeNumber(value, 0, options.reopenEvery));
        if (!ok) {
            std::fprintf(stderr, "usage: tarnwick_soak [--frames N] [--reopen-every N]\n"
                                 "  --frames N        frames to play, at least %d (default 100000)\n"
                                 "  --reopen-every N  frames between closing and opening the control again (default 10000, 0: never)\n",
                         kEvery);
            return 2;
        }
    }
    try {
        hostsim::Host host;
        host.loadPlugin("tarnwick");
        host.loadPlugin("quorlin");
        // FrameSpeed 1 is a frame every 16 ms; at 4 ms a turn of the loop, a frame every fourth turn.
        standin::setTicksPerPeekMessage(4);

        std::vector<Sample> samples;
        printHeader();
        demo::GameListener listener;
        listener.frame = [&](int frame, const demo::GameResult&, hostsim::Ref control) {
            if (frame % kEvery != 0) return;
            samples.push_back(sample(host, frame, control));
            printRow(samples.back());
        };
        std::vector<std::string> failures;
        listener.debugLine = [&](const std::string& line) {
            // Quorlin's news of the frame is the game's own; anything else is the plug-in's diagnostics.
            if (line.rfind("frame ", 0) != 0) failures.push_back("debugger output: " + line);
        };
        const demo::GameResult result = demo::playGame(host, options, nullptr, listener);
        standin::resetMessageExtras();
        std::printf("%d frames; %d sprites made and %d closed; the control closed and opened again %d times\n",
                    result.frames, result.spritesMade, result.spritesClosed, result.reopened);

        const Sample& first = samples.front();
        for (const Sample& s : samples)
            for (const Column& c : kColumns)
                if (c.slack >= 0 && c.value(s) > c.value(first) + c.slack)
                    failures.push_back(std::string(c.name) + " at frame " + std::to_string(s.frame) + ": " +
                                       std::to_string(c.value(s)) + ", more than " + std::to_string(c.slack) +
                                       " above the " + std::to_string(c.value(first)) + " of frame " +
                                       std::to_string(first.frame));
        if (result.frames != options.frames) failures.push_back("the run ended after " + std::to_string(result.frames) + " frames");
        if (options.reopenEvery > 0 && result.reopened != (options.frames - 1) / options.reopenEvery)
            failures.push_back("the control was opened again " + std::to_string(result.reopened) + " times");
        const std::string held = host.report();
        if (!held.empty()) failures.push_back("the host simulator reports what was not given back:\n" + held);
        for (const std::string& f : failures) std::fprintf(stderr, "FAILED: %s\n", f.c_str());
        if (!failures.empty()) return 1;
        std::printf("nothing grew past its bound after frame %d\n", first.frame);
        return 0;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "tarnwick_soak: %s\n", e.what());
        return 1;
    }
}
