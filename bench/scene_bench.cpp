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
#include "engine/SpriteData.h"
#include "engine/SurfaceData.h"
#include "graphics/GraphicsOps.h"

namespace {

using hostsim::Ref;
using tarnwick::SpriteData;
using tarnwick::SurfaceData;

constexpr int kWidth = 640, kHeight = 480;
constexpr int kFrames = 1050, kWarmUp = 50;

struct Sprite {
    int x, y, vx, vy;
    Ref object;
};

struct Scene {
    const char* name;
    int count;
    int moveEvery;  // a sprite moves when its index is a multiple of this
    uint32_t crc49, crc1049;
};

uint32_t backdropPixel(int x, int y) {
    int r = 20 + 2 * x, g = 3 * y, b = (x / 10 + y / 10) % 2 == 0 ? 40 : 200;
    return static_cast<uint32_t>((r << 16) | (g << 8) | b);
}

uint32_t discPixel(int k, int x, int y) {
    static const int red[] = {200, 40, 60, 230}, green[] = {40, 170, 90, 190};
    int cx = 15 + k % 2, cy = 15 + k / 2;
    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > 225) return 0xFFFFFF;
    return static_cast<uint32_t>((red[k] << 16) | (green[k] << 8) | ((8 * x + 2 * y) % 256));
}

std::vector<Sprite> initialSprites(int count) {
    uint32_t s = 12345;
    auto draw = [&] {
        s = 1664525u * s + 1013904223u;
        return static_cast<int>(s >> 16);
    };
    auto velocity = [](int d) {
        int r = d % 6;
        return r < 3 ? r - 3 : r - 2;
    };
    std::vector<Sprite> sprites;
    for (int i = 0; i < count; ++i) {
        int x = draw() % 609, y = draw() % 449;
        int vx = velocity(draw()), vy = velocity(draw());
        sprites.push_back({x, y, vx, vy, nullptr});
    }
    return sprites;
}

void step(Sprite& s) {
    s.x += s.vx;
    if (s.x < 0) s.x = -s.x, s.vx = -s.vx;
    else if (s.x > 608) s.x = 1216 - s.x, s.vx = -s.vx;
    s.y += s.vy;
    if (s.y < 0) s.y = -s.y, s.vy = -s.vy;
    else if (s.y > 448) s.y = 896 - s.y, s.vy = -s.vy;
}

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
    host.loadPlugin("tarnwick");
    host.openWindow(kWidth, kHeight);
    Ref control = host.newInstance("SpriteSurface");
    host.setBounds(control, 0, 0, kWidth, kHeight);
    host.behave(control, host::kOpenSlot);
    host.set(control, "Depth", 32);
    Ref backdrop = host.newPicture(100, 80);
    host.fillPicture(backdrop, backdropPixel);
    host.set(control, "Backdrop", reinterpret_cast<intptr_t>(backdrop));
    Ref pictures[4];
    for (int k = 0; k < 4; ++k) {
        pictures[k] = host.newPicture(32, 32);
        host.fillPicture(pictures[k], [k](int x, int y) { return discPixel(k, x, y); });
    }
    std::vector<Sprite> sprites = initialSprites(scene.count);
    for (size_t i = 0; i < sprites.size(); ++i)
        sprites[i].object = reinterpret_cast<Ref>(host.call(
            control, "NewSprite", {reinterpret_cast<intptr_t>(pictures[i % 4]), sprites[i].x, sprites[i].y}));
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
            step(sprites[i]);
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
    std::sort(times.begin(), times.end());
    double median = (times[499] + times[500]) / 2;
    double mean = std::accumulate(times.begin(), times.end(), 0.0) / static_cast<double>(times.size());
    return {median, mean, exact};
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
