// The demo's generated pictures, the tile painter behind its PaintTile handler, and a small digit font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "HostSim.h"

namespace demo {

// Every picture the game shows; the program holds one lock on each until release().
struct Art {
    hostsim::Ref backdrop = nullptr;
    hostsim::Ref player = nullptr;
    hostsim::Ref playerHit = nullptr;
    hostsim::Ref drones[3] = {};
    hostsim::Ref flash = nullptr;
    hostsim::Ref gem = nullptr;
    hostsim::Ref cloud = nullptr;
    hostsim::Ref dusk = nullptr;  // a second backdrop, for runs that change it


    void make(hostsim::Host& host);
    void release(hostsim::Host& host);
};

// A small star of a picture of its own, its size and colour picked by `n`; the caller releases it.
hostsim::Ref sparkle(hostsim::Host& host, int n);

// Draws one 64x64 tile over the backdrop already in it: terrain inside the world of `columns` x
// `rows` tiles, water outside it, the tile's edges and its column and row.
void paintTile(hostsim::Host& host, hostsim::Ref graphics, int column, int row, int columns, int rows);

// Writes digits, '-' and ',' in a 3x5 font scaled by `scale`, into 0xRRGGBB pixels `width` wide.
void drawText(std::vector<uint32_t>& pixels, int width, int x, int y, const std::string& text, int scale, uint32_t rgb);

}  // namespace demo
