// Snapshots of the window, each written as a PNG file when it is taken, and one contact sheet of a few.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "HostSim.h"

namespace demo {

// The contact sheet shows at most this many snapshots, spread evenly over those taken, the last among them.
constexpr int kSheetFrames = 16;

class Snapshots {
public:
    // Nothing is written, and the folder is not made, before the first snapshot.
    Snapshots(hostsim::Host& host, int width, int height, std::string folder);

    // Writes frame-NNNN.png of the window's pixels (0xRRGGBB, row by row), and keeps a quarter-size
    // copy while the sheet may show it. Throws when the file cannot be written.
    void take(int frame, const std::vector<uint32_t>& pixels);
    // Writes contact-sheet.png of the kept copies and answers its path, or "" when nothing was taken.
    std::string writeSheet();
    int taken() const { return taken_; }

private:
    struct Thumbnail {
        int ordinal;  // among the snapshots taken, from 1
        int frame;
        std::vector<uint32_t> pixels;
    };

    hostsim::Host& host_;
    int width_, height_;
    std::string folder_;
    int taken_ = 0;
    // Every stride-th snapshot, the stride doubling whenever twice the sheet's number are kept; and the last.
    int stride_ = 1;
    std::vector<Thumbnail> kept_;
    Thumbnail last_;
};

}  // namespace demo
