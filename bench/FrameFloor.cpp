// Frames against their floor: memcpy's speed by block size and the stand-in's byte counts.
#include "FrameFloor.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#ifndef _WIN32
#include <standin/extras.h>  // the raster engine's byte counts
#endif

namespace benchfloor {

namespace {

using Clock = std::chrono::steady_clock;

// One block size: copies of `block` bytes stepping through both regions a row's stride apart, as
// the rows of a frame's rectangles lie, until some megabytes have been copied; the median of rounds.
double timeBlocks(std::vector<unsigned char>& from, std::vector<unsigned char>& to, size_t block) {
    const size_t span = from.size() - block + 1;
    const size_t step = (block + 63) / 64 * 64 + 1984;
    const size_t copies = std::max<size_t>(64, (size_t{2} << 20) / block);
    std::vector<double> rounds;
    size_t at = 0;
    for (int r = 0; r < 9; ++r) {
        const Clock::time_point start = Clock::now();
        for (size_t c = 0; c < copies; ++c) {
            std::memcpy(to.data() + at, from.data() + at, block);
            __asm__ volatile("" : : "r"(to.data()) : "memory");
            at += step;
            if (at >= span) at -= span;
        }
        rounds.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
    }
    std::sort(rounds.begin(), rounds.end());
    return 2.0 * static_cast<double>(block * copies) / rounds[rounds.size() / 2];
}

// A copy between two 8 x 8 bitmaps of 1 x 1 pixel as the plug-in makes each of its copies: two
// fresh contexts, the selections and their undoing; the median of rounds.
double timeCopyCosts() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 8;
    info.bmiHeader.biHeight = -8;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP from = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HBITMAP to = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<double> rounds;
    constexpr int kCopies = 2000;
    for (int r = 0; r < 9; ++r) {
        const Clock::time_point start = Clock::now();
        for (int c = 0; c < kCopies; ++c) {
            HDC source = CreateCompatibleDC(nullptr);
            HGDIOBJ previous = SelectObject(source, from);
            HDC destination = CreateCompatibleDC(nullptr);
            SelectObject(destination, to);
            BitBlt(destination, c & 7, 0, 1, 1, source, 0, 0, SRCCOPY);
            SelectObject(source, previous);
            DeleteDC(destination);
            DeleteDC(source);
        }
        rounds.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kCopies);
    }
    DeleteObject(from);
    DeleteObject(to);
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

}  // namespace

MemcpyTable measureMemcpy(size_t footprintBytes) {
    MemcpyTable table;
    table.footprint = footprintBytes;
    constexpr int kFirst = 4, kLast = 22;  // 16 B to 4 MB; longer blocks go at the 4 MB speed
    // Beyond 64 MB a side every cache is long outgrown, and the table takes no longer to make.
    const size_t region = std::min(std::max(footprintBytes / 2, size_t{2} << kLast), size_t{64} << 20);
    std::vector<unsigned char> from(region), to(region);
    for (size_t i = 0; i < region; ++i) from[i] = static_cast<unsigned char>(i * 131u + 7u);
    for (int k = kFirst; k <= kLast; ++k) table.bytesPerNs[k] = timeBlocks(from, to, size_t{1} << k);
    for (int k = 0; k < kFirst; ++k) table.bytesPerNs[k] = table.bytesPerNs[kFirst];
    for (int k = kLast + 1; k < MemcpyTable::kClasses; ++k) table.bytesPerNs[k] = table.bytesPerNs[kLast];
    table.copyNs = timeCopyCosts();
    return table;
}

size_t viewFootprint(int width, int height) {
    auto rowOf24 = [](size_t w) { return (3 * w + 3) / 4 * 4; };
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    const size_t tileW = ((w + 63) / 64 + 2) * 64, tileH = ((h + 63) / 64 + 2) * 64;
    return rowOf24(w) * h + rowOf24(tileW) * tileH + 4 * w * h;
}

#ifndef _WIN32
static_assert(MemcpyTable::kClasses == standin::BlitTraffic::kBlockClasses, "one class of blocks a row of the table");

bool bytesCounted() { return true; }

TrafficMeter::TrafficMeter() : on_(true) { standin::countBlitTraffic(true); }
TrafficMeter::~TrafficMeter() {
    if (on_) standin::countBlitTraffic(false);
}

FrameBytes TrafficMeter::stop(const MemcpyTable& table, int frames) {
    const standin::BlitTraffic t = standin::blitTraffic();
    standin::countBlitTraffic(false);
    on_ = false;
    FrameBytes f;
    f.counted = true;
    const double n = std::max(frames, 1);
    f.needed = static_cast<double>(t.neededBytes) / n;
    f.moved = static_cast<double>(t.movedBytes) / n;
    f.blits = static_cast<double>(t.blits) / n;
    for (int k = 0; k < standin::kBlitKinds; ++k) f.byKind[k] = static_cast<double>(t.neededByKind[k]) / n;
    double ns = 0;
    for (int k = 0; k < MemcpyTable::kClasses; ++k) ns += static_cast<double>(t.neededByBlock[k]) / table.bytesPerNs[k];
    f.floorMs = ns * 1e-6 / n;
    return f;
}
#else
bool bytesCounted() { return false; }

TrafficMeter::TrafficMeter() = default;
TrafficMeter::~TrafficMeter() = default;
FrameBytes TrafficMeter::stop(const MemcpyTable&, int) { return {}; }
#endif

void printFloor(const std::string& name, double frameMs, const FrameBytes& bytes, const MemcpyTable& table,
                double pixels) {
    if (!bytes.counted) return;
    std::printf("%s_copy_costs %.4f ms\n", name.c_str(), bytes.blits * table.copyNs * 1e-6);
    std::printf("%s_floor %.4f ms\n", name.c_str(), bytes.floorMs);
    std::printf("%s_time_vs_floor %.2f ratio\n", name.c_str(), bytes.floorMs > 0 ? frameMs / bytes.floorMs : 0.0);
    // The same bytes all at memcpy's best speed: the floor's short rows pay a call each, which a
    // loop over a whole rectangle does not, so a frame can go below the floor but not below this.
    const double best = *std::max_element(table.bytesPerNs, table.bytesPerNs + MemcpyTable::kClasses);
    const double bestMs = best > 0 ? bytes.needed / best * 1e-6 : 0.0;
    std::printf("%s_floor_at_best_speed %.4f ms\n", name.c_str(), bestMs);
    std::printf("%s_time_vs_floor_at_best_speed %.2f ratio\n", name.c_str(), bestMs > 0 ? frameMs / bestMs : 0.0);
    std::printf("%s_bytes_needed %.0f B\n", name.c_str(), bytes.needed);
    std::printf("%s_bytes_moved %.0f B\n", name.c_str(), bytes.moved);
    std::printf("%s_blits %.1f blits\n", name.c_str(), bytes.blits);
    static const char* const kinds[] = {"same_format", "mask", "conversion", "into_mono"};
    for (int k = 0; k < 4; ++k)
        if (bytes.byKind[k] > 0) std::printf("%s_bytes_needed_%s %.0f B\n", name.c_str(), kinds[k], bytes.byKind[k]);
    if (pixels > 0) {
        std::printf("%s_ns_per_pixel %.4f ns\n", name.c_str(), frameMs * 1e6 / pixels);
        std::printf("%s_floor_ns_per_pixel %.4f ns\n", name.c_str(), bytes.floorMs * 1e6 / pixels);
        std::printf("%s_bytes_needed_per_pixel %.3f B\n", name.c_str(), bytes.needed / pixels);
        std::printf("%s_bytes_moved_per_pixel %.3f B\n", name.c_str(), bytes.moved / pixels);
    }
    std::fflush(stdout);
}

void printMemcpyTable(const MemcpyTable& table) {
    std::printf("memcpy_footprint %.1f MB\n", static_cast<double>(table.footprint) / (1 << 20));
    for (int k = 4; k <= 22; k += 2)
        std::printf("memcpy_block_%llu_traffic %.2f GB/s\n", static_cast<unsigned long long>(1ull << k), table.bytesPerNs[k]);
    std::printf("copy_costs_besides_bytes %.0f ns\n", table.copyNs);
    std::fflush(stdout);
}

}  // namespace benchfloor
