// The views scene: views from 800 x 600 to 7680 x 4320 holding sprites at one density, a quarter of
// them moving, each frame against its floor, and its time and bytes per pixel of the view.
#include "ScrollScene.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FrameFloor.h"
#include "HostSim.h"
#include "PeerRandom.h"
#include "ReferenceScene.h"
#include "ViewSurface.h"
#include "engine/SurfaceData.h"
#include "graphics/Offscreen.h"

namespace scalebench {

namespace {

using benchpeer::msSince;
using benchpeer::PeerRandom;
using hostsim::Ref;
using tarnwick::SurfaceData;

constexpr int kDisc = 16;
constexpr double kDensity = 250.0 / (800 * 600);  // sprites a pixel of the view, the scale scene's

struct View {
    int width, height;
};

struct Disc {
    int x, y, vx, vy;
    Ref object;
};

uint32_t discPixel(int x, int y) {
    return (2 * x - 15) * (2 * x - 15) + (2 * y - 15) * (2 * y - 15) <= 184 ? 0x40A0E0u : 0xFFFFFFu;
}
uint32_t backdropPixel(int x, int y) { return ((x / 32 + y / 32) % 2) ? 0x305030u : 0x406040u; }

struct Figures {
    int sprites = 0, moving = 0;
    double median = 0, mean = 0;
    benchfloor::FrameBytes bytes;
};

class ViewScene {
public:
    explicit ViewScene(View view) : view_(view) {
        control_ = benchscene::openViewSurface(host_, view.width, view.height);
        Ref backdrop = host_.newPicture(128, 128);
        host_.fillPicture(backdrop, backdropPixel);
        host_.set(control_, "Backdrop", reinterpret_cast<intptr_t>(backdrop));
        host_.release(backdrop);
        disc_ = host_.newPicture(kDisc, kDisc);
        host_.fillPicture(disc_, discPixel);
        const int count = static_cast<int>(kDensity * view.width * view.height + 0.5);  // at most 32 767: checked before
        for (int i = 0; i < count; ++i) {
            Disc d{};
            d.x = peer_.next(view.width - kDisc);
            d.y = peer_.next(view.height - kDisc);
            if (i % 4 == 0) {  // a quarter move, at 1 or 2 pixels a frame on each axis
                d.vx = (1 + peer_.next(2)) * (peer_.next(2) ? 1 : -1);
                d.vy = (1 + peer_.next(2)) * (peer_.next(2) ? 1 : -1);
            }
            d.object = reinterpret_cast<Ref>(
                host_.call(control_, "NewSprite", {reinterpret_cast<intptr_t>(disc_), d.x, d.y}));
            discs_.push_back(d);
        }
        host_.call(control_, "Update");
    }
    ~ViewScene() {
        host_.behave(control_, host::kCloseSlot);
        for (Disc& d : discs_) host_.release(d.object);
        host_.release(disc_);
        host_.release(control_);
    }

    // Whether the surface got its buffers and the window its pixels.
    bool drawable() {
        const SurfaceData* s = host_.data<SurfaceData>(control_);
        return s->frameBuffer && s->frameBuffer->bitmap && s->tileBuffer && s->tileBuffer->bitmap &&
               host_.pixel(host_.window(), view_.width - 1, view_.height - 1) != 0;
    }

    Figures run(int frames, const benchfloor::MemcpyTable& table) {
        for (int f = 0; f < 3; ++f) frame();
        std::vector<double> times;
        for (int f = 0; f < frames; ++f) {
            const benchpeer::Clock::time_point start = benchpeer::Clock::now();
            frame();
            times.push_back(msSince(start));
        }
        Figures out;
        out.sprites = static_cast<int>(discs_.size());
        out.moving = static_cast<int>((discs_.size() + 3) / 4);
        const refscene::Timing t = refscene::summarise(times);
        out.median = t.median;
        out.mean = t.mean;
        // The bytes of as many frames more, counted apart from the timed ones.
        if (benchfloor::bytesCounted()) {
            benchfloor::TrafficMeter meter;
            for (int f = 0; f < frames; ++f) frame();
            out.bytes = meter.stop(table, frames);
        }
        return out;
    }

private:
    // The program's moves, written as the host writes X and Y, then Update.
    void frame() {
        for (size_t i = 0; i < discs_.size(); i += 4) {
            Disc& d = discs_[i];
            d.x += d.vx;
            d.y += d.vy;
            if (d.x < 0 || d.x > view_.width - kDisc) d.vx = -d.vx, d.x += 2 * d.vx;
            if (d.y < 0 || d.y > view_.height - kDisc) d.vy = -d.vy, d.y += 2 * d.vy;
            host_.set(d.object, "X", d.x);
            host_.set(d.object, "Y", d.y);
        }
        host_.call(control_, "Update");
    }

    hostsim::Host host_;
    View view_;
    Ref control_, disc_;
    std::vector<Disc> discs_;
    PeerRandom peer_;
};

// Whether the system makes the view's three big bitmaps at once (the window's, 32 bits; the frame
// and tile buffers, 24): the host simulator's window cannot do without its pixels, so a view that
// does not fit is told before it is made. Answers what failed, or "" where all were made.
std::string bitmapsRefused(View v) {
    struct Size {
        const char* what;
        int width, height, bpp;
    } sizes[] = {{"the window's 32-bit bitmap", v.width, v.height, 32},
                 {"the 24-bit frame buffer", v.width, v.height, 24},
                 {"the 24-bit tile buffer", ((v.width + 63) / 64 + 2) * 64, ((v.height + 63) / 64 + 2) * 64, 24}};
    std::vector<HBITMAP> made;
    std::string refused;
    for (const Size& s : sizes) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = s.width;
        info.bmiHeader.biHeight = -s.height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = static_cast<WORD>(s.bpp);
        void* bits = nullptr;
        HBITMAP b = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!b) {
            refused = std::string(s.what) + " of " + std::to_string(s.width) + " x " + std::to_string(s.height) +
                      " was refused (" +
                      std::to_string(static_cast<long long>(s.width) * s.height * s.bpp / 8 >> 20) + " MB)";
            break;
        }
        made.push_back(b);
    }
    for (HBITMAP b : made) DeleteObject(b);
    return refused;
}

std::string nameOf(View v) { return "view_" + std::to_string(v.width) + "x" + std::to_string(v.height); }

}  // namespace

int runViewScene(std::vector<std::string> sizes, int frames) {
    std::vector<View> views;
    if (sizes.empty()) views = {{800, 600}, {1920, 1080}, {3840, 2160}, {7680, 4320}};
    for (const std::string& s : sizes) {
        View v{};
        if (std::sscanf(s.c_str(), "%dx%d", &v.width, &v.height) != 2 || v.width < kDisc || v.height < kDisc ||
            v.width > 32767 || v.height > 32767) {
            std::fprintf(stderr, "scale_bench --scene views: a view is WIDTHxHEIGHT, 16 to 32767 each, not %s\n", s.c_str());
            return 2;
        }
        views.push_back(v);
    }
    if (frames < 1) return 2;
    std::vector<std::pair<View, Figures>> done;
    for (const View& v : views) {
        const std::string name = nameOf(v);
        const size_t footprint = benchfloor::viewFootprint(v.width, v.height);
        std::printf("%s_buffers %.1f MB\n", name.c_str(), static_cast<double>(footprint) / (1 << 20));
        const double sprites = kDensity * v.width * v.height;
        if (sprites > 32767) {
            std::printf("%s_skipped 1 flag\n", name.c_str());
            std::fprintf(stderr, "%s: its density asks for %.0f sprites, past the 32 767 a surface holds, so no frame is timed\n",
                         name.c_str(), sprites);
            continue;
        }
        const std::string refused = bitmapsRefused(v);
        if (!refused.empty()) {
            std::printf("%s_skipped 1 flag\n", name.c_str());
            std::fprintf(stderr, "%s: %s, so no frame is timed\n", name.c_str(), refused.c_str());
            continue;
        }
        // The memcpy table over buffers of this view's size, made before the view takes its memory.
        const benchfloor::MemcpyTable table = benchfloor::measureMemcpy(footprint);
        benchfloor::printMemcpyTable(table);
        ViewScene scene(v);
        if (!scene.drawable()) {
            std::printf("%s_skipped 1 flag\n", name.c_str());
            std::fprintf(stderr, "%s: the surface could not make its %.0f MB of buffers; no frame timed\n", name.c_str(),
                         static_cast<double>(footprint) / (1 << 20));
            continue;
        }
        const Figures f = scene.run(frames, table);
        std::printf("%s_sprites %d sprites\n%s_moving %d sprites\n", name.c_str(), f.sprites, name.c_str(), f.moving);
        std::printf("%s_frame %.4f ms\n%s_frame_mean %.4f ms\n", name.c_str(), f.median, name.c_str(), f.mean);
        benchfloor::printFloor(name, f.mean, f.bytes, table, static_cast<double>(v.width) * v.height);
        done.push_back({v, f});
    }
    // Time per pixel against the smallest view's.
    if (done.size() > 1) {
        const auto& base = done.front();
        const double basePerPixel = base.second.mean / (static_cast<double>(base.first.width) * base.first.height);
        for (size_t k = 1; k < done.size(); ++k) {
            const double perPixel = done[k].second.mean / (static_cast<double>(done[k].first.width) * done[k].first.height);
            std::printf("%s_ns_per_pixel_vs_%dx%d %.2f ratio\n", nameOf(done[k].first).c_str(), base.first.width,
                        base.first.height, perPixel / basePerPixel);
        }
    }
    return 0;
}

}  // namespace scalebench
