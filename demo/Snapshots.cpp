// Snapshots: the PNG file of each snapshot as it is taken, and the contact sheet of quarter-size thumbnails.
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

// Saves through a temporary host picture, for single snapshots and the sheet alike. The reference
// is released before the result is tested, so a failed write throws without leaking the picture.
void save(hostsim::Host& host, const std::vector<uint32_t>& pixels, int width, int height, const std::string& path) {
    hostsim::Ref picture = host.newPicture(width, height);
    host.setPixels(picture, pixels);
    const bool saved = host.savePng(picture, path);
    host.release(picture);
    if (!saved) throw std::runtime_error("cannot write " + path);
}

// Each thumbnail pixel is the mean of a kScale x kScale block, in integers so that every build agrees.
std::vector<uint32_t> thumbnail(const std::vector<uint32_t>& from, int width, int height) {
    // Integer division drops up to three leftover columns and rows at the right and bottom edges.
    const int tw = width / kScale, th = height / kScale;
    std::vector<uint32_t> small(static_cast<size_t>(tw) * th);
    for (int ty = 0; ty < th; ++ty)
        for (int tx = 0; tx < tw; ++tx) {
            uint32_t r = 0, g = 0, b = 0;
            for (int y = 0; y < kScale; ++y)
                for (int x = 0; x < kScale; ++x) {
                    const uint32_t p = from[static_cast<size_t>(ty * kScale + y) * width + tx * kScale + x];
                    r += (p >> 16) & 255, g += (p >> 8) & 255, b += p & 255;
                }
            const uint32_t n = kScale * kScale;
            // Each sum is at most 16 * 255 = 4080, so each mean stays within 255 and cannot spill
            // into the neighbouring channel.
            small[static_cast<size_t>(ty) * tw + tx] = (r / n) << 16 | (g / n) << 8 | (b / n);
        }
    return small;
}

}  // namespace

Snapshots::Snapshots(hostsim::Host& host, int width, int height, std::string folder)
    : host_(host), width_(width), height_(height), folder_(std::move(folder)) {}

void Snapshots::take(int frame, const std::vector<uint32_t>& pixels) {
    if (taken_ == 0) std::filesystem::create_directories(folder_);
    ++taken_;
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04d.png", frame);
    save(host_, pixels, width_, height_, (std::filesystem::path(folder_) / name).string());
    // Set before the stride test, so that the sheet can end with the newest snapshot even when the
    // stride skips it.
    last_ = {taken_, frame, thumbnail(pixels, width_, height_)};
    if (taken_ % stride_ != 0) return;
    kept_.push_back(last_);
    if (static_cast<int>(kept_.size()) < 2 * kSheetFrames) return;
    // At 32 kept copies the stride doubles and the odd multiples of the old one go. After snapshot
    // 32, ordinals 1 to 32 shrink to 2, 4, ... 32; after snapshot 64, the multiples of 4 remain.
    // Memory thus stays below 32 kept copies between calls, however long the run.
    stride_ *= 2;
    kept_.erase(std::remove_if(kept_.begin(), kept_.end(), [&](const Thumbnail& t) { return t.ordinal % stride_ != 0; }),
                kept_.end());
}

std::string Snapshots::writeSheet() {
    if (taken_ == 0) return "";
    std::vector<const Thumbnail*> candidates;
    for (const Thumbnail& t : kept_) candidates.push_back(&t);
    // The newest snapshot may already be the last one kept; comparing ordinals keeps it from
    // appearing twice. The pointers stay valid because kept_ and last_ do not change here.
    if (candidates.empty() || candidates.back()->ordinal != last_.ordinal) candidates.push_back(&last_);
    // The i-th of the sheet (from 1) is candidate ceil(i * n / kSheetFrames): the first few apart, the last last.
    std::vector<const Thumbnail*> shown;
    const int n = static_cast<int>(candidates.size());
    if (n <= kSheetFrames) shown = candidates;
    else
        for (int i = 1; i <= kSheetFrames; ++i) shown.push_back(candidates[(i * n + kSheetFrames - 1) / kSheetFrames - 1]);
    const int count = static_cast<int>(shown.size());
    const int columns = std::min(kColumns, count);
    const int rows = (count + kColumns - 1) / kColumns;
    const int tw = width_ / kScale, th = height_ / kScale;
    const int cellWidth = tw + kGap, cellHeight = th + kLabel + kGap;
    // A 640 x 480 window gives cells of 166 x 140, so a full sheet of 16 is 670 x 566.
    const int sheetWidth = kGap + columns * cellWidth, sheetHeight = kGap + rows * cellHeight;
    std::vector<uint32_t> sheet(static_cast<size_t>(sheetWidth) * sheetHeight, kSheet);
    for (int i = 0; i < count; ++i) {
        const int left = kGap + i % kColumns * cellWidth, top = kGap + i / kColumns * cellHeight;
        for (int y = 0; y < th; ++y)
            std::copy_n(shown[i]->pixels.begin() + static_cast<ptrdiff_t>(y) * tw, tw,
                        sheet.begin() + static_cast<ptrdiff_t>(top + y) * sheetWidth + left);
        drawText(sheet, sheetWidth, left, top + th + 3, std::to_string(shown[i]->frame), 2, 0xC8CCD0);
    }
    const std::string path = (std::filesystem::path(folder_) / "contact-sheet.png").string();
    save(host_, sheet, sheetWidth, sheetHeight, path);
    return path;
}

}  // namespace demo
