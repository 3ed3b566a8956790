// The graphics layer's block copies against memcpy, measured side by side in one run: a whole-frame
// BitBlt and the masked draw of a 32x32 sprite image through drawImage (four contexts, two transfers),
// then the draw's parts, to show where its time goes.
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

using Clock = std::chrono::steady_clock;

// Calls of `call` that take some 20 ms together, found by doubling.
template <typename F>
int callsPerBatch(F&& call) {
    int calls = 1;
    for (;;) {
        auto start = Clock::now();
        for (int i = 0; i < calls; ++i) call();
        if (Clock::now() - start > std::chrono::milliseconds(20)) return calls;
        calls *= 2;
    }
}

template <typename F>
double secondsPerCallInBatch(F&& call, int calls) {
    auto start = Clock::now();
    for (int i = 0; i < calls; ++i) call();
    return std::chrono::duration<double>(Clock::now() - start).count() / calls;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Seconds per call: the median of several batches, each long enough to time.
template <typename F>
double secondsPerCall(F&& call) {
    const int calls = callsPerBatch(call);
    std::vector<double> batches;
    for (int b = 0; b < 9; ++b) batches.push_back(secondsPerCallInBatch(call, calls));
    return median(batches);
}

// Two operations timed in turns, a batch of one and then a batch of the other, so that both see
// the machine alike: the medians of each and the median of the ratios b / a of the pairs.
struct SideBySide {
    double a, b, ratio;
};
template <typename A, typename B>
SideBySide sideBySide(A&& a, B&& b) {
    const int callsA = callsPerBatch(a), callsB = callsPerBatch(b);
    std::vector<double> as, bs, ratios;
    for (int pair = 0; pair < 15; ++pair) {
        as.push_back(secondsPerCallInBatch(a, callsA));
        bs.push_back(secondsPerCallInBatch(b, callsB));
        ratios.push_back(bs.back() / as.back());
    }
    return {median(as), median(bs), median(ratios)};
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
    auto copy = [&] {
        std::memcpy(to.data(), from.data(), frameBytes);
        sink = sink + to[frameBytes / 2];
    };

    HBITMAP source = tarnwick::createDibBitmap(kWidth, kHeight, 32);
    HBITMAP destination = tarnwick::createDibBitmap(kWidth, kHeight, 32);
    const SideBySide blit = sideBySide(copy, [&] {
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
    // Each draw 37 pixels right of the last, so that rows start on and off 4-byte boundaries, as a frame's do.
    int x = 0;
    auto drawRows = [&](int rows) {
        gfx.drawImage(sprite.get(), 0, 0, 32, rows, frame.get(), x, 100);
        x = (x + 37) % (kWidth - 32);
    };
    const SideBySide draw = sideBySide(copy, [&] { drawRows(32); });
    const double spriteBytes = 32.0 * 32 * 4;

    // What a masked draw must do whatever its rows cost: the same draw one row high makes the same
    // sixteen calls (four contexts made, filled and deleted, two transfers) with next to no pixels.
    x = 0;
    const double oneRowDraw = secondsPerCall([&] { drawRows(1); });
    // The bytes it must move: the image's 32-bit rows and the mask's (32 pixels padded to 16 bits)
    // read once, and the frame's 24-bit rows read and written by each of the two transfers. memcpy
    // moves each byte it copies twice, once in and once out.
    const double maskBytes = 32.0 * 4;
    const double trafficBytes = spriteBytes + maskBytes + 2 * 2 * (32.0 * 32 * 3);
    const double memcpyRate = frameBytes / draw.a;  // bytes copied a second
    // The draw's ratio to memcpy if its calls cost what the one-row draw measures and its bytes moved
    // at memcpy's rate.
    const double atMemcpyTraffic = spriteBytes / (oneRowDraw + trafficBytes / (2 * memcpyRate)) / memcpyRate;

    // The draw's parts: its two transfers between contexts kept from one draw to the next (so
    // without the fourteen calls that make, fill and delete the contexts), the same with one row
    // each (what a transfer costs before its rows), the same taking turns at four places (rows whose
    // frame lines stay in the first-level cache; at one place each draw would wait for the last
    // one's stores), the same at places whose rows all start on a 4-byte boundary of the frame or
    // all off one (a 24-bit row starts on one at every fourth pixel), and two calls that draw
    // nothing: one that takes the lock and checks a handle, and one that does neither.
    HDC frameDC = CreateCompatibleDC(nullptr), maskDC = CreateCompatibleDC(nullptr), imageDC = CreateCompatibleDC(nullptr);
    HGDIOBJ frameWas = SelectObject(frameDC, frame->bitmap);
    HGDIOBJ maskWas = SelectObject(maskDC, sprite->mask);
    HGDIOBJ imageWas = SelectObject(imageDC, sprite->bitmap);
    auto transfers = [&](int rows, int step, int start) {
        x = start;
        return secondsPerCall([&] {
            BitBlt(frameDC, x, 100, 32, rows, maskDC, 0, 0, SRCAND);
            BitBlt(frameDC, x, 100, 32, rows, imageDC, 0, 0, SRCPAINT);
            x = (x + step) % (kWidth - 32);
        });
    };
    const double keptContexts = transfers(32, 37, 0), oneRow = transfers(1, 37, 0),
                 fourPlaces = transfers(32, (kWidth - 32) / 4, 0);
    // Steps of 36 pixels keep x the same modulo 4, since the places wrap at a multiple of 4.
    const double onWords = transfers(32, 36, 0), offWords = transfers(32, 36, 1);
    const double checkedCall = secondsPerCall([&] { GetCurrentObject(frameDC, OBJ_BITMAP); });
    const double emptyCall = secondsPerCall([] { GdiFlush(); });
    SelectObject(frameDC, frameWas);
    SelectObject(maskDC, maskWas);
    SelectObject(imageDC, imageWas);
    DeleteDC(frameDC);
    DeleteDC(maskDC);
    DeleteDC(imageDC);

    std::printf("memcpy_640x480x32 %.2f GB/s\n", frameBytes / draw.a / 1e9);
    std::printf("copyrect_srccopy_640x480x32 %.2f GB/s\n", frameBytes / blit.b / 1e9);
    std::printf("copyrect_vs_memcpy %.3f ratio\n", 1 / blit.ratio);
    std::printf("drawimage_masked_32x32x32_onto_24 %.0f ns\n", draw.b * 1e9);
    std::printf("drawimage_masked_32x32x32_onto_24 %.2f GB/s\n", spriteBytes / draw.b / 1e9);
    // Bytes a second of the sprite against those of memcpy, pair by pair.
    std::printf("drawimage_masked_vs_memcpy %.3f ratio\n", spriteBytes / frameBytes / draw.ratio);
    std::printf("drawimage_masked_one_row %.0f ns\n", oneRowDraw * 1e9);
    std::printf("drawimage_masked_traffic %.0f B\n", trafficBytes);
    std::printf("drawimage_masked_traffic_vs_memcpy %.3f ratio\n", trafficBytes / (2 * frameBytes) / draw.ratio);
    std::printf("drawimage_masked_at_memcpy_traffic_vs_memcpy %.3f ratio\n", atMemcpyTraffic);
    std::printf("drawimage_transfers_on_kept_contexts %.0f ns\n", keptContexts * 1e9);
    std::printf("drawimage_transfers_one_row_each %.0f ns\n", oneRow * 1e9);
    std::printf("drawimage_transfers_at_four_places %.0f ns\n", fourPlaces * 1e9);
    std::printf("drawimage_transfers_rows_on_4_byte_starts %.0f ns\n", onWords * 1e9);
    std::printf("drawimage_transfers_rows_off_4_byte_starts %.0f ns\n", offWords * 1e9);
    std::printf("gdi_call_checking_a_handle %.1f ns\n", checkedCall * 1e9);
    std::printf("gdi_call_doing_nothing %.1f ns\n", emptyCall * 1e9);
    host.release(picture);
    return 0;
}
