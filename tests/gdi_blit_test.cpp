// BitBlt pixel semantics: raster operations, format conversions, overlap, clipping, single pixels.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/RowLoops.h"

namespace {

// ---- canvases: a bitmap selected into its own memory context, with raw pixel access ----

struct Table {
    std::vector<RGBQUAD> entries;
};

RGBQUAD quad(int r, int g, int b) {
    return RGBQUAD{static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), 0};
}

// The plug-in's 8-bit palette: entry 36r + 6g + b is (51r, 51g, 51b); 216..255 are black.
Table cubeTable() {
    Table t;
    t.entries.assign(256, quad(0, 0, 0));
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                t.entries[36 * r + 6 * g + b] = quad(51 * r, 51 * g, 51 * b);
    return t;
}
Table blackWhite() { return Table{{quad(0, 0, 0), quad(255, 255, 255)}}; }
Table redBlue() { return Table{{quad(255, 0, 0), quad(0, 0, 255)}}; }

class Canvas {
public:
    // A DIB section; 1- and 8-bit ones get `table` (by default black-white or the cube).
    static Canvas dib(int width, int height, int bpp, const Table* table = nullptr,
                      bool topDown = true) {
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colours[256];
        } info;
        std::memset(&info, 0, sizeof info);
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = width;
        info.header.biHeight = topDown ? -height : height;
        info.header.biPlanes = 1;
        info.header.biBitCount = static_cast<WORD>(bpp);
        info.header.biCompression = BI_RGB;
        if (bpp <= 8) {
            const Table fallback = bpp == 1 ? blackWhite() : cubeTable();
            const Table& t = table ? *table : fallback;
            info.header.biClrUsed = static_cast<DWORD>(t.entries.size());
            std::memcpy(info.colours, t.entries.data(), 4 * t.entries.size());
        }
        Canvas c(width, height, bpp, false);
        void* bits = nullptr;
        c.bitmap_ = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                     &bits, nullptr, 0);
        c.bits_ = static_cast<uint8_t*>(bits);
        c.stride_ = ((width * bpp + 31) / 32) * 4;
        c.topDown_ = topDown;
        c.select();
        return c;
    }
    // A monochrome device-dependent bitmap (CreateBitmap), read and written through GDI.
    static Canvas mono(int width, int height) {
        Canvas c(width, height, 1, true);
        c.bitmap_ = CreateBitmap(width, height, 1, 1, nullptr);
        c.select();
        return c;
    }

    Canvas(Canvas&& o) noexcept { *this = std::move(o); }
    Canvas& operator=(Canvas&& o) noexcept {
        std::swap(width_, o.width_);
        std::swap(height_, o.height_);
        std::swap(bpp_, o.bpp_);
        std::swap(ddb_, o.ddb_);
        std::swap(bitmap_, o.bitmap_);
        std::swap(dc_, o.dc_);
        std::swap(previous_, o.previous_);
        std::swap(bits_, o.bits_);
        std::swap(stride_, o.stride_);
        std::swap(topDown_, o.topDown_);
        return *this;
    }
    ~Canvas() {
        if (dc_) {
            SelectObject(dc_, previous_);
            DeleteDC(dc_);
        }
        if (bitmap_) DeleteObject(bitmap_);
    }

    HDC dc() const { return dc_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int bpp() const { return bpp_; }
    bool ok() const { return bitmap_ && dc_; }
    std::string name() const {
        return ddb_ ? "monochrome bitmap" : "depth " + std::to_string(bpp_);
    }
    uint32_t mask() const { return bpp_ == 32 ? 0xFFFFFFFFu : (1u << bpp_) - 1; }

    uint32_t raw(int x, int y) const {
        if (!ddb_) GdiFlush();
        return peek(x, y);
    }
    // raw() without finishing the drawing first, for reads after one GdiFlush.
    uint32_t peek(int x, int y) const {
        if (ddb_) return GetPixel(dc_, x, y) == RGB(255, 255, 255) ? 1 : 0;
        const uint8_t* p = row(y);
        switch (bpp_) {
            case 1: return (p[x / 8] >> (7 - x % 8)) & 1;
            case 8: return p[x];
            case 16: return p[2 * x] | (p[2 * x + 1] << 8);
            case 24: return p[3 * x] | (p[3 * x + 1] << 8) | (uint32_t(p[3 * x + 2]) << 16);
            default: {
                uint32_t v;
                std::memcpy(&v, p + 4 * x, 4);
                return v;
            }
        }
    }
    void setRaw(int x, int y, uint32_t v) {
        v &= mask();
        if (ddb_) {
            SetPixel(dc_, x, y, v ? RGB(255, 255, 255) : RGB(0, 0, 0));
            return;
        }
        GdiFlush();
        uint8_t* p = row(y);
        switch (bpp_) {
            case 1:
                p[x / 8] = static_cast<uint8_t>(v ? p[x / 8] | (0x80 >> x % 8)
                                                  : p[x / 8] & ~(0x80 >> x % 8));
                break;
            case 8: p[x] = static_cast<uint8_t>(v); break;
            case 16:
                p[2 * x] = static_cast<uint8_t>(v);
                p[2 * x + 1] = static_cast<uint8_t>(v >> 8);
                break;
            case 24:
                for (int k = 0; k < 3; ++k) p[3 * x + k] = static_cast<uint8_t>(v >> (8 * k));
                break;
            default: std::memcpy(p + 4 * x, &v, 4);
        }
    }
    // Every pixel from a seeded sequence, so that neighbours differ in every bit position.
    void fillRandom(uint32_t seed) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                seed = seed * 1664525u + 1013904223u;
                setRaw(x, y, seed ^ (seed >> 13));
            }
    }
    // Like fillRandom, but only the bits that carry colour, as drawing leaves them: the masked
    // draw's AND with white clears the unused bits at 16 and 32 bits.
    void fillColours(uint32_t seed) {
        fillRandom(seed);
        const uint32_t colourBits = bpp_ == 32 ? 0xFFFFFF : bpp_ == 16 ? 0x7FFF : mask();
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) setRaw(x, y, raw(x, y) & colourBits);
    }
    std::vector<uint32_t> snapshot() const {
        GdiFlush();
        std::vector<uint32_t> all;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) all.push_back(peek(x, y));
        return all;
    }

private:
    Canvas(int width, int height, int bpp, bool ddb)
        : width_(width), height_(height), bpp_(bpp), ddb_(ddb) {}
    void select() {
        dc_ = CreateCompatibleDC(nullptr);
        if (dc_ && bitmap_) previous_ = SelectObject(dc_, bitmap_);
    }
    uint8_t* row(int y) const { return bits_ + (topDown_ ? y : height_ - 1 - y) * stride_; }

    int width_ = 0, height_ = 0, bpp_ = 0;
    bool ddb_ = false;
    HBITMAP bitmap_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    uint8_t* bits_ = nullptr;
    int stride_ = 0;
    bool topDown_ = true;
};

// Every kind of bitmap the raster engine serves; the 1-bit DIB has the black-white table.
enum class Kind { Mono, Dib1, Dib8, Dib16, Dib24, Dib32 };
const Kind kAllKinds[] = {Kind::Mono,  Kind::Dib1,  Kind::Dib8,
                          Kind::Dib16, Kind::Dib24, Kind::Dib32};

Canvas make(Kind kind, int width, int height, bool topDown = true) {
    switch (kind) {
        case Kind::Mono: return Canvas::mono(width, height);
        case Kind::Dib1: return Canvas::dib(width, height, 1, nullptr, topDown);
        case Kind::Dib8: return Canvas::dib(width, height, 8, nullptr, topDown);
        case Kind::Dib16: return Canvas::dib(width, height, 16, nullptr, topDown);
        case Kind::Dib24: return Canvas::dib(width, height, 24, nullptr, topDown);
        default: return Canvas::dib(width, height, 32, nullptr, topDown);
    }
}

std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", v);
    return text;
}

std::string at(const Canvas& c, int x, int y) {
    return c.name() + ", pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

#ifdef _WIN32
bool runningOnWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}
#else
bool runningOnWine() { return false; }
#endif

// ---- raster operations by their definitions on raw bits ----

struct RopCase {
    const char* name;
    DWORD code;
    uint32_t (*apply)(uint32_t s, uint32_t d);
};
const RopCase kRops[] = {
    {"SRCCOPY", SRCCOPY, [](uint32_t s, uint32_t) { return s; }},
    {"SRCAND", SRCAND, [](uint32_t s, uint32_t d) { return s & d; }},
    {"SRCPAINT", SRCPAINT, [](uint32_t s, uint32_t d) { return s | d; }},
    {"NOTSRCCOPY", NOTSRCCOPY, [](uint32_t s, uint32_t) { return ~s; }},
    {"SRCINVERT", SRCINVERT, [](uint32_t s, uint32_t d) { return s ^ d; }},
    {"MERGEPAINT", MERGEPAINT, [](uint32_t s, uint32_t d) { return ~s | d; }},
    {"BLACKNESS", BLACKNESS, [](uint32_t, uint32_t) { return 0u; }},
    {"WHITENESS", WHITENESS, [](uint32_t, uint32_t) { return ~0u; }},
    {"DSTINVERT", DSTINVERT, [](uint32_t, uint32_t d) { return ~d; }},
};

}  // namespace

// Every test runs once per variant of the stand-in's row loops (once under Windows, on the
// system's GDI), so that each variant is held to the same pixels.
class GdiBlit : public ::testing::TestWithParam<rowloops::Variant> {
protected:
    void SetUp() override { ROW_LOOPS_USE_OR_SKIP(GetParam()); }
    void TearDown() override { rowloops::useBest(); }
};

INSTANTIATE_TEST_SUITE_P(Loops, GdiBlit, ::testing::ValuesIn(rowloops::all()),
                         [](const auto& info) { return rowloops::name(info.param); });

TEST_P(GdiBlit, RasterOperationsCombineRawPixelsAtEveryDepth) {
    // A span of 61 pixels from x = 5 onto x = 3: it starts and ends inside bytes at 1 bit and
    // runs over several machine words at every depth.
    for (Kind kind : kAllKinds) {
        for (const RopCase& rop : kRops) {
            Canvas src = make(kind, 70, 3);
            Canvas dst = make(kind, 70, 3);
            ASSERT_TRUE(src.ok() && dst.ok());
            src.fillRandom(7);
            dst.fillRandom(11);
            src.setRaw(5, 2, 0xFEDCBA98);
            dst.setRaw(3, 1, 0x89ABCDEF);
            const auto before = dst.snapshot();
            ASSERT_TRUE(BitBlt(dst.dc(), 3, 1, 61, 1, src.dc(), 5, 2, rop.code)) << rop.name;
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 70; ++x) {
                    const uint32_t d = before[y * 70 + x];
                    const bool inside = y == 1 && x >= 3 && x < 64;
                    const uint32_t want = inside ? rop.apply(src.raw(x + 2, 2), d) & dst.mask() : d;
                    ASSERT_EQ(dst.raw(x, y), want) << rop.name << ", " << at(dst, x, y);
                }
        }
    }
}

TEST_P(GdiBlit, NotSrcCopyInvertsTheBitsThatCarryNoColour) {
    struct Case {
        int bpp;
        uint32_t white, inverted;
    };
    for (const Case& c : {Case{32, 0x00FFFFFF, 0xFF000000}, Case{16, 0x7FFF, 0x8000}}) {
        Canvas src = Canvas::dib(2, 1, c.bpp);
        Canvas dst = Canvas::dib(2, 1, c.bpp);
        SetPixel(src.dc(), 0, 0, RGB(255, 255, 255));
        ASSERT_EQ(src.raw(0, 0), c.white) << "depth " << c.bpp;
        BitBlt(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, NOTSRCCOPY);
        EXPECT_EQ(dst.raw(0, 0), c.inverted) << "depth " << c.bpp << ": NOT white";
        EXPECT_EQ(GetPixel(dst.dc(), 0, 0), RGB(0, 0, 0)) << "depth " << c.bpp << ": shows black";
    }
}

TEST_P(GdiBlit, ColourSourcesConvertToTheDestinationFormatBeforeTheOperation) {
    struct Case {
        int srcBpp, dstBpp;
        uint32_t src, dstBefore;
        DWORD rop;
        uint32_t want;
    };
    const Case cases[] = {
        {32, 24, 0xFF123456, 0, SRCCOPY, 0x123456},
        {24, 32, 0x123456, 0xFF000000, SRCCOPY, 0x123456},
        {24, 32, 0x123456, 0xFF000000, SRCPAINT, 0xFF123456},
        {32, 16, 0x00FFFFFF, 0, SRCCOPY, 0x7FFF},
        {32, 16, 0x00F8F8F8, 0, SRCCOPY, 0x7FFF},
        {32, 16, 0x00123456, 0, SRCCOPY, 0x08CA},
        {32, 16, 0x00123456, 0xFFFF, SRCAND, 0x08CA},
        {24, 16, 0x0007FF08, 0, SRCCOPY, 0x03E1},
        {16, 32, 0x7FFF, 0, SRCCOPY, 0xFFFFFF},
        {16, 32, 0xFFFF, 0, SRCCOPY, 0xFFFFFF},
        {16, 32, 0x4210, 0, SRCCOPY, 0x848484},
        {16, 32, 0x08CA, 0, SRCCOPY, 0x103152},
        {16, 24, 0x8001, 0, SRCCOPY, 0x000008},
        {8, 32, 215, 0, SRCCOPY, 0xFFFFFF},
        {8, 32, 43, 0, SRCCOPY, 0x333333},
        {8, 32, 250, 0x00123456, SRCCOPY, 0},
        {8, 24, 180, 0, SRCCOPY, 0xFF0000},
        {8, 16, 5, 0, SRCCOPY, 0x001F},
        {32, 8, 0x00FFFFFF, 0, SRCCOPY, 215},
        {32, 8, 0x00FAFAFA, 0, SRCCOPY, 215},
        {32, 8, 0x00333333, 0, SRCCOPY, 43},
        // A picture's pixels go by the centre of their 5-5-5 cell: (25, 25, 26) by (28, 28, 28).
        {32, 8, 0x0019191A, 0, SRCCOPY, 43},
        {32, 8, 0x00FF0000, 0, SRCCOPY, 180},
        {24, 8, 0x00801AE6, 0, SRCCOPY, 36 * 3 + 6 * 1 + 4},
        {16, 8, 0x7FFF, 0, SRCCOPY, 215},
        {32, 8, 0x00FFFFFF, 0x2A, SRCAND, 0x2A & 215},
    };
    for (const Case& c : cases) {
        Canvas src = Canvas::dib(3, 1, c.srcBpp);
        Canvas dst = Canvas::dib(3, 1, c.dstBpp);
        src.setRaw(1, 0, c.src);
        dst.setRaw(2, 0, c.dstBefore);
        BitBlt(dst.dc(), 2, 0, 1, 1, src.dc(), 1, 0, c.rop);
        EXPECT_EQ(hex(dst.raw(2, 0)), hex(c.want))
            << "depth " << c.srcBpp << " " << hex(c.src) << " into depth " << c.dstBpp;
        EXPECT_EQ(dst.raw(0, 0), 0u) << "depth " << c.srcBpp << " into " << c.dstBpp << ": pixel 0";
    }
}

TEST_P(GdiBlit, BlackAndWhiteSurviveEveryPairOfFormats) {
    // With the fresh contexts' colours (text black, background white) every conversion, to and
    // from monochrome included, keeps black black and white white. Sources are bottom-up, so
    // that the conversions are also checked against the orientation.
    auto white = [](int bpp) -> uint32_t {
        switch (bpp) {
            case 1: return 1;
            case 8: return 215;
            case 16: return 0x7FFF;
            default: return 0xFFFFFF;
        }
    };
    for (Kind from : kAllKinds) {
        for (Kind to : kAllKinds) {
            Canvas src = make(from, 19, 3, false);
            Canvas dst = make(to, 21, 3);
            ASSERT_TRUE(src.ok() && dst.ok());
            for (int x = 0; x < 19; ++x) src.setRaw(x, 1, (x % 3 == 0) ? white(src.bpp()) : 0);
            dst.fillRandom(77);
            const auto before = dst.snapshot();
            BitBlt(dst.dc(), 1, 1, 19, 1, src.dc(), 0, 1, SRCCOPY);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 21; ++x) {
                    const bool inside = y == 1 && x >= 1 && x < 20;
                    const uint32_t want = !inside              ? before[y * 21 + x]
                                          : ((x - 1) % 3 == 0) ? white(dst.bpp())
                                                               : 0;
                    ASSERT_EQ(hex(dst.raw(x, y)), hex(want))
                        << "from " << src.name() << ", " << at(dst, x, y);
                }
        }
    }
}

TEST_P(GdiBlit, EightBitDestinationsTakeTheNearestCubeColour) {
    // In a cube the nearest entry rounds each channel to its nearest level on its own; integer
    // channels never fall halfway between two levels. SetPixel looks for the colour itself;
    // BitBlt converts a picture through the centre of each colour's 5-5-5 cell.
    auto level = [](int c) { return (c + 25) / 51; };
    auto cubeIndex = [&](int r, int g, int b) { return 36 * level(r) + 6 * level(g) + level(b); };
    auto centre = [](int c) { return (c & 0xF8) | 4; };
    std::vector<uint32_t> colours;
    for (int r = 0; r < 256; r += 15)
        for (int g = 5; g < 256; g += 25)
            for (int b = 0; b < 256; b += 17) colours.push_back((uint32_t(r) << 16) | (g << 8) | b);
    const int n = static_cast<int>(colours.size());
    Canvas src = Canvas::dib(n, 1, 32);
    Canvas dst = Canvas::dib(n, 2, 8);
    for (int i = 0; i < n; ++i) src.setRaw(i, 0, colours[i]);
    BitBlt(dst.dc(), 0, 0, n, 1, src.dc(), 0, 0, SRCCOPY);
    for (int i = 0; i < n; ++i) {
        const int r = colours[i] >> 16, g = (colours[i] >> 8) & 0xff, b = colours[i] & 0xff;
        ASSERT_EQ(int(dst.raw(i, 0)), cubeIndex(centre(r), centre(g), centre(b)))
            << "BitBlt of colour " << hex(colours[i]);
        const int exact = cubeIndex(r, g, b);
        ASSERT_EQ(SetPixel(dst.dc(), i, 1, RGB(r, g, b)),
                  RGB(51 * (exact / 36), 51 * (exact / 6 % 6), 51 * (exact % 6)))
            << "SetPixel answer for colour " << hex(colours[i]);
        ASSERT_EQ(int(dst.raw(i, 1)), exact) << "SetPixel of colour " << hex(colours[i]);
    }
}

namespace {

// Colours used as text and background colours, with the raw pixel each becomes per depth.
struct ColourCase {
    const char* name;
    COLORREF colour;
    uint32_t raw1, raw8, raw16, raw24, raw32;

    uint32_t raw(int bpp) const {
        switch (bpp) {
            case 1: return raw1;
            case 8: return raw8;
            case 16: return raw16;
            case 24: return raw24;
            default: return raw32;
        }
    }
};
const ColourCase kColours[] = {
    {"black", RGB(0, 0, 0), 0, 0, 0x0000, 0x000000, 0x000000},
    {"white", RGB(255, 255, 255), 1, 215, 0x7FFF, 0xFFFFFF, 0xFFFFFF},
    {"near-white 0xFFFFFE", 0xFFFFFE, 1, 215, 0x7FFF, 0xFEFFFF, 0xFEFFFF},
    {"(250, 250, 250)", RGB(250, 250, 250), 1, 215, 0x7FFF, 0xFAFAFA, 0xFAFAFA},
    {"(1, 2, 3)", RGB(1, 2, 3), 0, 0, 0x0000, 0x010203, 0x010203},
    {"red", RGB(255, 0, 0), 0, 180, 0x7C00, 0xFF0000, 0xFF0000},
    {"blue", RGB(0, 0, 255), 0, 5, 0x001F, 0x0000FF, 0x0000FF},
    {"(130, 200, 40)", RGB(130, 200, 40), 0, 36 * 3 + 6 * 4 + 1, 0x4325, 0x82C828, 0x82C828},
    {"DIBINDEX(255)", DIBINDEX(255), 0, 255, 0, 0, 0},
};

const int kColourDepths[] = {1, 8, 16, 24, 32};

}  // namespace

TEST_P(GdiBlit, MonochromeIntoColourUsesTheDestinationTextAndBackgroundColours) {
    // Source bits 0 1 1 0 1 0 0 1 1 from x = 1; copied to x = 2 of the destination.
    const uint8_t bits[2] = {0x34, 0xC0};  // 0011 0100 1100 0000
    HBITMAP monoBits = CreateBitmap(10, 1, 1, 1, bits);
    HDC monoDc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(monoDc, monoBits);
    // The source context's own colours play no part: only the destination's count.
    SetTextColor(monoDc, RGB(9, 9, 9));
    SetBkColor(monoDc, RGB(7, 7, 7));
    for (int bpp : kColourDepths) {
        for (const ColourCase& text : kColours) {
            for (const ColourCase& back : kColours) {
                for (DWORD rop : {SRCCOPY, SRCAND}) {
                    Canvas dst = Canvas::dib(12, 1, bpp);
                    dst.fillRandom(3);
                    const auto before = dst.snapshot();
                    SetTextColor(dst.dc(), text.colour);
                    SetBkColor(dst.dc(), back.colour);
                    BitBlt(dst.dc(), 2, 0, 9, 1, monoDc, 1, 0, rop);
                    for (int x = 0; x < 12; ++x) {
                        uint32_t want = before[x];
                        if (x >= 2 && x < 11) {
                            const int bit = (bits[(x - 1) / 8] >> (7 - (x - 1) % 8)) & 1;
                            const uint32_t s = bit ? back.raw(bpp) : text.raw(bpp);
                            want = rop == SRCCOPY ? s : (s & want);
                        }
                        ASSERT_EQ(hex(dst.raw(x, 0)), hex(want))
                            << (rop == SRCCOPY ? "SRCCOPY" : "SRCAND") << ", text " << text.name
                            << ", background " << back.name << ", " << at(dst, x, 0);
                    }
                }
            }
        }
    }
    SelectObject(monoDc, previous);
    DeleteDC(monoDc);
    DeleteObject(monoBits);
}

TEST_P(GdiBlit, ColourIntoMonochromeIsWhiteExactlyWhereTheSourceShowsItsBackground) {
    // The background colour is turned into the source's format, then raw values are compared:
    // so at 16 bits (250, 250, 250) matches 0x7FFF while a raw 0xFFFF (top bit set) does not.
    for (int bpp : {8, 16, 24, 32}) {
        for (const ColourCase& back : kColours) {
            if (bpp != 8 && back.colour == DIBINDEX(255)) continue;  // names no colour there
            Canvas src = Canvas::dib(6, 1, bpp);
            const uint32_t match = back.raw(bpp);
            const uint32_t topBit = bpp == 32 ? 0xFF000000u : bpp == 16 ? 0x8000u : 0u;
            const uint32_t pixels[6] = {match,        match ^ 1, match | topBit,
                                        match ^ 0x10, match,     ~match};
            for (int x = 0; x < 6; ++x) src.setRaw(x, 0, pixels[x]);
            SetBkColor(src.dc(), back.colour);
            Canvas dst = Canvas::mono(6, 1);
            BitBlt(dst.dc(), 0, 0, 6, 1, src.dc(), 0, 0, SRCCOPY);
            for (int x = 0; x < 6; ++x) {
                const uint32_t shown = pixels[x] & src.mask();
                const uint32_t want = shown == match ? 1 : 0;
                EXPECT_EQ(dst.raw(x, 0), want) << "depth " << bpp << ", background " << back.name
                                               << ", source " << hex(shown) << " at x = " << x;
            }
        }
    }
}

TEST_P(GdiBlit, BuildingASpriteMaskFollowsTheBackgroundRule) {
    // The sprite-image steps: NOTSRCCOPY into a temporary, SRCCOPY into the mask, SRCAND of the
    // temporary back into the image. White pixels end transparent (mask 1, image black).
    for (int bpp : {16, 24, 32}) {
        Canvas image = Canvas::dib(33, 2, bpp);
        image.fillColours(5);
        for (int x = 0; x < 33; x += 3) SetPixel(image.dc(), x, x % 2, RGB(255, 255, 255));
        const auto drawn = image.snapshot();
        const uint32_t white = kColours[1].raw(bpp);
        Canvas temporary = Canvas::mono(33, 2);
        Canvas mask = Canvas::mono(33, 2);
        BitBlt(temporary.dc(), 0, 0, 33, 2, image.dc(), 0, 0, NOTSRCCOPY);
        BitBlt(mask.dc(), 0, 0, 33, 2, image.dc(), 0, 0, SRCCOPY);
        BitBlt(image.dc(), 0, 0, 33, 2, temporary.dc(), 0, 0, SRCAND);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 33; ++x) {
                const uint32_t d = drawn[y * 33 + x] & image.mask();
                const bool transparent = d == white;
                EXPECT_EQ(mask.raw(x, y), transparent ? 1u : 0u) << "mask, " << at(image, x, y);
                EXPECT_EQ(temporary.raw(x, y), transparent ? 0u : 1u)
                    << "temporary, " << at(image, x, y);
                EXPECT_EQ(hex(image.raw(x, y)), hex(transparent ? 0 : d))
                    << "image, " << at(image, x, y);
            }
    }
}

TEST_P(GdiBlit, MaskedDrawShowsTheDestinationUnderTransparentPixels) {
    // AND with the mask (white = transparent), OR with the image (black where transparent).
    for (int bpp : {16, 24, 32}) {
        Canvas image = Canvas::dib(33, 3, bpp);
        image.fillColours(21);
        Canvas mask = Canvas::mono(33, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 33; ++x)
                if ((x * 7 + y * 3) % 5 < 2) {
                    mask.setRaw(x, y, 1);
                    image.setRaw(x, y, 0);
                }
        Canvas screen = Canvas::dib(40, 5, bpp);
        screen.fillColours(99);
        const auto before = screen.snapshot();
        BitBlt(screen.dc(), 4, 1, 33, 3, mask.dc(), 0, 0, SRCAND);
        BitBlt(screen.dc(), 4, 1, 33, 3, image.dc(), 0, 0, SRCPAINT);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool inside = x >= 4 && x < 37 && y >= 1 && y < 4;
                const bool opaque = inside && mask.raw(x - 4, y - 1) == 0;
                const uint32_t want = opaque ? image.raw(x - 4, y - 1) : before[y * 40 + x];
                ASSERT_EQ(hex(screen.raw(x, y)), hex(want)) << at(screen, x, y);
            }
    }
}

TEST_P(GdiBlit, EightBitWhiteIsEntry215UnlessTheBackgroundIsDibIndex255) {
    const uint8_t ones[2] = {0xFF, 0xFF};
    HBITMAP monoBits = CreateBitmap(8, 1, 1, 1, ones);
    HDC monoDc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(monoDc, monoBits);
    struct Case {
        const char* name;
        COLORREF background;
        uint32_t andMask;
    };
    for (const Case& c :
         {Case{"white", RGB(255, 255, 255), 215}, Case{"DIBINDEX(255)", DIBINDEX(255), 255}}) {
        Canvas dst = Canvas::dib(8, 1, 8);
        dst.fillRandom(17);
        const auto before = dst.snapshot();
        SetBkColor(dst.dc(), c.background);
        BitBlt(dst.dc(), 0, 0, 8, 1, monoDc, 0, 0, SRCAND);
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(dst.raw(x, 0), before[x] & c.andMask)
                << "background " << c.name << ", x = " << x;
    }
    SelectObject(monoDc, previous);
    DeleteDC(monoDc);
    DeleteObject(monoBits);
}

TEST_P(GdiBlit, OneBitDibsGoByTheirOwnColourTable) {
    const Table rb = redBlue();
    Canvas src = Canvas::dib(4, 1, 1, &rb);
    src.setRaw(1, 0, 1);
    src.setRaw(3, 0, 1);
    SetBkColor(src.dc(), RGB(0, 0, 255));  // blue is entry 1

    // Into colour: the table's colours, whatever the destination context's colours are.
    Canvas colour = Canvas::dib(4, 1, 32);
    SetTextColor(colour.dc(), RGB(1, 2, 3));
    SetBkColor(colour.dc(), RGB(4, 5, 6));
    BitBlt(colour.dc(), 0, 0, 4, 1, src.dc(), 0, 0, SRCCOPY);
    const uint32_t wantColour[4] = {0xFF0000, 0x0000FF, 0xFF0000, 0x0000FF};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(hex(colour.raw(x, 0)), hex(wantColour[x])) << "into depth 32, x = " << x;

    // Into a monochrome bitmap: 1 where the index equals the background's nearest index.
    Canvas mono = Canvas::mono(4, 1);
    BitBlt(mono.dc(), 0, 0, 4, 1, src.dc(), 0, 0, SRCCOPY);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(mono.raw(x, 0), src.raw(x, 0)) << "into monochrome, x = " << x;

    // From colour into a 1-bit DIB: the nearest of its two entries; the background plays no part.
    Canvas from = Canvas::dib(5, 1, 32);
    const uint32_t pixels[5] = {0xFFFFFF, 0x000000, 0xC8C8C8, 0xFF0000, 0x00FFFF};
    for (int x = 0; x < 5; ++x) from.setRaw(x, 0, pixels[x]);
    SetBkColor(from.dc(), RGB(0, 0, 0));
    Canvas bw = Canvas::dib(5, 1, 1);
    BitBlt(bw.dc(), 0, 0, 5, 1, from.dc(), 0, 0, SRCCOPY);
    const uint32_t wantBw[5] = {1, 0, 1, 0, 1};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(bw.raw(x, 0), wantBw[x]) << "into black-white DIB, x = " << x;

    // Between 1-bit DIBs with different tables the colours are kept, not the indices.
    const Table wb = Table{{quad(255, 255, 255), quad(0, 0, 0)}};
    Canvas inverse = Canvas::dib(5, 1, 1, &wb);
    BitBlt(inverse.dc(), 0, 0, 5, 1, bw.dc(), 0, 0, SRCCOPY);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(GetPixel(inverse.dc(), x, 0), GetPixel(bw.dc(), x, 0))
            << "white-black DIB, x = " << x;

    // Between 8-bit DIBs with different tables likewise.
    Table reversed = cubeTable();
    std::vector<RGBQUAD> copy = reversed.entries;
    for (int i = 0; i < 256; ++i) reversed.entries[i] = copy[255 - i];
    Canvas cube = Canvas::dib(3, 1, 8);
    Canvas other = Canvas::dib(3, 1, 8, &reversed);
    cube.setRaw(0, 0, 215);
    cube.setRaw(1, 0, 1);
    cube.setRaw(2, 0, 100);
    BitBlt(other.dc(), 0, 0, 3, 1, cube.dc(), 0, 0, SRCCOPY);
    const uint32_t wantOther[3] = {255 - 215, 255 - 1, 255 - 100};
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(other.raw(x, 0), wantOther[x]) << "reversed cube, x = " << x;
}

TEST_P(GdiBlit, TableIntoTableTakesTheNearestEntryOfEachColourItself) {
    // From a table into another table each source entry's own colour looks for its nearest entry
    // (squared distance, the first of equals), not the centre of its 5-5-5 cell as a picture's
    // colours do; a table shorter than the depth holds is filled up with black, which then competes
    // too, and an index past its end is a DIBINDEX of its own.
    auto nearestIn = [](const Table& t, uint32_t colour) {
        std::vector<RGBQUAD> entries = t.entries;
        entries.resize(256, quad(0, 0, 0));
        const int r = colour >> 16, g = (colour >> 8) & 0xff, b = colour & 0xff;
        int best = 0, bestDistance = 1 << 30;
        for (int i = 0; i < 256; ++i) {
            const int dr = r - entries[i].rgbRed, dg = g - entries[i].rgbGreen, db = b - entries[i].rgbBlue;
            if (dr * dr + dg * dg + db * db < bestDistance) bestDistance = dr * dr + dg * dg + db * db, best = i;
        }
        return best;
    };
    Table greys, shortGreys, pale;  // 256 greys; 16 greys; 16 pale colours, no black among them
    for (int i = 0; i < 256; ++i) greys.entries.push_back(quad(i, i, i));
    for (int i = 0; i < 16; ++i) shortGreys.entries.push_back(quad(17 * i, 17 * i, 17 * i));
    for (int i = 0; i < 16; ++i) pale.entries.push_back(quad(128 + 8 * i, 255 - 8 * i, 160 + (i * 37) % 96));
    // Source colours whose cell centres lie nearer other entries than they do: dark, saturated,
    // near the ramp's steps.
    Table colours;
    uint32_t seed = 99;
    for (int i = 0; i < 256; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int scale = 1 + i % 4;  // a quarter of them dark
        colours.entries.push_back(quad((seed >> 8 & 0xff) / scale, (seed >> 16 & 0xff) / scale, (seed >> 24) / scale));
    }
    const Table twoColours{{quad(0x12, 0x34, 0x56), quad(0xe0, 0xc8, 0xa0)}};
    struct Case {
        const char* name;
        const Table* from;
        int fromBpp;
        const Table* to;
    };
    const Case cases[] = {
        {"256 colours into 256 greys", &colours, 8, &greys},
        {"256 colours into 16 greys", &colours, 8, &shortGreys},
        {"256 colours into 16 pale colours and black", &colours, 8, &pale},
        {"a 1-bit table into 16 greys", &twoColours, 1, &shortGreys},
    };
    for (const Case& c : cases) {
        const int n = c.fromBpp == 8 ? 256 : 2;
        Canvas src = Canvas::dib(n, 1, c.fromBpp, c.from);
        Canvas dst = Canvas::dib(n, 1, 8, c.to);
        for (int i = 0; i < n; ++i) src.setRaw(i, 0, static_cast<uint32_t>(i));
        BitBlt(dst.dc(), 0, 0, n, 1, src.dc(), 0, 0, SRCCOPY);
        for (int i = 0; i < n; ++i) {
            const RGBQUAD e = c.from->entries[static_cast<size_t>(i)];
            const uint32_t colour = (uint32_t(e.rgbRed) << 16) | (e.rgbGreen << 8) | e.rgbBlue;
            EXPECT_EQ(int(dst.raw(i, 0)), nearestIn(*c.to, colour)) << c.name << ", source entry " << i << " " << hex(colour);
        }
    }
    // Single colours look the same way, and black past a short table's end counts.
    Canvas paleCanvas = Canvas::dib(3, 1, 8, &pale);
    EXPECT_EQ(SetPixel(paleCanvas.dc(), 0, 0, RGB(20, 10, 30)), RGB(0, 0, 0)) << "dark colour into the pale table";
    EXPECT_EQ(paleCanvas.raw(0, 0), 16u) << "dark colour into the pale table: the first black past its end";
    EXPECT_EQ(SetPixel(paleCanvas.dc(), 1, 0, DIBINDEX(100)), RGB(0, 0, 0)) << "DIBINDEX (100) in a 16-entry table";
    EXPECT_EQ(paleCanvas.raw(1, 0), 100u) << "DIBINDEX (100) in a 16-entry table names entry 100";
}

TEST_P(GdiBlit, OverlappingCopiesWithinOneBitmapReadTheWholeSourceFirst) {
    struct Move {
        int dx, dy;
    };
    const Move moves[] = {{1, 0}, {-1, 0}, {3, 0}, {-3, 0}, {8, 0}, {-8, 0},  {16, 0}, {-13, 0},
                          {0, 1}, {0, -1}, {0, 4}, {0, -4}, {5, 2}, {-5, -2}, {8, -3}, {-9, 3}};
    const bool wine = runningOnWine();
    for (Kind kind : kAllKinds) {
        for (bool topDown : {true, false}) {
            if (kind == Kind::Mono && !topDown) continue;
            for (const Move& m : moves) {
                for (DWORD rop : {SRCCOPY, SRCINVERT}) {
                    Canvas c = make(kind, 45, 12, topDown);
                    c.fillRandom(31);
                    const auto before = c.snapshot();
                    // A span from (11, 4), 21 x 5: it starts and ends inside bytes at 1 bit.
                    const int sx = 11, sy = 4, w = 21, h = 5;
                    BitBlt(c.dc(), sx + m.dx, sy + m.dy, w, h, c.dc(), sx, sy, rop);
                    bool same = true;
                    std::string first;
                    for (int y = 0; y < 12 && same; ++y)
                        for (int x = 0; x < 45; ++x) {
                            const int ox = x - m.dx - sx, oy = y - m.dy - sy;
                            uint32_t want = before[y * 45 + x];
                            if (ox >= 0 && ox < w && oy >= 0 && oy < h) {
                                const uint32_t s = before[(oy + sy) * 45 + ox + sx];
                                want = rop == SRCCOPY ? s : (s ^ want);
                            }
                            if (c.raw(x, y) != want) {
                                same = false;
                                first = at(c, x, y) + ": expected " + hex(want) + ", got " +
                                        hex(c.raw(x, y));
                                break;
                            }
                        }
                    const std::string name = std::string(rop == SRCCOPY ? "SRCCOPY" : "SRCINVERT") +
                                             " by (" + std::to_string(m.dx) + ", " +
                                             std::to_string(m.dy) + "), " +
                                             (topDown ? "top-down" : "bottom-up");
                    // Wine 8 moves 1-bit spans that start inside a byte wrongly when the move is
                    // a multiple of 8 to the right; the stand-in is held to memmove semantics.
                    const bool wineDefect = wine && c.bpp() == 1 && m.dx > 0 && m.dx % 8 == 0;
                    if (!same && wineDefect) {
                        std::printf("known Wine 1-bit overlap defect: %s, %s\n", name.c_str(),
                                    first.c_str());
                        continue;
                    }
                    EXPECT_TRUE(same) << name << ", " << first;
                }
            }
        }
    }
}

TEST_P(GdiBlit, ClippingCutsDestinationAndSourceAlike) {
    struct Case {
        const char* name;
        int x, y, w, h, sx, sy;
    };
    // Destination 20 x 10, source 16 x 8.
    const Case cases[] = {
        {"inside", 2, 1, 5, 4, 3, 2},
        {"past the destination's left", -3, 2, 8, 3, 1, 1},
        {"past the destination's right", 15, 2, 10, 3, 0, 0},
        {"past the destination's top", 2, -2, 4, 5, 1, 0},
        {"past the destination's bottom", 2, 7, 4, 6, 0, 0},
        {"past the source's left", 5, 1, 6, 3, -4, 1},
        {"past the source's right", 1, 1, 10, 3, 10, 2},
        {"past the source's top", 1, 3, 4, 5, 2, -2},
        {"past the source's bottom", 1, 0, 4, 9, 2, 3},
        {"past every edge", -5, -5, 40, 30, -2, -3},
        {"negative width", 8, 2, -5, 3, 9, 1},
        {"negative height", 3, 6, 4, -3, 2, 5},
        {"negative both, over the top left", 2, 1, -4, -4, 3, 3},
        {"wholly left", -10, 2, 5, 3, 0, 0},
        {"wholly below", 2, 10, 5, 3, 0, 0},
        {"source wholly right", 2, 2, 5, 3, 16, 0},
        {"zero width", 2, 2, 0, 3, 0, 0},
        {"zero height", 2, 2, 3, 0, 0, 0},
    };
    for (Kind kind : kAllKinds) {
        for (const Case& c : cases) {
            Canvas src = make(kind, 16, 8);
            Canvas dst = make(kind, 20, 10);
            src.fillRandom(41);
            dst.fillRandom(43);
            const auto before = dst.snapshot();
            EXPECT_TRUE(BitBlt(dst.dc(), c.x, c.y, c.w, c.h, src.dc(), c.sx, c.sy, SRCCOPY))
                << c.name;
            // A negative size reaches left or up from the corner, which it includes.
            const int left = c.w < 0 ? c.x + c.w + 1 : c.x, top = c.h < 0 ? c.y + c.h + 1 : c.y;
            const int sleft = c.w < 0 ? c.sx + c.w + 1 : c.sx,
                      stop = c.h < 0 ? c.sy + c.h + 1 : c.sy;
            const int w = c.w < 0 ? -c.w : c.w, h = c.h < 0 ? -c.h : c.h;
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 20; ++x) {
                    const int ssx = x - left + sleft, ssy = y - top + stop;
                    const bool copied = x >= left && x < left + w && y >= top && y < top + h &&
                                        ssx >= 0 && ssx < 16 && ssy >= 0 && ssy < 8;
                    const uint32_t want = copied ? src.raw(ssx, ssy) : before[y * 20 + x];
                    ASSERT_EQ(hex(dst.raw(x, y)), hex(want)) << c.name << ", " << at(dst, x, y);
                }
        }
    }
}

TEST_P(GdiBlit, MissingSourcesAndContextsDrawNothing) {
    Canvas dst = Canvas::dib(4, 2, 32);
    dst.fillRandom(1);
    const auto before = dst.snapshot();
    EXPECT_FALSE(BitBlt(dst.dc(), 0, 0, 4, 2, nullptr, 0, 0, SRCCOPY)) << "no source context";
    EXPECT_FALSE(BitBlt(dst.dc(), 0, 0, 4, 2, nullptr, 0, 0, SRCAND)) << "no source context";
    EXPECT_FALSE(BitBlt(nullptr, 0, 0, 4, 2, dst.dc(), 0, 0, SRCCOPY)) << "no destination context";
    EXPECT_TRUE(BitBlt(dst.dc(), 0, 0, 0, 2, dst.dc(), 1, 0, SRCCOPY)) << "zero width";
    EXPECT_TRUE(BitBlt(dst.dc(), 5, 0, 4, 2, dst.dc(), 0, 0, SRCCOPY)) << "wholly outside";
    EXPECT_EQ(dst.snapshot(), before);

    // A fresh context holds only the one-pixel default bitmap: at most pixel (0, 0) can change.
    HDC fresh = CreateCompatibleDC(nullptr);
    EXPECT_TRUE(BitBlt(dst.dc(), 0, 0, 4, 2, fresh, 0, 0, SRCCOPY));
    const uint32_t p = dst.raw(0, 0);
    EXPECT_TRUE(p == 0 || p == 0xFFFFFF) << "pixel (0, 0) from the default bitmap: " << hex(p);
    const auto after = dst.snapshot();
    for (size_t i = 1; i < after.size(); ++i) EXPECT_EQ(after[i], before[i]) << "pixel " << i;
    DeleteDC(fresh);

    // Operations without a source need none, and clip to the destination.
    EXPECT_TRUE(BitBlt(dst.dc(), 2, 1, 5, 5, nullptr, 0, 0, BLACKNESS));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dst.raw(x, y), (x >= 2 && y == 1) ? 0u : after[y * 4 + x]) << at(dst, x, y);
}

TEST_P(GdiBlit, GetPixelAndSetPixelSpeakColoursAtEveryDepth) {
    struct Case {
        int bpp;
        COLORREF set;
        uint32_t raw;
        COLORREF shown;
    };
    const Case cases[] = {
        {1, RGB(200, 200, 200), 1, RGB(255, 255, 255)},
        {1, RGB(255, 0, 0), 0, RGB(0, 0, 0)},
        {8, RGB(255, 255, 255), 215, RGB(255, 255, 255)},
        {8, RGB(26, 25, 0), 36, RGB(51, 0, 0)},
        {8, DIBINDEX(250), 250, RGB(0, 0, 0)},
        {16, RGB(250, 250, 250), 0x7FFF, RGB(255, 255, 255)},
        {16, RGB(8, 16, 33), 0x0444, RGB(8, 16, 33)},
        {16, RGB(130, 130, 130), 0x4210, RGB(132, 132, 132)},
        {24, RGB(1, 2, 3), 0x010203, RGB(1, 2, 3)},
        {32, RGB(0x12, 0x34, 0x56), 0x123456, RGB(0x12, 0x34, 0x56)},
        {32, 0x02123456, 0x563412, 0x123456},
        // PALETTEINDEX names an entry of the system's default palette: 3 is (128, 128, 0),
        // 7 is (192, 192, 192), which the cube has nearest at (204, 204, 204).
        {32, PALETTEINDEX(3), 0x808000, RGB(128, 128, 0)},
        {8, PALETTEINDEX(7), 36 * 4 + 6 * 4 + 4, RGB(204, 204, 204)},
    };
    for (const Case& c : cases) {
        Canvas canvas = Canvas::dib(3, 2, c.bpp);
        EXPECT_EQ(hex(SetPixel(canvas.dc(), 2, 1, c.set)), hex(c.shown))
            << "depth " << c.bpp << ", set " << hex(c.set);
        EXPECT_EQ(hex(canvas.raw(2, 1)), hex(c.raw)) << "depth " << c.bpp << ", set " << hex(c.set);
        EXPECT_EQ(hex(GetPixel(canvas.dc(), 2, 1)), hex(c.shown))
            << "depth " << c.bpp << ", set " << hex(c.set);
        EXPECT_EQ(canvas.raw(1, 1), 0u) << "depth " << c.bpp << ": the neighbour changed";
    }
    // Raw values the formats hold but SetPixel never writes: the unused bits are ignored.
    Canvas c16 = Canvas::dib(1, 1, 16);
    c16.setRaw(0, 0, 0xFFFF);
    EXPECT_EQ(GetPixel(c16.dc(), 0, 0), RGB(255, 255, 255));
    Canvas c32 = Canvas::dib(1, 1, 32);
    c32.setRaw(0, 0, 0xFF123456);
    EXPECT_EQ(GetPixel(c32.dc(), 0, 0), RGB(0x12, 0x34, 0x56));

    for (Kind kind : kAllKinds) {
        Canvas canvas = make(kind, 5, 3);
        canvas.fillRandom(9);
        const auto before = canvas.snapshot();
        const int outside[][2] = {{-1, 0}, {0, -1}, {5, 0}, {0, 3}, {5, 3}, {-100000, 100000}};
        for (const auto& p : outside) {
            EXPECT_EQ(GetPixel(canvas.dc(), p[0], p[1]), CLR_INVALID) << at(canvas, p[0], p[1]);
            SetPixel(canvas.dc(), p[0], p[1], RGB(255, 255, 255));
        }
        EXPECT_EQ(canvas.snapshot(), before)
            << canvas.name() << ": SetPixel outside changed a pixel";
    }
}

TEST_P(GdiBlit, ASeededSceneLeavesThePixelsTheReferenceGdiLeaves) {
    // Six bitmaps, one of each kind, and 240 seeded BitBlts among them: any source onto any
    // destination, rectangles partly outside and of negative size, every raster operation, text
    // and background colours from the table. The pixels are hashed (32-bit FNV-1a over every
    // bitmap's raw values, row by row) at four points; the hashes were taken from Wine's GDI.
    // A 1-bit bitmap is never copied onto itself here: Wine's overlap defect would show.
    const uint32_t expected[4] = {0x8bb64d94, 0x22af48c8, 0xea2cf527, 0x55b9871f};
    std::vector<Canvas> canvases;
    for (Kind kind : kAllKinds) canvases.push_back(make(kind, 37, 23));
    for (size_t i = 0; i < canvases.size(); ++i) {
        ASSERT_TRUE(canvases[i].ok());
        canvases[i].fillRandom(static_cast<uint32_t>(1000 + i));
    }
    uint32_t seed = 2024;
    auto next = [&](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
    };
    const int kinds = static_cast<int>(canvases.size());
    const int colourCount = static_cast<int>(sizeof kColours / sizeof kColours[0]);
    const int ropCount = static_cast<int>(sizeof kRops / sizeof kRops[0]);
    for (int checkpoint = 0; checkpoint < 4; ++checkpoint) {
        for (int step = 0; step < 60; ++step) {
            Canvas& dst = canvases[next(kinds)];
            Canvas& src = canvases[next(kinds)];
            const int x = next(50) - 10, y = next(36) - 8, w = next(50) - 15, h = next(36) - 10;
            const int sx = next(50) - 10, sy = next(36) - 8;
            const RopCase& rop = kRops[next(ropCount)];
            SetTextColor(dst.dc(), kColours[next(colourCount)].colour);
            SetBkColor(dst.dc(), kColours[next(colourCount)].colour);
            SetBkColor(src.dc(), kColours[next(colourCount)].colour);
            if (&src == &dst && dst.bpp() == 1) continue;
            BitBlt(dst.dc(), x, y, w, h, src.dc(), sx, sy, rop.code);
        }
        uint32_t hash = 2166136261u;
        for (const Canvas& c : canvases)
            for (uint32_t v : c.snapshot())
                for (int k = 0; k < 4; ++k) hash = (hash ^ ((v >> (8 * k)) & 0xff)) * 16777619u;
        EXPECT_EQ(hex(hash), hex(expected[checkpoint]))
            << "after " << 60 * (checkpoint + 1) << " steps";
    }
}

namespace {

// 5-bit channels widen by repeating their top bits; the unused top bit plays no part.
uint32_t widen555(uint32_t v) {
    auto channel = [&](int shift) {
        const uint32_t c = (v >> shift) & 0x1f;
        return (c << 3) | (c >> 2);
    };
    return (channel(10) << 16) | (channel(5) << 8) | channel(0);
}

}  // namespace

namespace {

// The pairs of formats a sprite frame uses, each with the rule that turns a source pixel into
// the destination's format before the operation: widths across the blocks of every variant's vector
// loops (16, 32 and 64 pixels) and past 256 bytes a row, starts inside a byte of the monochrome
// source, and spans clipped at either edge of the destination. The source is bottom-up, so its rows
// run against memory order. Monochrome sources go through each kind of pair of colours: black and a
// colour, black and every bit of the pixel (a mask), and any two.
void checkFrameBlits() {
    struct Pair {
        std::string name;
        Kind from, to;
        uint32_t (*convert)(uint32_t);  // for a colour source
        const ColourCase* text;         // the destination context's colours for a monochrome one
        const ColourCase* back;
    };
    auto same = [](uint32_t s) { return s; };
    auto drop = [](uint32_t s) { return s & 0xFFFFFF; };  // the fourth byte goes
    std::vector<Pair> pairs = {
        {"depth 32 into 24", Kind::Dib32, Kind::Dib24, drop, nullptr, nullptr},
        {"depth 24 into 32", Kind::Dib24, Kind::Dib32, same, nullptr, nullptr},  // 4th byte 0
        {"depth 16 into 32", Kind::Dib16, Kind::Dib32, widen555, nullptr, nullptr},
        {"depth 24 into 24", Kind::Dib24, Kind::Dib24, same, nullptr, nullptr},
        {"depth 16 into 16", Kind::Dib16, Kind::Dib16, same, nullptr, nullptr},
        {"depth 32 into 32", Kind::Dib32, Kind::Dib32, same, nullptr, nullptr},
    };
    const ColourCase& black = kColours[0];
    const ColourCase& white = kColours[1];
    const ColourCase& red = kColours[5];
    const ColourCase& green = kColours[7];
    const ColourCase& index255 = kColours[8];
    struct Colours {
        const ColourCase *text, *back;
    };
    for (Kind to : {Kind::Dib8, Kind::Dib16, Kind::Dib24, Kind::Dib32})
        for (const Colours& c : {Colours{&black, &white}, Colours{&black, &red}, Colours{&black, &index255},
                                 Colours{&green, &red}})
            pairs.push_back({"monochrome into " + make(to, 1, 1).name() + ", " + c.text->name + " on " + c.back->name,
                             Kind::Mono, to, nullptr, c.text, c.back});
    struct Placement {
        const char* name;
        int srcX, dstX;
    };
    const int kSrcWidth = 160, kDstWidth = 168, kHeight = 4;
    const Placement placements[] = {
        {"aligned", 0, 0},          {"source inside a byte", 5, 0},
        {"both shifted", 3, 7},     {"source one byte in", 8, 2},
        {"cut at the left", 1, -6}, {"cut at the right", 2, kDstWidth - 16},
    };
    const int widths[] = {1, 3, 15, 16, 17, 31, 32, 33, 63, 64, 65, 90, 129};
    for (const Pair& pair : pairs) {
        Canvas src = make(pair.from, kSrcWidth, kHeight, false);
        Canvas dst = make(pair.to, kDstWidth, kHeight);
        ASSERT_TRUE(src.ok() && dst.ok()) << pair.name;
        src.fillRandom(5);
        const auto source = src.snapshot();
        const int bpp = dst.bpp();
        auto convert = [&](uint32_t s) {
            return pair.text ? (s ? pair.back->raw(bpp) : pair.text->raw(bpp)) : pair.convert(s);
        };
        if (pair.text) {
            SetTextColor(dst.dc(), pair.text->colour);
            SetBkColor(dst.dc(), pair.back->colour);
        }
        for (const RopCase& rop : kRops) {
            if (rop.code == BLACKNESS || rop.code == WHITENESS || rop.code == DSTINVERT) continue;
            for (const Placement& place : placements) {
                for (int width : widths) {
                    dst.fillRandom(static_cast<uint32_t>(width * 31 + place.dstX));
                    const auto before = dst.snapshot();
                    // Rows 1 and 2 of the source onto rows 2 and 3 of the destination.
                    ASSERT_TRUE(BitBlt(dst.dc(), place.dstX, 2, width, 2, src.dc(), place.srcX, 1,
                                       rop.code));
                    const auto after = dst.snapshot();
                    for (int y = 0; y < kHeight; ++y)
                        for (int x = 0; x < kDstWidth; ++x) {
                            const int sx = x - place.dstX + place.srcX, sy = y - 1;
                            const bool inside = y >= 2 && x >= place.dstX &&
                                                x < place.dstX + width && sx >= 0 &&
                                                sx < kSrcWidth;
                            const uint32_t d = before[y * kDstWidth + x];
                            const uint32_t want =
                                inside ? rop.apply(convert(source[sy * kSrcWidth + sx]), d) &
                                             dst.mask()
                                       : d;
                            const uint32_t got = after[y * kDstWidth + x];
                            if (got != want)
                                FAIL() << pair.name << ", " << rop.name << ", " << place.name << ", width "
                                       << width << ", pixel (" << x << ", " << y << "): expected " << hex(want)
                                       << ", got " << hex(got);
                        }
                }
            }
        }
    }
}

}  // namespace

TEST_P(GdiBlit, FrameBlitsFollowTheirRuleAtEveryWidthAndOffset) { checkFrameBlits(); }
