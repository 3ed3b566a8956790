// The reference scene on a SpriteSurface: incremental frames against a full recompose, in one run.
#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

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

struct Scene {
    const char* name;
    int count;
    int moveEvery;  // a sprite moves when its index is a multiple of this
    uint32_t crc49, crc1049;
};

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
};

enum class Compose { Incremental, Full };

// One variant from its own fresh setup: a new host, surface and sprites.
Timing run(const Scene& scene, Compose compose) {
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
    for (int frame = 0; frame < kFrames; ++frame) {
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
    host.behave(control, host::kCloseSlot);
    const refscene::Timing t = refscene::summarise(times);
    return {t.median, t.mean, exact};
}

}  // namespace

int main() {
    const Scene scenes[] = {{"all_move", 200, 1, 0x0be2a6d6, 0x2203351b}, {"few_move", 200, 10, 0x7293354b, 0xd262e3d8}};
    bool exact = true;
    for (const Scene& scene : scenes) {
        Timing incremental = run(scene, Compose::Incremental);
        Timing full = run(scene, Compose::Full);
        exact = exact && incremental.exact && full.exact;
        std::printf("scene_%s_incremental_median %.4f ms\n", scene.name, incremental.median);
        std::printf("scene_%s_incremental_mean %.4f ms\n", scene.name, incremental.mean);
        std::printf("scene_%s_full_recompose_median %.4f ms\n", scene.name, full.median);
        std::printf("scene_%s_full_recompose_mean %.4f ms\n", scene.name, full.mean);
        std::printf("scene_%s_speedup %.2f ratio\n", scene.name, full.median / incremental.median);
    }
    if (!exact) {
        std::fprintf(stderr, "the composed frames differ from the reference scene\n");
        return 1;
    }
    return 0;
}
