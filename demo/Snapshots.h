// Snapshots of the window kept during the run, written as PNG files with one contact sheet of them all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "HostSim.h"

namespace demo {

struct Snapshot {
    int frame;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row, at the window's size
};

// Writes frame-NNNN.png for each snapshot and contact-sheet.png into `folder` (made if missing),
// through host pictures. Answers the files written, the sheet last; throws when one cannot be written.
std::vector<std::string> writeSnapshots(hostsim::Host& host, const std::vector<Snapshot>& snapshots, int width,
                                        int height, const std::string& folder);

}  // namespace demo
