// drawn_cells: the 128 x 128 cells of a control that a screenshot shows outlined by the overlay,
// one "left top width height" line each (window coordinates); a cell outlined only in part is an error.
// usage: drawn_cells SCREEN.png LEFT TOP WIDTH HEIGHT
#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "OverlayPaint.h"

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: drawn_cells SCREEN.png LEFT TOP WIDTH HEIGHT\n");
        return 2;
    }
    int w = 0, h = 0, channels = 0;
    unsigned char* rgb = stbi_load(argv[1], &w, &h, &channels, 3);
    if (!rgb) {
        std::fprintf(stderr, "drawn_cells: cannot read %s\n", argv[1]);
        return 2;
    }
    const int left = std::atoi(argv[2]), top = std::atoi(argv[3]), width = std::atoi(argv[4]), height = std::atoi(argv[5]);
    const auto outlined = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h) return false;
        const unsigned char* p = rgb + (static_cast<size_t>(y) * w + x) * 3;
        return (uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]) == livewindow::kCellColour;
    };
    int status = 0;
    for (int y = 0; y < height; y += 128)
        for (int x = 0; x < width; x += 128) {
            const int x0 = left + x, y0 = top + y, x1 = left + std::min(x + 128, width), y1 = top + std::min(y + 128, height);
            int on = 0, all = 0;
            for (int px = x0; px < x1; ++px) on += outlined(px, y0) + outlined(px, y1 - 1), all += 2;
            for (int py = y0; py < y1; ++py) on += outlined(x0, py) + outlined(x1 - 1, py), all += 2;
            if (on == all) std::printf("%d %d %d %d\n", x0, y0, x1 - x0, y1 - y0);
            if (on != 0 && on != all) {
                std::fprintf(stderr, "drawn_cells: the cell at (%d, %d) is outlined at %d of its %d edge pixels\n", x0, y0, on, all);
                status = 1;
            }
        }
    stbi_image_free(rgb);
    return status;
}
