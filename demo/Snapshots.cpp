// writeSnapshots: the PNG files of the kept frames, and the contact sheet of quarter-size thumbnails.
#include "Snapshots.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "Art.h"

namespace demo {

namespace {

constexpr int kScale = 4;  // thumbnails are a quarter of the window across and down
constexpr int kColumns = 4;
constexpr int kGap = 6;
constexpr int kLabel = 14;  // the frame number under each thumbnail
constexpr uint32_t kSheet = 0x202428;

void save(hostsim::Host& host, const std::vector<uint32_t>& pixels, int width, int height, const std::string& path) {
    hostsim::Ref picture = host.newPicture(width, height);
    host.setPixels(picture, pixels);
    const bool saved = host.savePng(picture, path);
    // Given back before the result is looked at, so a failed write throws with no picture still
    // held.
    host.release(picture);
    if (!saved) throw std::runtime_error("cannot write " + path);
}

// Each thumbnail pixel is the mean of a kScale x kScale block, in integers so that every build agrees.
void thumbnail(const std::vector<uint32_t>& from, int width, int height, std::vector<uint32_t>& sheet, int sheetWidth,
               int left, int top) {
    // Integer division drops columns at the right and rows at the bottom that don't fill a whole
    // block; 640 x 480 divides evenly into 160 x 120.
    for (int ty = 0; ty < height / kScale; ++ty)
        for (int tx = 0; tx < width / kScale; ++tx) {
            uint32_t r = 0, g = 0, b = 0;
            for (int y = 0; y < kScale; ++y)
                for (int x = 0; x < kScale; ++x) {
                    const uint32_t p = from[static_cast<size_t>(ty * kScale + y) * width + tx * kScale + x];
                    r += (p >> 16) & 255, g += (p >> 8) & 255, b += p & 255;
                }
            // A channel sums to at most 16 * 255 = 4080, so its mean stays within 255 and can't
            // spill into its neighbour. Eight pixels at 255 and eight at 0 give 2040 / 16 = 127,
            // the fraction dropped.
            const uint32_t n = kScale * kScale;
            sheet[static_cast<size_t>(top + ty) * sheetWidth + left + tx] = (r / n) << 16 | (g / n) << 8 | (b / n);
        }
}

}  // namespace

// The frames are saved one by one before the sheet is built, so a throw part way leaves the
// earlier files in the folder.
std::vector<std::string> writeSnapshots(hostsim::Host& host, const std::vector<Snapshot>& snapshots, int width,
                                        int height, const std::string& folder) {
    std::filesystem::create_directories(folder);
    std::vector<std::string> written;
    for (const Snapshot& s : snapshots) {
        char name[32];
        // Frame 30 becomes frame-0030.png; above 9999 the number takes more digits, and the
        // longest int still fits the buffer.
        std::snprintf(name, sizeof name, "frame-%04d.png", s.frame);
        const std::string path = (std::filesystem::path(folder) / name).string();
        save(host, s.pixels, width, height, path);
        written.push_back(path);
    }
    if (snapshots.empty()) return written;
    const int columns = std::min<int>(kColumns, static_cast<int>(snapshots.size()));
    // Rounded up: 16 snapshots make 4 rows, 17 make 5.
    const int rows = (static_cast<int>(snapshots.size()) + kColumns - 1) / kColumns;
    // At 640 x 480 a cell is 166 x 140, so 16 snapshots make a sheet of 670 x 566, with one more
    // kGap as the left and top margin.
    const int cellWidth = width / kScale + kGap, cellHeight = height / kScale + kLabel + kGap;
    const int sheetWidth = kGap + columns * cellWidth, sheetHeight = kGap + rows * cellHeight;
    std::vector<uint32_t> sheet(static_cast<size_t>(sheetWidth) * sheetHeight, kSheet);
    for (size_t i = 0; i < snapshots.size(); ++i) {
        const int left = kGap + static_cast<int>(i % kColumns) * cellWidth, top = kGap + static_cast<int>(i / kColumns) * cellHeight;
        thumbnail(snapshots[i].pixels, width, height, sheet, sheetWidth, left, top);
        drawText(sheet, sheetWidth, left, top + height / kScale + 3, std::to_string(snapshots[i].frame), 2, 0xC8CCD0);
    }
    const std::string path = (std::filesystem::path(folder) / "contact-sheet.png").string();
    save(host, sheet, sheetWidth, sheetHeight, path);
    written.push_back(path);
    return written;
}

}  // namespace demo
