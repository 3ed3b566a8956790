// Fixture for driving SpriteSurface controls through the host simulator from the plug-in's library.
#pragma once

#include <windows.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/SpriteData.h"
#include "engine/SurfaceData.h"
#include "graphics/Offscreen.h"
#include "support/PluginTest.h"

using tarnwick::SpriteData;
using tarnwick::SurfaceData;

class SurfaceTest : public PluginTest {
protected:
    static constexpr int kWindowWidth = 640;
    static constexpr int kWindowHeight = 480;

    SurfaceTest() : PluginTest("tarnwick") {}

    void SetUp() override {
        PluginTest::SetUp();
        host.openWindow(kWindowWidth, kWindowHeight);
    }

    void TearDown() override {
        for (hostsim::Ref control : surfaces_) close(control);
        // The tile picture lives as long as the process does; give it back for the lock check.
        for (hostsim::Ref p : host.livePluginPictures())
            if (host.width(p) == 64 && host.height(p) == 64 && host.count(p) == 1) host.release(p);
        PluginTest::TearDown();
    }

    // A SpriteSurface placed on the window and opened, as the host does at run time. Handlers that
    // must exist at open (Collision) are installed by beforeOpen.
    hostsim::Ref surface(int left, int top, int width, int height,
                         const std::function<void(hostsim::Ref)>& beforeOpen = {}) {
        hostsim::Ref control = make("SpriteSurface");
        host.setBounds(control, left, top, width, height);
        if (beforeOpen) beforeOpen(control);
        host.behave(control, host::kOpenSlot);
        surfaces_.push_back(control);
        return control;
    }
    void close(hostsim::Ref control) {
        auto it = std::find(closed_.begin(), closed_.end(), control);
        if (it != closed_.end()) return;
        closed_.push_back(control);
        host.behave(control, host::kCloseSlot);
    }
    void redraw(hostsim::Ref control) { host.behave(control, host::kRedrawSlot); }
    void update(hostsim::Ref control) { host.call(control, "Update"); }

    SurfaceData* sd(hostsim::Ref control) { return host.data<SurfaceData>(control); }
    SpriteData* sp(hostsim::Ref sprite) { return host.data<SpriteData>(sprite); }

    hostsim::Ref newSprite(hostsim::Ref control, hostsim::Ref picture, int x, int y) {
        auto sprite = reinterpret_cast<hostsim::Ref>(host.call(control, "NewSprite", {word(picture), x, y}));
        return sprite ? hold(sprite) : nullptr;
    }
    hostsim::Ref picture(int width, int height, const std::function<uint32_t(int, int)>& colourAt) {
        hostsim::Ref p = hold(host.newPicture(width, height));
        host.fillPicture(p, colourAt);
        return p;
    }
    hostsim::Ref solid(int width, int height, uint32_t colour) {
        return picture(width, height, [=](int, int) { return colour; });
    }
    void move(hostsim::Ref sprite, int x, int y) {
        host.set(sprite, "X", x);
        host.set(sprite, "Y", y);
    }

    // The window pixels inside the control that the call overwrote: the window is filled with a
    // colour that no scene here produces, the call runs, and whatever differs was presented.
    std::vector<bool> presented(hostsim::Ref control, const std::function<void()>& call) {
        static constexpr uint32_t kSentinel = 0x010203;
        std::vector<uint32_t> before = host.pixels(host.window());
        host.fillRect(host.window(), 0, 0, kWindowWidth, kWindowHeight, kSentinel);
        call();
        std::vector<uint32_t> after = host.pixels(host.window());
        host::HostRect b = host.bounds(control);
        std::vector<bool> mask(static_cast<size_t>(b.right - b.left) * (b.bottom - b.top));
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x)
                mask[static_cast<size_t>(y - b.top) * (b.right - b.left) + (x - b.left)] =
                    after[static_cast<size_t>(y) * kWindowWidth + x] != kSentinel;
        for (size_t i = 0; i < after.size(); ++i)
            if (after[i] == kSentinel) after[i] = before[i];
        host.setPixels(host.window(), after);
        return mask;
    }

    // Compares a presented mask with a list of control-relative rectangles {x, y, w, h}.
    static void expectRegion(const std::vector<bool>& mask, int width, const std::vector<std::array<int, 4>>& rects,
                             const std::string& what) {
        int wrong = 0;
        const int height = static_cast<int>(mask.size()) / width;
        for (int y = 0; y < height && wrong < 3; ++y)
            for (int x = 0; x < width && wrong < 3; ++x) {
                bool want = false;
                for (const auto& r : rects) want = want || (x >= r[0] && x < r[0] + r[2] && y >= r[1] && y < r[1] + r[3]);
                if (mask[static_cast<size_t>(y) * width + x] != want) {
                    ++wrong;
                    ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") was " << (want ? "not " : "")
                                  << "presented";
                }
            }
    }

    // Pixels of a buffer the plug-in owns, read and written through GDI as the plug-in does.
    static uint32_t bufferPixel(const tarnwick::Offscreen* buffer, int x, int y) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ previous = SelectObject(dc, buffer->bitmap);
        COLORREF c = GetPixel(dc, x, y);
        SelectObject(dc, previous);
        DeleteDC(dc);
        return static_cast<uint32_t>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
    }
    static void markBuffer(tarnwick::Offscreen* buffer, int x, int y, uint32_t rgb) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ previous = SelectObject(dc, buffer->bitmap);
        SetPixel(dc, x, y, RGB((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255));
        SelectObject(dc, previous);
        DeleteDC(dc);
    }

    static int countSet(const std::vector<bool>& mask) { return static_cast<int>(std::count(mask.begin(), mask.end(), true)); }

private:
    std::vector<hostsim::Ref> surfaces_;
    std::vector<hostsim::Ref> closed_;
};
