// The reference scene on a SpriteSurface: incremental frames against a full recompose, in one run.
#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#ifndef _WIN32
#include <standin/extras.h>  // the choice of row loops
#endif

#include "FrameFloor.h"
#include "HostSim.h"
#include "ReferenceScene.h"
#include "engine/SpriteData.h"
#include "engine/SurfaceData.h"
#include "graphics/GraphicsOps.h"

namespace {

using hostsim::Ref;
using refscene::kFrames;
using refscene::kHeight;
using refscene::kWarmUp;
using refscene::kWidth;
using tarnwick::SpriteData;
using tarnwick::SurfaceData;

// A workload and the checksums its window must have after frames 49 and 1049. They depend on the
// count and on which sprites move, so changing either means new checksums.
struct Scene {
    const char* name;
    int count;
    int moveEvery;  // a sprite moves when its index is a multiple of this
    uint32_t crc49, crc1049;
};

// Checksums the window as three bytes a pixel, bits 16-23 first, then 8-15, then 0-7. The top byte
// is left out, so whatever it holds cannot alter the result, and the explicit shifts make it
// independent of the machine's byte order.
uint32_t screenCrc(hostsim::Host& host) {
    std::vector<uint32_t> pixels = host.pixels(host.window());
    std::vector<unsigned char> rgb;
    rgb.reserve(pixels.size() * 3);
    for (uint32_t p : pixels) {
        rgb.push_back(static_cast<unsigned char>(p >> 16));
        rgb.push_back(static_cast<unsigned char>(p >> 8));
        rgb.push_back(static_cast<unsigned char>(p));
    }
    return static_cast<uint32_t>(crc32(0, rgb.data(), static_cast<uInt>(rgb.size())));
}

struct Timing {
    double median, mean;
    bool exact;
    benchfloor::FrameBytes bytes;  // a counting run's
};

enum class Compose { Incremental, Full };
enum class Count { Off, Bytes };

// One variant from its own fresh setup: a new host, surface and sprites. Counting, it gives the
// bytes of the timed frames (its times are not reported: the counting is not free).
Timing run(const Scene& scene, Compose compose, Count count = Count::Off,
           const benchfloor::MemcpyTable* table = nullptr) {
    hostsim::Host host;
    Ref control = refscene::openSurface(host, [](Ref) {});
    std::vector<refscene::Sprite> sprites = refscene::addSprites(host, control, scene.count);
    host.call(control, "Update");  // setup: the whole view composed and presented

    auto* surface = host.data<SurfaceData>(control);
    // The baseline runs the graphics code linked here, which reaches the host through its own binding.
    host::hostResolver = hostsim::Host::resolver();
    tarnwick::GraphicsOps gfx;
    auto fullRecompose = [&] {
        gfx.drawImage(surface->tileBuffer, surface->tileOriginX, surface->tileOriginY, kWidth, kHeight,
                      surface->frameBuffer, 0, 0);
        for (int i = 0; i < surface->sprites.count; ++i) {
            auto* s = static_cast<SpriteData*>(surface->sprites.items[i]);
            gfx.drawImage(s->spriteImage, 0, 0, 32, 32, surface->frameBuffer, s->x, s->y);
        }
        std::unique_ptr<tarnwick::ScreenTarget> target(gfx.newScreenTarget(control));
        gfx.presentToScreen(surface->frameBuffer, 0, 0, kWidth, kHeight, target.get(), 0, 0);
    };

    std::vector<double> times;
    bool exact = true;
    std::unique_ptr<benchfloor::TrafficMeter> meter;
    for (int frame = 0; frame < kFrames; ++frame) {
        if (frame == kWarmUp && count == Count::Bytes) meter.reset(new benchfloor::TrafficMeter);
        auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < sprites.size(); i += static_cast<size_t>(scene.moveEvery)) {
            refscene::step(sprites[i]);
            host.set(sprites[i].object, "X", sprites[i].x);
            host.set(sprites[i].object, "Y", sprites[i].y);
        }
        if (compose == Compose::Incremental) host.call(control, "Update");
        else fullRecompose();
        auto end = std::chrono::steady_clock::now();
        if (frame >= kWarmUp) times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        if (frame == 49 || frame == 1049) {
            uint32_t crc = screenCrc(host), want = frame == 49 ? scene.crc49 : scene.crc1049;
            if (crc != want) {
                std::fprintf(stderr, "%s: crc after frame %d is %08x, the scene's is %08x\n", scene.name, frame,
                             static_cast<unsigned>(crc), static_cast<unsigned>(want));
                exact = false;
            }
        }
    }
    benchfloor::FrameBytes bytes;
    if (meter) bytes = meter->stop(*table, kFrames - kWarmUp);
    host.behave(control, host::kCloseSlot);
    const refscene::Timing t = refscene::summarise(times);
    return {t.median, t.mean, exact, bytes};
}

#ifndef _WIN32
// The stand-in's row loops by name, for --loops.
struct Loops {
    const char* name;
    standin::RowLoops loops;
};
const Loops kLoops[] = {{"plain", standin::RowLoops::Plain},
                        {"ssse3", standin::RowLoops::Ssse3},
                        {"avx2", standin::RowLoops::Avx2},
                        {"avx512", standin::RowLoops::Avx512}};
#endif

// Returns 2, which keeps a wrong command line apart from the 1 of a failed run.
int usage() {
    std::fprintf(stderr, "usage: scene_bench [all_move] [few_move] [--loops plain|ssse3|avx2|avx512|all]\n");
    return 2;
}

}  // namespace

// Without scene names every scene. Natively the stand-in's best row loops draw, or those named
// (all: each that this processor runs in turn, the figures' names ending in the loops' name).
int main(int argc, char** argv) {
    const Scene scenes[] = {{"all_move", 200, 1, 0x0be2a6d6, 0x2203351b}, {"few_move", 200, 10, 0x7293354b, 0xd262e3d8}};
    std::vector<std::string> wanted;
    std::string loops;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg == "--loops" && a + 1 < argc)
            loops = argv[++a];
        else if (std::any_of(std::begin(scenes), std::end(scenes), [&](const Scene& s) { return arg == s.name; }))
            wanted.push_back(arg);
        else
            return usage();
    }
    // The variants to run: "" is whatever the platform draws with.
    std::vector<std::string> variants{""};
#ifndef _WIN32
    if (!loops.empty()) {
        variants.clear();
        for (const Loops& l : kLoops)
            if ((loops == "all" && standin::rowLoopsRunHere(l.loops)) || loops == l.name) variants.push_back(l.name);
        if (variants.empty()) return usage();
    }
#else
    if (!loops.empty()) return usage();
#endif
    // memcpy over the scene's buffers, for the floors.
    const benchfloor::MemcpyTable table = benchfloor::measureMemcpy(benchfloor::viewFootprint(kWidth, kHeight));
    benchfloor::printMemcpyTable(table);
    bool exact = true;
    for (const std::string& variant : variants) {
#ifndef _WIN32
        for (const Loops& l : kLoops)
            if (variant == l.name && !standin::useRowLoops(l.loops)) {
                std::fprintf(stderr, "this processor does not run the %s row loops\n", l.name);
                return 1;
            }
#endif
        const std::string suffix = loops == "all" ? "_" + variant : "";
        for (const Scene& scene : scenes) {
            if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), scene.name) == wanted.end()) continue;
            Timing incremental = run(scene, Compose::Incremental);
            Timing full = run(scene, Compose::Full);
            exact = exact && incremental.exact && full.exact;
            const char* name = scene.name;
            const char* tail = suffix.c_str();
            std::printf("scene_%s_incremental_median%s %.4f ms\n", name, tail, incremental.median);
            std::printf("scene_%s_incremental_mean%s %.4f ms\n", name, tail, incremental.mean);
            std::printf("scene_%s_full_recompose_median%s %.4f ms\n", name, tail, full.median);
            std::printf("scene_%s_full_recompose_mean%s %.4f ms\n", name, tail, full.mean);
            std::printf("scene_%s_speedup%s %.2f ratio\n", name, tail, full.median / incremental.median);
            // The floors, from runs of their own that count the bytes (the mean frame against the mean floor).
            if (benchfloor::bytesCounted()) {
                const Timing counted = run(scene, Compose::Incremental, Count::Bytes, &table);
                const Timing countedFull = run(scene, Compose::Full, Count::Bytes, &table);
                exact = exact && counted.exact && countedFull.exact;
                benchfloor::printFloor(std::string("scene_") + name + "_incremental" + tail, incremental.mean, counted.bytes, table);
                benchfloor::printFloor(std::string("scene_") + name + "_full_recompose" + tail, full.mean, countedFull.bytes, table);
            }
        }
    }
    if (!exact) {
        std::fprintf(stderr, "the composed frames differ from the reference scene\n");
        return 1;
    }
    return 0;
}
