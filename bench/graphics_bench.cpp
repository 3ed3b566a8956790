// The graphics layer's block copies against memcpy, measured in one run: a whole-frame BitBlt and
// the masked draw of a 32x32 sprite image through drawImage (four contexts, two transfers).
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "HostSim.h"
#include "graphics/GraphicsOps.h"

namespace {

// Seconds per call: the median of several batches, each long enough to time.
template <typename F>
double secondsPerCall(F&& call) {
    using Clock = std::chrono::steady_clock;
    int calls = 1;
    for (;;) {
        auto start = Clock::now();
        for (int i = 0; i < calls; ++i) call();
        if (Clock::now() - start > std::chrono::milliseconds(20)) break;
        calls *= 2;
    }
    std::vector<double> batches;
    for (int b = 0; b < 9; ++b) {
        auto start = Clock::now();
        for (int i = 0; i < calls; ++i) call();
        batches.push_back(std::chrono::duration<double>(Clock::now() - start).count() / calls);
    }
    std::sort(batches.begin(), batches.end());
    return batches[batches.size() / 2];
}

}  // namespace

int main() {
    hostsim::Host host;
    host::hostResolver = hostsim::Host::resolver();
    tarnwick::GraphicsOps gfx;

    constexpr int kWidth = 640, kHeight = 480;
    const size_t frameBytes = static_cast<size_t>(kWidth) * kHeight * 4;
    std::vector<unsigned char> from(frameBytes, 7), to(frameBytes);
    volatile unsigned char sink = 0;
    const double copy = secondsPerCall([&] {
        std::memcpy(to.data(), from.data(), frameBytes);
        sink = sink + to[frameBytes / 2];
    });
    const double memcpyBandwidth = frameBytes / copy;

    HBITMAP source = tarnwick::createDibBitmap(kWidth, kHeight, 32);
    HBITMAP destination = tarnwick::createDibBitmap(kWidth, kHeight, 32);
    const double blit = secondsPerCall([&] {
        tarnwick::copyRect(source, 0, 0, kWidth, kHeight, destination, 0, 0, SRCCOPY);
    });
    DeleteObject(source);
    DeleteObject(destination);

    // A disc of radius 15 on white, as the reference scene's sprites, drawn at 32 bits onto a
    // 24-bit frame buffer as a surface of depth 32 does.
    hostsim::Ref picture = host.newPicture(32, 32);
    host.fillPicture(picture, [](int x, int y) {
        return (x - 15) * (x - 15) + (y - 15) * (y - 15) <= 225 ? static_cast<uint32_t>(0xC82800 | (8 * x + 2 * y) % 256)
                                                                : 0xFFFFFFu;
    });
    std::unique_ptr<tarnwick::Offscreen> sprite(gfx.newSpriteImage(picture, 32, true));
    std::unique_ptr<tarnwick::Offscreen> frame(gfx.newOffscreen(kWidth, kHeight, 32));
    int x = 0;
    const double draw = secondsPerCall([&] {
        gfx.drawImage(sprite.get(), 0, 0, 32, 32, frame.get(), x, 100);
        x = (x + 37) % (kWidth - 32);
    });
    const double spriteBandwidth = 32.0 * 32 * 4 / draw;

    std::printf("memcpy_640x480x32 %.2f GB/s\n", memcpyBandwidth / 1e9);
    std::printf("copyrect_srccopy_640x480x32 %.2f GB/s\n", frameBytes / blit / 1e9);
    std::printf("copyrect_vs_memcpy %.2f ratio\n", copy / blit);
    std::printf("drawimage_masked_32x32x32_onto_24 %.0f ns\n", draw * 1e9);
    std::printf("drawimage_masked_32x32x32_onto_24 %.2f GB/s\n", spriteBandwidth / 1e9);
    std::printf("drawimage_masked_vs_memcpy %.2f ratio\n", spriteBandwidth / memcpyBandwidth);
    host.release(picture);
    return 0;
}
