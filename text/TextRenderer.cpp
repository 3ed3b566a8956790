// Text laid out with the font's advances and kerning, its glyphs rasterised by stb_truetype and kept
// for reuse, and their coverage blended into the target.
#include "TextRenderer.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "Font.h"

namespace text {

namespace {

// A rasterised glyph: its coverage (0 to 255) and where it lies from the pen's place on the baseline.
struct Glyph {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> coverage;
};

class Font {
public:
    Font() {
        if (!stbtt_InitFont(&info_, fontBytes(), stbtt_GetFontOffsetForIndex(fontBytes(), 0)))
            throw std::runtime_error("the built-in font does not load");
        int lineGap = 0;
        stbtt_GetFontVMetrics(&info_, &ascent_, &descent_, &lineGap);
    }

    float scale(int size) const { return stbtt_ScaleForPixelHeight(&info_, static_cast<float>(size)); }
    // The baseline's row within a line of the given size.
    int baseline(int size) const { return static_cast<int>(std::floor(ascent_ * scale(size) + 0.5f)); }
    int glyphIndex(uint32_t codepoint) const { return stbtt_FindGlyphIndex(&info_, static_cast<int>(codepoint)); }
    int advance(int glyph) const {
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info_, glyph, &advance, &bearing);
        return advance;
    }
    int kerning(int before, int glyph) const { return stbtt_GetGlyphKernAdvance(&info_, before, glyph); }

    // Good until the next call: the cache is emptied when it grows past its bound.
    const Glyph& glyph(int index, int size) {
        const uint64_t key = uint64_t(size) << 32 | uint32_t(index);
        auto found = cache_.find(key);
        if (found != cache_.end()) return found->second;
        if (cachedBytes_ > kCacheBytes) {
            cache_.clear();
            cachedBytes_ = 0;
        }
        Glyph g;
        const float s = scale(size);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBox(&info_, index, s, s, &x0, &y0, &x1, &y1);
        if (x1 > x0 && y1 > y0) {
            g.left = x0, g.top = y0, g.width = x1 - x0, g.height = y1 - y0;
            g.coverage.resize(static_cast<size_t>(g.width) * g.height);
            stbtt_MakeGlyphBitmap(&info_, g.coverage.data(), g.width, g.height, g.width, s, s, index);
        }
        cachedBytes_ += g.coverage.size() + sizeof(Glyph);
        return cache_.emplace(key, std::move(g)).first->second;
    }

private:
    static constexpr size_t kCacheBytes = 8 << 20;
    stbtt_fontinfo info_{};
    int ascent_ = 0, descent_ = 0;
    std::unordered_map<uint64_t, Glyph> cache_;
    size_t cachedBytes_ = 0;
};

Font& font() {
    static Font f;
    return f;
}

constexpr uint32_t kReplacement = 0xFFFD;

// The next character of UTF-8 text from `at`, which it moves past it.
uint32_t nextCharacter(std::string_view s, size_t& at) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t first = byte(at++);
    if (first < 0x80) return first;
    int more = 0;
    uint32_t c = 0, least = 0;
    if ((first & 0xE0) == 0xC0) more = 1, c = first & 0x1F, least = 0x80;
    else if ((first & 0xF0) == 0xE0) more = 2, c = first & 0x0F, least = 0x800;
    else if ((first & 0xF8) == 0xF0) more = 3, c = first & 0x07, least = 0x10000;
    else return kReplacement;
    size_t i = at;
    for (int k = 0; k < more; ++k, ++i) {
        if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return kReplacement;
        c = c << 6 | (byte(i) & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode's end are no characters.
    if (c < least || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return kReplacement;
    at = i;
    return c;
}

struct Placed {
    int glyph;
    int64_t x;  // the pen's pixel on its line
    int64_t line;
};

// Where every glyph goes, and the box's extent left and right of the pen's start.
struct Layout {
    std::vector<Placed> glyphs;
    int64_t left = 0, right = 0, lines = 1;
};

Layout layOut(std::string_view s, int size) {
    if (size < 1 || size > kMaxSize) throw std::invalid_argument("no text size");
    Font& f = font();
    const double scale = f.scale(size);
    Layout layout;
    double pen = 0;
    int before = -1;
    for (size_t at = 0; at < s.size();) {
        const uint32_t c = nextCharacter(s, at);
        if (c == '\n') {
            ++layout.lines;
            pen = 0;
            before = -1;
            continue;
        }
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) continue;
        const int g = f.glyphIndex(c);
        if (before >= 0) pen += f.kerning(before, g) * scale;
        const int64_t x = static_cast<int64_t>(std::floor(pen + 0.5));
        layout.glyphs.push_back({g, x, layout.lines - 1});
        const Glyph& ink = f.glyph(g, size);
        if (ink.width > 0) {
            layout.left = std::min(layout.left, x + ink.left);
            layout.right = std::max(layout.right, x + ink.left + ink.width);
        }
        pen += f.advance(g) * scale;
        layout.right = std::max(layout.right, static_cast<int64_t>(std::ceil(pen)));
        before = g;
    }
    return layout;
}

uint32_t blend(uint32_t under, uint32_t colour, uint32_t coverage) {
    if (coverage == 255) return colour;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t a = colour >> shift & 0xFF, b = under >> shift & 0xFF;
        out |= (a * coverage + b * (255 - coverage) + 127) / 255 << shift;
    }
    return out;
}

}  // namespace

Extent measure(std::string_view utf8, int size) {
    const Layout layout = layOut(utf8, size);
    return {layout.right - layout.left, layout.lines * size};
}

void draw(Target target, int64_t x, int64_t y, std::string_view utf8, uint32_t rgb, int size) {
    const Layout layout = layOut(utf8, size);
    rgb &= 0xFFFFFF;
    // The box, cut at the target: nothing is drawn outside either.
    const int64_t clipLeft = std::max<int64_t>(x, 0), clipTop = std::max<int64_t>(y, 0);
    const int64_t clipRight = std::min<int64_t>(x + (layout.right - layout.left), target.width);
    const int64_t clipBottom = std::min<int64_t>(y + layout.lines * size, target.height);
    if (clipLeft >= clipRight || clipTop >= clipBottom) return;
    Font& f = font();
    const int baseline = f.baseline(size);
    const int64_t originX = x - layout.left;
    for (const Placed& p : layout.glyphs) {
        const Glyph& g = f.glyph(p.glyph, size);
        const int64_t gx = originX + p.x + g.left, gy = y + p.line * size + baseline + g.top;
        const int64_t x0 = std::max(gx, clipLeft), x1 = std::min(gx + g.width, clipRight);
        const int64_t y0 = std::max(gy, clipTop), y1 = std::min(gy + g.height, clipBottom);
        for (int64_t row = y0; row < y1; ++row) {
            const uint8_t* cover = g.coverage.data() + static_cast<size_t>(row - gy) * g.width;
            uint32_t* to = target.pixels + static_cast<size_t>(row) * target.width;
            for (int64_t col = x0; col < x1; ++col)
                if (const uint32_t c = cover[col - gx]) to[col] = blend(to[col] & 0xFFFFFF, rgb, c);
        }
    }
}

}  // namespace text
