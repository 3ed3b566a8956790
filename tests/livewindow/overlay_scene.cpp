// overlay_scene: a SpriteSurface on the host simulator's window, shown in the live window with its
// overlay; prints the copies that the host simulator recorded for the last frame, saves the window
// as PNG, and waits for the window's close.
// usage: overlay_scene WINDOW.png
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "FrameOverlay.h"
#include "HostSim.h"
#include "LiveWindow.h"

namespace {

constexpr int kLeft = 8, kTop = 64;  // below the overlay's panel of figures

intptr_t word(hostsim::Ref r) { return reinterpret_cast<intptr_t>(r); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: overlay_scene WINDOW.png\n");
        return 2;
    }
    hostsim::Host host;
    host.loadPlugin("tarnwick");
    std::string why;
    auto window = livewindow::LiveWindow::open(host, "Overlay scene", 400, 330, why);
    if (!window) {
        std::fprintf(stderr, "overlay_scene: no live window: %s\n", why.c_str());
        return 1;
    }
    window->setOverlay(std::make_unique<livewindow::FrameOverlay>(host), true);

    // Three cells by two; one sprite, which the last frame moves from cell (0, 1) to cell (2, 0).
    hostsim::Ref control = host.newInstance("SpriteSurface");
    host.setBounds(control, kLeft, kTop, 384, 256);
    host.set(control, "Depth", 32);
    host.onEvent(control, "NextFrame", [](const std::vector<intptr_t>&) {});
    host.behave(control, host::kOpenSlot);
    hostsim::Ref backdrop = host.newPicture(64, 64);
    host.fillPicture(backdrop, [](int x, int y) { return (x + y) % 16 < 8 ? 0x405060u : 0x506070u; });
    host.set(control, "Backdrop", word(backdrop));
    hostsim::Ref picture = host.newPicture(12, 12);
    host.fillPicture(picture, [](int, int) { return 0x20A0E0u; });
    auto sprite = reinterpret_cast<hostsim::Ref>(host.call(control, "NewSprite", {word(picture), 40, 170}));
    // A real window's first paints, which come as the window manager maps it, are over before the
    // frames the scene records.
    if (host.windowIsReal()) {
        auto quietSince = std::chrono::steady_clock::now();
        const auto started = quietSince;
        for (int seen = host.paintCount(); std::chrono::steady_clock::now() - started < std::chrono::seconds(20);
             std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
            host.pumpMessages();
            if (host.paintCount() != seen) seen = host.paintCount(), quietSince = std::chrono::steady_clock::now();
            if (seen > 0 && std::chrono::steady_clock::now() - quietSince >= std::chrono::seconds(1)) break;
        }
    }
    host.call(control, "Update");
    host.set(sprite, "X", 300);
    host.set(sprite, "Y", 40);
    const int before = host.windowDCRequests();
    host.call(control, "Update");
    for (const hostsim::WindowCopy& c : host.windowCopies(before))
        std::printf("recorded %d %d %d %d\n", c.left, c.top, c.width, c.height);

    window->show();
    window->poll();
    if (!host.savePng(host.window(), argv[1])) return 1;
    std::printf("shown\n");
    std::fflush(stdout);
    window->waitForClose();
    window.reset();

    host.behave(control, host::kCloseSlot);
    for (hostsim::Ref r : {sprite, picture, backdrop, control}) host.release(r);
    const std::string held = host.report();
    if (!held.empty()) std::fprintf(stderr, "overlay_scene: not given back:\n%s", held.c_str());
    return held.empty() ? 0 : 1;
}
