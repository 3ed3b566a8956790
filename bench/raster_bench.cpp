// Raster engine speed: BitBlt block copies against memcpy of the same bytes, and a masked sprite.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kBatches = 15;

// Seconds per run of `work`: the median over batches, each long enough to time reliably.
template <typename Work>
double secondsPerRun(Work work) {
    int runs = 1;
    for (;;) {  // grow a batch until it takes at least 20 ms
        const auto start = Clock::now();
        for (int i = 0; i < runs; ++i) work();
        if (Clock::now() - start >= std::chrono::milliseconds(20)) break;
        runs *= 2;
    }
    std::vector<double> batches;
    for (int b = 0; b < kBatches; ++b) {
        const auto start = Clock::now();
        for (int i = 0; i < runs; ++i) work();
        batches.push_back(std::chrono::duration<double>(Clock::now() - start).count() / runs);
    }
    std::nth_element(batches.begin(), batches.begin() + kBatches / 2, batches.end());
    return batches[kBatches / 2];
}

struct Surface {
    HBITMAP bitmap = nullptr;
    HDC dc = nullptr;
    HGDIOBJ previous = nullptr;
    void* bits = nullptr;

    Surface(int width, int height, int bpp) {
        BITMAPINFO info;
        std::memset(&info, 0, sizeof info);
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = static_cast<WORD>(bpp);
        info.bmiHeader.biCompression = BI_RGB;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        previous = SelectObject(dc, bitmap);
        if (!bitmap || !dc || !previous) {
            std::fprintf(stderr, "cannot make a %dx%dx%d surface\n", width, height, bpp);
            std::exit(1);
        }
        const size_t bytes = size_t(((width * bpp + 31) / 32) * 4) * size_t(height);
        for (size_t i = 0; i < bytes; ++i)
            static_cast<unsigned char*>(bits)[i] = static_cast<unsigned char>(i * 7);
    }
    ~Surface() {
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

// A 1-bit DIB section with a black and white table, top-down.
HBITMAP monoDib(int width, int height) {
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
    } info;
    std::memset(&info, 0, sizeof info);
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = -height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    info.header.biCompression = BI_RGB;
    info.colours[1] = RGBQUAD{255, 255, 255, 0};
    void* bits = nullptr;
    return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits,
                            nullptr, 0);
}

// What a long run leaves behind: bitmaps and contexts made and deleted in a scrambled order, so
// that free handles are scattered and reused, with some of each still alive afterwards. Those
// survivors are left for the process's end on purpose.
void churnHandles() {
    std::vector<HGDIOBJ> live;
    unsigned seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int round = 0; round < 6000; ++round) {
        if (next() % 3 == 0)
            live.push_back(CreateCompatibleDC(nullptr));
        else
            live.push_back(CreateBitmap(1 + int(next() % 40), 1 + int(next() % 40), 1, 1, nullptr));
        if (live.size() > 600 || next() % 2 == 0) {
            const size_t victim = next() % live.size();
            DeleteObject(live[victim]);
            live[victim] = live.back();
            live.pop_back();
        }
    }
}

// Through a volatile pointer, so that the compiler cannot drop or merge the copies.
void* (*volatile copyBytes)(void*, const void*, size_t) = std::memcpy;

}  // namespace

int main() {
    const double frameBytes = double(kWidth) * kHeight * 4;

    Surface from(kWidth, kHeight, 32), to(kWidth, kHeight, 32);
    const double blit = secondsPerRun([&] {
        BitBlt(to.dc, 0, 0, kWidth, kHeight, from.dc, 0, 0, SRCCOPY);
        GdiFlush();
    });

    std::vector<unsigned char> a(size_t(frameBytes) + 64, 1), b(size_t(frameBytes) + 64, 2);
    // Both buffers aligned like the DIB sections' pixels.
    auto aligned = [](std::vector<unsigned char>& v) {
        const auto p = reinterpret_cast<uintptr_t>(v.data());
        return v.data() + ((64 - p % 64) % 64);
    };
    unsigned char* pa = aligned(a);
    unsigned char* pb = aligned(b);
    const double copy = secondsPerRun([&] { copyBytes(pb, pa, size_t(frameBytes)); });

    std::printf("bitblt_srccopy_640x480x32 %.2f GB/s\n", frameBytes / blit / 1e9);
    std::printf("memcpy_640x480x32 %.2f GB/s\n", frameBytes / copy / 1e9);
    std::printf("bitblt_vs_memcpy %.2f ratio\n", copy / blit);

    // The same block out of a wider bitmap: rows are no longer contiguous, so row by row.
    Surface wide(kWidth + 160, kHeight, 32);
    const double rows = secondsPerRun([&] {
        BitBlt(to.dc, 0, 0, kWidth, kHeight, wide.dc, 80, 0, SRCCOPY);
        GdiFlush();
    });
    std::printf("bitblt_srccopy_rows_640x480x32 %.2f GB/s\n", frameBytes / rows / 1e9);

    // The frame's way to the screen: a 24-bit frame buffer into the 32-bit window.
    Surface frame(kWidth, kHeight, 24);
    const double present = secondsPerRun([&] {
        BitBlt(to.dc, 0, 0, kWidth, kHeight, frame.dc, 0, 0, SRCCOPY);
        GdiFlush();
    });
    std::printf("bitblt_present_640x480_24to32 %.2f ms\n", present * 1e3);

    // One masked sprite draw at 32 x 32: AND with its monochrome mask, OR with its image.
    Surface image(32, 32, 32);
    HBITMAP mask = CreateBitmap(32, 32, 1, 1, nullptr);
    HDC maskDc = CreateCompatibleDC(nullptr);
    HGDIOBJ maskPrevious = SelectObject(maskDc, mask);
    BitBlt(maskDc, 0, 0, 32, 32, image.dc, 0, 0, SRCCOPY);
    int x = 0;
    const double sprite = secondsPerRun([&] {
        x = (x + 37) % (kWidth - 32);
        BitBlt(to.dc, x, 100, 32, 32, maskDc, 0, 0, SRCAND);
        BitBlt(to.dc, x, 100, 32, 32, image.dc, 0, 0, SRCPAINT);
        GdiFlush();
    });
    std::printf("masked_sprite_32x32x32 %.0f ns\n", sprite * 1e9);

    // Building that sprite's mask from its image: colour into monochrome.
    const double maskBuild = secondsPerRun([&] {
        BitBlt(maskDc, 0, 0, 32, 32, image.dc, 0, 0, SRCCOPY);
        GdiFlush();
    });
    std::printf("mask_from_image_32x32x32 %.0f ns\n", maskBuild * 1e9);

    // The reference scene's calls at Depth 32 and 16: sprites drawn into and erased from a
    // frame buffer of the surface's depth (24 or 16 bits), the frame presented into the 32-bit
    // window whole or by 128 x 128 cell.
    for (const int depth : {24, 16}) {
        Surface frameBuffer(kWidth, kHeight, depth), tiles(kWidth + 100, kHeight + 80, depth);
        Surface picture(32, 32, depth == 24 ? 32 : 16);
        int at = 0;
        const double draw = secondsPerRun([&] {
            at = (at + 37) % (kWidth - 32);
            BitBlt(frameBuffer.dc, at, 200, 32, 32, maskDc, 0, 0, SRCAND);
            BitBlt(frameBuffer.dc, at, 200, 32, 32, picture.dc, 0, 0, SRCPAINT);
            GdiFlush();
        });
        const double erase = secondsPerRun([&] {
            at = (at + 37) % (kWidth - 32);
            BitBlt(frameBuffer.dc, at, 200, 32, 32, tiles.dc, at + 50, 240, SRCCOPY);
            GdiFlush();
        });
        const double cell = secondsPerRun([&] {
            at = (at + 128) % (4 * 128);
            BitBlt(to.dc, at, 128, 128, 128, frameBuffer.dc, at, 128, SRCCOPY);
            GdiFlush();
        });
        const double whole = secondsPerRun([&] {
            BitBlt(to.dc, 0, 0, kWidth, kHeight, frameBuffer.dc, 0, 0, SRCCOPY);
            GdiFlush();
        });
        std::printf("scene_draw_32x32_into%d %.0f ns\n", depth, draw * 1e9);
        std::printf("scene_erase_32x32x%d %.0f ns\n", depth, erase * 1e9);
        std::printf("scene_present_cell_128x128_%dto32 %.0f ns\n", depth, cell * 1e9);
        std::printf("scene_present_640x480_%dto32 %.1f us\n", depth, whole * 1e6);
    }

    // What a blit costs around its pixels: the graphics layer's copy makes two fresh contexts,
    // selects both bitmaps, blits, selects back and deletes both contexts.
    HBITMAP from1 = CreateBitmap(8, 8, 1, 1, nullptr), to1 = CreateBitmap(8, 8, 1, 1, nullptr);
    const double cycle = secondsPerRun([&] {
        HDC source = CreateCompatibleDC(nullptr);
        HGDIOBJ previous = SelectObject(source, from1);
        HDC destination = CreateCompatibleDC(nullptr);
        SelectObject(destination, to1);
        BitBlt(destination, 0, 0, 1, 1, source, 0, 0, SRCCOPY);
        SelectObject(source, previous);
        DeleteDC(destination);
        DeleteDC(source);
    });
    std::printf("context_cycle_1x1 %.0f ns\n", cycle * 1e9);

    // One memory context made, selected into, blitted from and deleted; the same again after a
    // long run has scattered the handle tables (below).
    Surface held(8, 8, 24);
    HBITMAP from32 = CreateBitmap(8, 8, 1, 32, nullptr);
    auto oneContext = [&] {
        return secondsPerRun([&] {
            HDC source = CreateCompatibleDC(nullptr);
            HGDIOBJ previous = SelectObject(source, from32);
            BitBlt(held.dc, 0, 0, 1, 1, source, 0, 0, SRCCOPY);
            SelectObject(source, previous);
            DeleteDC(source);
        });
    };
    std::printf("context_cycle_one_1x1 %.0f ns\n", oneContext() * 1e9);
    DeleteObject(from1);
    DeleteObject(to1);

    // The collision test's read of one mask pixel, each through a context of its own, after a
    // long run has scattered the handle tables: thousands of bitmaps and contexts made and
    // deleted out of order, a few hundred of each still alive.
    churnHandles();
    std::printf("context_cycle_one_1x1_after_churn %.0f ns\n", oneContext() * 1e9);
    DeleteObject(from32);
    HBITMAP monoMask = CreateBitmap(32, 32, 1, 1, nullptr);
    HBITMAP dibMask = monoDib(32, 32);
    for (const auto& [name, readMask] : {std::pair{"pixel_read_cycle_mono", monoMask},
                                         std::pair{"pixel_read_cycle_mono_dib", dibMask}}) {
        HBITMAP target = readMask;
        {  // a disc, so that the reads see both colours
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ previous = SelectObject(dc, target);
            for (int py = 0; py < 32; ++py)
                for (int px = 0; px < 32; ++px)
                    if ((px - 15) * (px - 15) + (py - 15) * (py - 15) <= 225)
                        SetPixel(dc, px, py, RGB(255, 255, 255));
            SelectObject(dc, previous);
            DeleteDC(dc);
        }
        unsigned at = 0, white = 0;
        const double read = secondsPerRun([&] {
            at = (at + 37) & 1023;
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ previous = SelectObject(dc, target);
            COLORREF colour = GetPixel(dc, int(at & 31), int(at >> 5));
            SelectObject(dc, previous);
            DeleteDC(dc);
            white += colour == RGB(255, 255, 255);
        });
        if (white == 0) {
            std::fprintf(stderr, "%s: the mask read as all black\n", name);
            return 1;
        }
        std::printf("%s %.1f ns\n", name, read * 1e9);
    }
    DeleteObject(monoMask);
    DeleteObject(dibMask);

    SelectObject(maskDc, maskPrevious);
    DeleteDC(maskDc);
    DeleteObject(mask);
    return 0;
}
