// The demo's pictures, made pixel by pixel, and the terrain that its PaintTile handler draws.
#include "Art.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace demo {

namespace {

// White is the transparent colour of a sprite picture, so no sprite uses it for a visible pixel.
constexpr uint32_t kClear = 0xFFFFFF;

// The finaliser of MurmurHash3 over both values: neighbouring tiles get unrelated terrain.
uint32_t hash(uint32_t a, uint32_t b) {
    uint32_t h = a * 0x9E3779B1u + b * 0x85EBCA77u + 0x165667B1u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

int channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 255); }

uint32_t rgb(int r, int g, int b) {
    auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    return c(r) << 16 | c(g) << 8 | c(b);
}

// `amount` of 256 of the way from a to b.
uint32_t mix(uint32_t a, uint32_t b, int amount) {
    auto one = [&](int shift) { return channel(a, shift) + (channel(b, shift) - channel(a, shift)) * amount / 256; };
    return rgb(one(16), one(8), one(0));
}

uint32_t shade(uint32_t c, int percent) {
    return rgb(channel(c, 16) * percent / 100, channel(c, 8) * percent / 100, channel(c, 0) * percent / 100);
}

hostsim::Ref picture(hostsim::Host& host, int width, int height, const std::function<uint32_t(int, int)>& colourAt) {
    hostsim::Ref p = host.newPicture(width, height);
    host.fillPicture(p, colourAt);
    return p;
}

// Squared distance from the centre of a size x size picture, in quarter pixels squared.
int distance2(int x, int y, int size) {
    const int dx = 2 * x + 1 - size, dy = 2 * y + 1 - size;
    return dx * dx + dy * dy;
}

hostsim::Ref disc(hostsim::Host& host, int size, uint32_t body, uint32_t rim, uint32_t light) {
    return picture(host, size, size, [=](int x, int y) {
        const int d = distance2(x, y, size), r = size - 1;
        if (d > r * r) return kClear;
        if (d > (r - 4) * (r - 4)) return rim;
        const int lx = 2 * x + 1 - size + size / 3, ly = 2 * y + 1 - size + size / 3;
        return lx * lx + ly * ly < size * size / 9 ? light : body;
    });
}

hostsim::Ref diamond(hostsim::Host& host, int size, uint32_t body, uint32_t core, uint32_t edge) {
    return picture(host, size, size, [=](int x, int y) {
        const int d = std::abs(2 * x + 1 - size) + std::abs(2 * y + 1 - size);
        if (d > size) return kClear;
        if (d > size - 3) return edge;
        return d < size / 2 ? core : body;
    });
}

// The 3x5 glyphs of 0-9, '-' and ',': five rows of three pixels, top row first.
const char* glyph(char c) {
    switch (c) {
        case '0': return "111101101101111";
        case '1': return "010110010010111";
        case '2': return "111001111100111";
        case '3': return "111001111001111";
        case '4': return "101101111001001";
        case '5': return "111100111001111";
        case '6': return "111100111101111";
        case '7': return "111001010010010";
        case '8': return "111101111101111";
        case '9': return "111101111001111";
        case '-': return "000000111000000";
        case ',': return "000000000010100";
        default: return "000000000000000";
    }
}

}  // namespace

void drawText(std::vector<uint32_t>& pixels, int width, int x, int y, const std::string& text, int scale, uint32_t colour) {
    const int height = static_cast<int>(pixels.size()) / width;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* bits = glyph(text[i]);
        for (int gy = 0; gy < 5; ++gy)
            for (int gx = 0; gx < 3; ++gx) {
                if (bits[gy * 3 + gx] != '1') continue;
                for (int sy = 0; sy < scale; ++sy)
                    for (int sx = 0; sx < scale; ++sx) {
                        const int px = x + (static_cast<int>(i) * 4 + gx) * scale + sx, py = y + gy * scale + sy;
                        if (px >= 0 && py >= 0 && px < width && py < height)
                            pixels[static_cast<size_t>(py) * width + px] = colour;
                    }
            }
    }
}

void Art::make(hostsim::Host& host) {
    // A meadow that repeats every 128 pixels: noise whose coordinates wrap at the picture's edge.
    backdrop = picture(host, 128, 128, [](int x, int y) {
        const uint32_t n = hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        const int grain = static_cast<int>(n % 25) - 12;
        const bool blade = (n >> 8) % 23 == 0;
        return blade ? rgb(40, 86, 34) : rgb(70 + grain, 128 + grain, 56 + grain / 2);
    });
    player = disc(host, 28, 0xF08020, 0x7A3010, 0xFFF0C0);
    playerHit = disc(host, 28, 0xFF3838, 0xFFE040, 0xFFFFF0);
    drones[0] = diamond(host, 24, 0x30C0E0, 0x106080, 0x082838);
    drones[1] = diamond(host, 24, 0xD040C0, 0x701860, 0x380830);
    drones[2] = diamond(host, 24, 0x90E040, 0x407010, 0x203808);
    // A burst: eight rays round a hot centre.
    flash = picture(host, 24, 24, [](int x, int y) {
        const int dx = 2 * x - 23, dy = 2 * y - 23, d = dx * dx + dy * dy;
        if (d < 90) return 0xFF9020u;
        const bool ray = std::abs(dx) < 4 || std::abs(dy) < 4 || std::abs(std::abs(dx) - std::abs(dy)) < 5;
        return ray && d < 23 * 23 ? 0xFFE040u : kClear;
    });
    gem = diamond(host, 16, 0xF0C020, 0xFFF0A0, 0x906008);
    // Three puffs; the lower half a little darker.
    cloud = picture(host, 72, 40, [](int x, int y) {
        auto puff = [&](int cx, int cy, int rx, int ry) {
            const int dx = (x - cx) * ry, dy = (y - cy) * rx;
            return dx * dx + dy * dy <= rx * rx * ry * ry;
        };
        if (!puff(20, 24, 18, 14) && !puff(40, 18, 22, 17) && !puff(56, 25, 15, 12)) return kClear;
        return y > 26 ? 0xC8D2DEu : 0xEEF2F6u;
    });
    // The meadow at dusk, on a period of its own that is no power of two.
    dusk = picture(host, 96, 80, [](int x, int y) {
        const uint32_t n = hash(static_cast<uint32_t>(x) + 300u, static_cast<uint32_t>(y));
        const int grain = static_cast<int>(n % 17) - 8;
        return rgb(34 + grain, 52 + grain, 70 + grain);
    });
}

hostsim::Ref sparkle(hostsim::Host& host, int n) {
    const uint32_t colours[] = {0xFFF4A0, 0xA0F0FF, 0xFFB0E0, 0xC0FFA0};
    const int size = 7 + 2 * (n % 4);
    const uint32_t colour = colours[(n / 4) % 4];
    return picture(host, size, size, [=](int x, int y) {
        const int dx = std::abs(2 * x + 1 - size), dy = std::abs(2 * y + 1 - size);
        return dx < 2 || dy < 2 || dx + dy < size / 2 ? colour : kClear;
    });
}

void Art::release(hostsim::Host& host) {
    for (hostsim::Ref* p : {&backdrop, &player, &playerHit, &drones[0], &drones[1], &drones[2], &flash, &gem, &cloud, &dusk}) {
        host.release(*p);
        *p = nullptr;
    }
}

void paintTile(hostsim::Host& host, hostsim::Ref graphics, int column, int row, int columns, int rows) {
    constexpr int kTile = 64;
    std::vector<uint32_t> px = host.pixels(graphics);
    auto at = [&](int x, int y) -> uint32_t& { return px[static_cast<size_t>(y) * kTile + x]; };
    const uint32_t h = hash(static_cast<uint32_t>(column) + 1000u, static_cast<uint32_t>(row) + 7000u);
    const bool inside = column >= 0 && row >= 0 && column < columns && row < rows;
    if (!inside) {
        // Water round the world, its waves running across tile edges.
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile; ++x) {
                const int wx = column * kTile + x, wy = row * kTile + y;
                const bool crest = ((wx + 2 * wy) & 31) < 3 && ((wx / 16 + wy / 8) & 3) != 0;
                at(x, y) = crest ? 0x5A8CC8 : mix(0x1C3C78, 0x28508C, (y * 4) & 255);
            }
    } else if (h % 7 == 0) {
        // Sand: the meadow faded towards a pale yellow, grainy.
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile; ++x) at(x, y) = mix(at(x, y), 0xD8C890, 200);
    } else if (h % 7 == 1) {
        // Rocks: three grey stones with a shadow.
        for (int k = 0; k < 3; ++k) {
            const uint32_t r = hash(h, static_cast<uint32_t>(k));
            const int cx = 12 + static_cast<int>(r % 40), cy = 12 + static_cast<int>((r >> 8) % 40), radius = 5 + static_cast<int>((r >> 16) % 6);
            for (int y = cy - radius - 2; y <= cy + radius + 2; ++y)
                for (int x = cx - radius; x <= cx + radius + 2; ++x) {
                    if (x < 0 || y < 0 || x >= kTile || y >= kTile) continue;
                    const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                    const int s = (x - cx - 2) * (x - cx - 2) + (y - cy - 2) * (y - cy - 2);
                    if (d <= radius * radius) at(x, y) = y < cy ? 0xA8A8A0 : 0x888880;
                    else if (s <= radius * radius) at(x, y) = shade(at(x, y), 60);
                }
        }
    } else if (h % 7 == 2) {
        // Flowers: a scatter of coloured dots.
        const uint32_t colours[] = {0xF0E040, 0xF07090, 0xE8E8F0};
        for (int k = 0; k < 14; ++k) {
            const uint32_t r = hash(h + 17u, static_cast<uint32_t>(k));
            const int x = 2 + static_cast<int>(r % 60), y = 2 + static_cast<int>((r >> 8) % 60);
            const uint32_t c = colours[(r >> 16) % 3];
            at(x, y) = at(x + 1, y) = at(x, y + 1) = at(x + 1, y + 1) = c;
        }
    }
    // The tile's top and left edges, so that the grid of 64-pixel tiles shows.
    for (int i = 0; i < kTile; ++i) {
        at(i, 0) = shade(at(i, 0), 70);
        at(0, i) = shade(at(0, i), 70);
    }
    const std::string label = std::to_string(column) + "," + std::to_string(row);
    drawText(px, kTile, 4, 4, label, 1, 0x102010);
    drawText(px, kTile, 3, 3, label, 1, inside ? 0xF8F8E8 : 0xC8DCF8);
    host.setPixels(graphics, px);
}

}  // namespace demo
