// Demo: loads both plug-ins into the host simulator, lists what they registered, writes a Quorlin line.
#include <cstdio>
#include <string>
#include <vector>

#include "HostSim.h"

namespace {

void listProperties(const host::PropertyRecord* table, int count) {
    for (int i = 0; i < count; ++i)
        std::printf("      property %-14s %-8s param %d\n", table[i].name, table[i].type, table[i].param);
}

void listRegistrations(const hostsim::Host& host, size_t from) {
    const auto& all = host.registrations();
    for (size_t i = from; i < all.size(); ++i) {
        const hostsim::Registration& r = all[i];
        switch (r.kind) {
            case hostsim::Registration::Version: std::printf("  interface version %d\n", r.version); break;
            case hostsim::Registration::Class: {
                auto* c = static_cast<const host::ClassRecord*>(r.record);
                std::printf("  class %s (%d bytes of data)\n", c->name, c->dataSize);
                listProperties(c->properties, c->propertyCount);
                for (int i = 0; i < c->methodCount; ++i) std::printf("      method %s\n", c->methods[i].declaration);
                break;
            }
            case hostsim::Registration::Control: {
                auto* c = static_cast<const host::ControlRecord*>(r.record);
                std::printf("  control %s (%d bytes of data)\n", c->name, c->dataSize);
                listProperties(c->properties, c->propertyCount);
                for (int i = 0; i < c->methodCount; ++i) std::printf("      method %s\n", c->methods[i].declaration);
                for (int i = 0; i < c->eventCount; ++i) std::printf("      event %s\n", c->events[i].declaration);
                break;
            }
            case hostsim::Registration::Method:
                std::printf("  global method %s\n", static_cast<const host::MethodRecord*>(r.record)->declaration);
                break;
        }
    }
}

}  // namespace

// A sprite surface on the simulator's window: discs bouncing over a checked backdrop for 60 frames.
void animate(hostsim::Host& host, const std::string& png) {
    host.openWindow(640, 480);
    hostsim::Ref control = host.newInstance("SpriteSurface");
    host.setBounds(control, 0, 0, 640, 480);
    host.behave(control, host::kOpenSlot);
    host.set(control, "Depth", 32);
    hostsim::Ref backdrop = host.newPicture(100, 80);
    host.fillPicture(backdrop, [](int x, int y) {
        return static_cast<uint32_t>(((20 + 2 * x) << 16) | ((3 * y) << 8) | ((x / 10 + y / 10) % 2 ? 200 : 40));
    });
    host.set(control, "Backdrop", reinterpret_cast<intptr_t>(backdrop));
    hostsim::Ref disc = host.newPicture(32, 32);
    host.fillPicture(disc, [](int x, int y) {
        return (x - 15) * (x - 15) + (y - 15) * (y - 15) <= 225 ? static_cast<uint32_t>(0xC82800 | (8 * x + 2 * y) % 256)
                                                                : 0xFFFFFFu;
    });
    struct Ball {
        hostsim::Ref sprite;
        int x, y, vx, vy;
    };
    std::vector<Ball> balls;
    for (int i = 0; i < 40; ++i) {
        Ball b{nullptr, (i * 97) % 600, (i * 53) % 440, i % 5 - 2 ? i % 5 - 2 : 3, i % 3 - 1 ? i % 3 - 1 : -2};
        b.sprite = reinterpret_cast<hostsim::Ref>(host.call(control, "NewSprite", {reinterpret_cast<intptr_t>(disc), b.x, b.y}));
        balls.push_back(b);
    }
    for (int frame = 0; frame < 60; ++frame) {
        for (Ball& b : balls) {
            b.x += b.vx, b.y += b.vy;
            if (b.x < 0 || b.x > 608) b.vx = -b.vx;
            if (b.y < 0 || b.y > 448) b.vy = -b.vy;
            host.set(b.sprite, "X", b.x);
            host.set(b.sprite, "Y", b.y);
        }
        host.call(control, "Update");
    }
    std::printf("composed 60 frames of 40 sprites on a 640x480 SpriteSurface (%d screen copies)\n", host.windowDCRequests());
    if (host.savePng(host.window(), png)) std::printf("last frame saved as %s\n", png.c_str());
    host.behave(control, host::kCloseSlot);
    for (Ball& b : balls) host.release(b.sprite);
    host.release(control);
    host.release(disc);
    host.release(backdrop);
}

int main(int argc, char** argv) {
    hostsim::Host host;
    for (const char* plugin : {"tarnwick", "quorlin"}) {
        size_t before = host.registrations().size();
        host.loadPlugin(plugin);
        std::printf("%s registered:\n", plugin);
        listRegistrations(host, before);
    }

    hostsim::Ref line = host.newString("Hello from Quorlin");
    host.callGlobal("DrelboString", {reinterpret_cast<intptr_t>(line)});
    host.release(line);
    std::printf("debugger output:\n");
    for (const auto& text : host.debugOutput()) std::printf("  %s", text.c_str());

    animate(host, argc > 1 ? argv[1] : "tarnwick-demo.png");

    std::string leaks = host.report();
    if (!leaks.empty()) {
        std::printf("still held at exit:\n%s", leaks.c_str());
        return 1;
    }
    return 0;
}
