// Frames against their floor: the bytes their copies must move, each at the speed that memcpy
// reaches here for blocks of that size, measured in the same run and process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace benchfloor {

// memcpy's speed, in bytes read and written a nanosecond, for blocks of 2^k bytes (k below 4: the
// 16-byte figure), the blocks spread over a footprint of the size of a scene's buffers, as a
// frame's rows are spread over its bitmaps.
struct MemcpyTable {
    static constexpr int kClasses = 24;
    double bytesPerNs[kClasses] = {};
    size_t footprint = 0;
    double copyNs = 0;  // what a copy costs besides its bytes: its two fresh contexts, a 1 x 1 blit
};
MemcpyTable measureMemcpy(size_t footprintBytes);

// The bytes of a surface's buffers at Depth 32 on a window of its size: the 24-bit frame buffer,
// the tile buffer (the view in whole tiles and a tile of margin around) and the 32-bit window.
size_t viewFootprint(int width, int height);

// The raster engine's byte counts over some frames. Off Windows only: elsewhere nothing is counted
// and `counted` stays false.
struct FrameBytes {
    bool counted = false;
    double needed = 0;  // a frame's copies need this many bytes read and written
    double moved = 0;   // and the raster engine moved this many for them
    double floorMs = 0; // the needed bytes at memcpy's speed for their blocks
    double blits = 0;
    double byKind[4] = {};  // needed: same format, mask into colour, colour conversion, into mono
};

// Whether this build's raster engine counts its bytes (the stand-in's does; Windows' GDI does not).
bool bytesCounted();

// Counting from construction to `stop`, which answers the figures per frame.
class TrafficMeter {
public:
    TrafficMeter();
    ~TrafficMeter();
    FrameBytes stop(const MemcpyTable& table, int frames);

private:
    bool on_ = false;
};

// NAME_floor ms, NAME_time_vs_floor ratio, NAME_bytes_needed and NAME_bytes_moved B (a frame),
// with the bytes per view pixel where `pixels` is given; NAME_floor_at_best_speed, the bytes at
// memcpy's fastest speed of any block size. And NAME_copy_costs ms: the frame's blits at the table's cost of a copy besides its bytes.
void printFloor(const std::string& name, double frameMs, const FrameBytes& bytes, const MemcpyTable& table,
                double pixels = 0);

// The table as memcpy_block_N lines.
void printMemcpyTable(const MemcpyTable& table);

}  // namespace benchfloor
