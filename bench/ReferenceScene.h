// The reference scene of the benchmarks, defined exactly so that peers can build the same one:
// its backdrop, its four disc pictures, its sprites' places and speeds and how they move.
#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "HostSim.h"

namespace refscene {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kFrames = 1050, kWarmUp = 50;

struct Sprite {
    int x, y, vx, vy;
    hostsim::Ref object;
};

inline uint32_t backdropPixel(int x, int y) {
    int r = 20 + 2 * x, g = 3 * y, b = (x / 10 + y / 10) % 2 == 0 ? 40 : 200;
    return static_cast<uint32_t>((r << 16) | (g << 8) | b);
}

// Picture k: a disc of radius 15 whose centre moves with k, white (transparent) outside.
inline uint32_t discPixel(int k, int x, int y) {
    static const int red[] = {200, 40, 60, 230}, green[] = {40, 170, 90, 190};
    int cx = 15 + k % 2, cy = 15 + k / 2;
    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > 225) return 0xFFFFFF;
    return static_cast<uint32_t>((red[k] << 16) | (green[k] << 8) | ((8 * x + 2 * y) % 256));
}

inline std::vector<Sprite> initialSprites(int count) {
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

inline void step(Sprite& s) {
    s.x += s.vx;
    if (s.x < 0) s.x = -s.x, s.vx = -s.vx;
    else if (s.x > 608) s.x = 1216 - s.x, s.vx = -s.vx;
    s.y += s.vy;
    if (s.y < 0) s.y = -s.y, s.vy = -s.vy;
    else if (s.y > 448) s.y = 896 - s.y, s.vy = -s.vy;
}

// A 640x480 SpriteSurface at depth 32 on a new window, opened, with the scene's backdrop.
// `beforeOpen` installs handlers that must exist when the control opens.
template <typename BeforeOpen>
hostsim::Ref openSurface(hostsim::Host& host, BeforeOpen&& beforeOpen) {
    host.loadPlugin("tarnwick");
    host.openWindow(kWidth, kHeight);
    hostsim::Ref control = host.newInstance("SpriteSurface");
    host.setBounds(control, 0, 0, kWidth, kHeight);
    beforeOpen(control);
    host.behave(control, host::kOpenSlot);
    host.set(control, "Depth", 32);
    hostsim::Ref backdrop = host.newPicture(100, 80);
    host.fillPicture(backdrop, backdropPixel);
    host.set(control, "Backdrop", reinterpret_cast<intptr_t>(backdrop));
    host.release(backdrop);
    return control;
}

// Sprite i shows picture i mod 4 at its first place, made with NewSprite so its priority is i.
inline std::vector<Sprite> addSprites(hostsim::Host& host, hostsim::Ref control, int count) {
    hostsim::Ref pictures[4];
    for (int k = 0; k < 4; ++k) {
        pictures[k] = host.newPicture(32, 32);
        host.fillPicture(pictures[k], [k](int x, int y) { return discPixel(k, x, y); });
    }
    std::vector<Sprite> sprites = initialSprites(count);
    for (size_t i = 0; i < sprites.size(); ++i)
        sprites[i].object = reinterpret_cast<hostsim::Ref>(host.call(
            control, "NewSprite", {reinterpret_cast<intptr_t>(pictures[i % 4]), sprites[i].x, sprites[i].y}));
    for (hostsim::Ref p : pictures) host.release(p);
    return sprites;
}

struct Timing {
    double median, mean;
};

// Median (the mean of the two middle values) and mean of the timed frames.
inline Timing summarise(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    return {median, std::accumulate(times.begin(), times.end(), 0.0) / static_cast<double>(n)};
}

}  // namespace refscene
