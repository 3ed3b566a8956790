// Scrolling the reference scene: a small Scroll with its frame, and one across the tile margin.
#include <chrono>
#include <cstdio>
#include <vector>

#include "HostSim.h"
#include "ReferenceScene.h"

namespace {

using hostsim::Ref;

// Times Scroll (dx, dy), which on an idle surface composes and presents its frame, back and forth.
refscene::Timing timeScrolls(hostsim::Host& host, Ref control, int dx, int dy, int count) {
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const int sign = (i / 8) % 2 ? -1 : 1;  // eight one way, eight back: the view stays near the sprites
        auto start = std::chrono::steady_clock::now();
        host.call(control, "Scroll", {sign * dx, sign * dy});
        auto end = std::chrono::steady_clock::now();
        if (i >= count / 20) times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    return refscene::summarise(times);
}

}  // namespace

int main() {
    struct Variant {
        const char* name;
        int dx, dy;
        bool paintTile;
        bool tinyBackdrop;  // a 1x1 picture, the way a program asks for a plain colour
    } variants[] = {
        {"scroll_3_2", 3, 2, false, false},
        {"scroll_across_margin_64_64", 64, 64, false, false},
        {"scroll_across_margin_64_64_painttile", 64, 64, true, false},
        {"scroll_across_margin_64_64_backdrop_1x1", 64, 64, false, true},
    };
    for (const Variant& v : variants) {
        hostsim::Host host;
        int tiles = 0;
        Ref control = refscene::openSurface(host, [&](Ref c) {
            // A program that draws on its tiles: a grid line along two edges of each.
            if (v.paintTile)
                host.onEvent(c, "PaintTile", [&](const std::vector<intptr_t>& args) {
                    auto g = reinterpret_cast<Ref>(args[0]);
                    host.fillRect(g, 0, 0, 64, 1, 0x404040);
                    host.fillRect(g, 0, 0, 1, 64, 0x404040);
                    ++tiles;
                });
        });
        if (v.tinyBackdrop) {
            Ref dot = host.newPicture(1, 1);
            host.fillPicture(dot, [](int, int) { return 0x336699u; });
            host.set(control, "Backdrop", reinterpret_cast<intptr_t>(dot));
            host.release(dot);
        }
        refscene::addSprites(host, control, 200);
        host.call(control, "Update");
        tiles = 0;
        const int count = 1000;
        const refscene::Timing t = timeScrolls(host, control, v.dx, v.dy, count);
        std::printf("%s_median %.4f ms\n", v.name, t.median);
        std::printf("%s_mean %.4f ms\n", v.name, t.mean);
        if (v.paintTile) std::printf("%s_tiles_per_scroll %.1f tiles\n", v.name, static_cast<double>(tiles) / count);
        host.behave(control, host::kCloseSlot);
    }
    return 0;
}
