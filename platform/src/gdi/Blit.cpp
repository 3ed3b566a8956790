// BitBlt: one clipper, the choice of conversion between formats, then row primitives.
#include <cstring>
#include <vector>

#include "Colour.h"
#include "Objects.h"
#include "Rop.h"

namespace gdi {

namespace {

struct Blit {
    int64_t dstX, dstY, srcX, srcY, width, height;
};

// The only clipper: cuts the rectangle to the destination and, when there is one, to the source,
// moving the other side's corner along. The primitives below it never clip.
bool clipBlit(Blit& b, const Dib& dst, const Dib* src) {
    auto clipAxis = [](int64_t& d, int64_t& s, int64_t& size, int64_t limit) {
        if (d < 0) {
            s -= d;
            size += d;
            d = 0;
        }
        if (d + size > limit) size = limit - d;
    };
    clipAxis(b.dstX, b.srcX, b.width, dst.width);
    clipAxis(b.dstY, b.srcY, b.height, dst.height);
    if (src) {
        clipAxis(b.srcX, b.dstX, b.width, src->width);
        clipAxis(b.srcY, b.dstY, b.height, src->height);
    }
    return b.width > 0 && b.height > 0;
}

// How source pixels become destination pixels before the raster operation.
enum class Conversion {
    Raw,         // same format and meaning: the raw values are used as they are
    MonoExpand,  // monochrome bitmap into colour: 0 and 1 become the context's colours
    MatchToMono, // anything into a monochrome bitmap: 1 where the source shows its background
    Colours,     // through the colours: source pixel to colour to destination pixel
};

// The monochrome <-> colour rule, all of it. A monochrome device-dependent bitmap (made by
// CreateBitmap, no colour table) has no colours of its own, so the contexts lend theirs:
//  - into it, a source pixel becomes 1 exactly when its raw value equals the source context's
//    background colour converted into the source's format (for 1 and 8 bits the nearest table
//    index, so indices are compared; at 16 and 32 bits the unused top bits count too), else 0;
//  - out of it into anything else, 0 becomes the destination context's text colour and 1 its
//    background colour, each converted into the destination's format (nearest index for 1 and
//    8 bits, DIBINDEX(n) being index n).
// A 1-bit DIB section has a table, so it is a colour bitmap like any other: its pixels go by
// their table colours, and a colour source into it takes the nearest of its two entries.
// Equal tables are one shared table, so comparing addresses finds them.
Conversion chooseConversion(const Dib& dst, const Dib& src) {
    const bool srcMono = src.bpp == 1 && !src.hasTable;
    const bool dstMono = dst.bpp == 1 && !dst.hasTable;
    if (srcMono && dstMono) return Conversion::Raw;
    if (dstMono) return Conversion::MatchToMono;
    if (srcMono) return Conversion::MonoExpand;
    if (src.bpp == dst.bpp && (src.bpp > 8 || src.table == dst.table)) return Conversion::Raw;
    return Conversion::Colours;
}

struct Scratch {
    std::vector<uint32_t> colours;
    std::vector<uint8_t> row;
};

Scratch& scratch(int64_t width) {
    thread_local Scratch s;
    const size_t need = static_cast<size_t>(width) + 8;
    if (s.colours.size() < need) s.colours.resize(need);
    if (s.row.size() < 4 * need) s.row.resize(4 * need);
    return s;
}

// Source bits from bit `x` of `row` (of `rowBytes` bytes), laid out to start at bit `phase`
// of out[0]. Bytes outside the row read as 0; their bits fall outside the span anyway.
void alignBits(const uint8_t* row, int64_t rowBytes, int64_t x, int64_t count, int phase,
               uint8_t* out) {
    const int64_t first = x - phase;  // source bit that lands on bit 0 of out[0]
    const int64_t byte = first >= 0 ? first / 8 : -((7 - first) / 8);
    const int shift = static_cast<int>(first - byte * 8);
    const int64_t bytes = (phase + count + 7) / 8;
    auto at = [&](int64_t i) -> unsigned { return i >= 0 && i < rowBytes ? row[i] : 0u; };
    for (int64_t k = 0; k < bytes; ++k) {
        const unsigned v = (at(byte + k) << 8) | at(byte + k + 1);
        out[k] = static_cast<uint8_t>(v >> (8 - shift));
    }
}

// A monochrome row as destination pixels: `bytesPerPixel` bytes of `zero` or `one` each.
template <int BytesPerPixel>
void expandMono(const uint8_t* row, int64_t x, int64_t count, uint32_t zero, uint32_t one,
                uint8_t* out) {
    for (int64_t i = 0; i < count; ++i, ++x, out += BytesPerPixel) {
        const uint32_t v = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? one : zero;
        if (BytesPerPixel == 4) {
            std::memcpy(out, &v, 4);
        } else if (BytesPerPixel == 2) {
            const uint16_t w = static_cast<uint16_t>(v);
            std::memcpy(out, &w, 2);
        } else {
            out[0] = static_cast<uint8_t>(v);
            if (BytesPerPixel == 3) {
                out[1] = static_cast<uint8_t>(v >> 8);
                out[2] = static_cast<uint8_t>(v >> 16);
            }
        }
    }
}

void expandMonoRow(int bpp, const uint8_t* row, int64_t x, int64_t count, uint32_t zero,
                   uint32_t one, uint8_t* out) {
    switch (bpp) {
        case 8: expandMono<1>(row, x, count, zero, one, out); break;
        case 16: expandMono<2>(row, x, count, zero, one, out); break;
        case 24: expandMono<3>(row, x, count, zero, one, out); break;
        default: expandMono<4>(row, x, count, zero, one, out); break;
    }
}

int64_t rowBytes(const Dib& dib) { return dib.stride < 0 ? -dib.stride : dib.stride; }

void blitRows(const Blit& b, const Dib& dst, const Dc& dstDc, const Dib* src, const Dc* srcDc,
              Rop rop) {
    const int64_t bytesPerPixel = dst.bpp / 8;
    const int phase = static_cast<int>(b.dstX & 7);
    Scratch& tmp = scratch(b.width);
    uint8_t* row = tmp.row.data();

    if (!src) {
        for (int64_t j = 0; j < b.height; ++j) {
            uint8_t* d = dst.row(static_cast<int>(b.dstY + j));
            if (dst.bpp == 1)
                ropBits(rop, d, static_cast<int>(b.dstX), static_cast<int>(b.width), d + (b.dstX >> 3));
            else
                ropBytes(rop, d + b.dstX * bytesPerPixel, d + b.dstX * bytesPerPixel,
                         static_cast<size_t>(b.width * bytesPerPixel));
        }
        return;
    }

    const Conversion conversion = chooseConversion(dst, *src);
    const bool sameBitmap = dst.topRow == src->topRow;
    const int64_t spanBytes = b.width * bytesPerPixel;

    // A whole-bitmap copy between bitmaps of one layout is a single block.
    if (conversion == Conversion::Raw && rop.isCopy() && dst.bpp >= 8 && !sameBitmap &&
        dst.stride == src->stride && rowBytes(dst) == spanBytes && b.dstX == 0 && b.srcX == 0) {
        const int64_t first = dst.stride > 0 ? 0 : b.height - 1;
        std::memcpy(dst.row(static_cast<int>(b.dstY + first)),
                    src->row(static_cast<int>(b.srcY + first)),
                    static_cast<size_t>(spanBytes * b.height));
        return;
    }

    // Within one bitmap a copy downwards runs from the bottom row up, so that every source row
    // is read before it is overwritten; within a row, memmove or a copy in the scratch row.
    const bool upwards = sameBitmap && b.dstY > b.srcY;
    uint32_t zero = 0, one = 0, match = 0;
    if (conversion == Conversion::MonoExpand) {
        zero = colourToRaw(dst, dstDc.text);
        one = colourToRaw(dst, dstDc.background);
    } else if (conversion == Conversion::MatchToMono) {
        match = colourToRaw(*src, srcDc->background);
    }

    for (int64_t n = 0; n < b.height; ++n) {
        const int64_t j = upwards ? b.height - 1 - n : n;
        uint8_t* d = dst.row(static_cast<int>(b.dstY + j));
        const int sy = static_cast<int>(b.srcY + j);
        const uint8_t* s = src->row(sy);
        const int x = static_cast<int>(b.srcX);
        const int count = static_cast<int>(b.width);
        if (dst.bpp == 1) {
            switch (conversion) {
                case Conversion::Raw:
                    alignBits(s, rowBytes(*src), b.srcX, b.width, phase, row);
                    break;
                case Conversion::MatchToMono:
                    src->funcs->matchBits(*src, x, sy, count, match, row, phase);
                    break;
                case Conversion::MonoExpand: {
                    // Both colours are 0 or 1 here: the source bits pass, flip or become constant.
                    alignBits(s, rowBytes(*src), b.srcX, b.width, phase, row);
                    const int64_t bytes = (phase + b.width + 7) / 8;
                    for (int64_t k = 0; k < bytes; ++k)
                        row[k] = static_cast<uint8_t>((row[k] & (one ? 0xff : 0)) |
                                                      (~row[k] & (zero ? 0xff : 0)));
                    break;
                }
                case Conversion::Colours:
                    src->funcs->readColours(*src, x, sy, count, tmp.colours.data());
                    dst.funcs->writeColours(dst, tmp.colours.data(), count, row, phase);
                    break;
            }
            ropBits(rop, d, static_cast<int>(b.dstX), count, row);
            continue;
        }
        uint8_t* dp = d + b.dstX * bytesPerPixel;
        const uint8_t* sp = row;
        switch (conversion) {
            case Conversion::Raw:
                sp = s + b.srcX * bytesPerPixel;
                if (sameBitmap && sy == b.dstY + j && !rop.isCopy()) {
                    std::memcpy(row, sp, static_cast<size_t>(spanBytes));
                    sp = row;
                }
                break;
            case Conversion::MonoExpand:
                expandMonoRow(dst.bpp, s, b.srcX, b.width, zero, one, row);
                break;
            case Conversion::Colours:
                src->funcs->readColours(*src, x, sy, count, tmp.colours.data());
                if (dst.bpp == 32)
                    sp = reinterpret_cast<const uint8_t*>(tmp.colours.data());
                else
                    dst.funcs->writeColours(dst, tmp.colours.data(), count, row, 0);
                break;
            case Conversion::MatchToMono:
                break;  // the destination is monochrome: handled above
        }
        ropBytes(rop, dp, sp, static_cast<size_t>(spanBytes));
    }
}

}  // namespace

}  // namespace gdi

using namespace gdi;

extern "C" BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1,
                              DWORD code) {
    std::lock_guard<std::mutex> hold(gdiLock());
    Dc* dst = findDc(hdc);
    Rop rop;
    if (!dst || !decodeRop(code, &rop)) return FALSE;
    Dc* src = nullptr;
    if (rop.usesSource()) {
        src = findDc(hdcSrc);
        if (!src) return FALSE;
    }
    // A negative size extends the rectangle to the left or upwards from (and including) the
    // given corner, on both sides alike: the pixels keep their order.
    Blit b = {x, y, x1, y1, cx, cy};
    if (b.width < 0) {
        b.dstX += b.width + 1;
        b.srcX += b.width + 1;
        b.width = -b.width;
    }
    if (b.height < 0) {
        b.dstY += b.height + 1;
        b.srcY += b.height + 1;
        b.height = -b.height;
    }
    const Dib& dstDib = dst->bitmap->dib;
    const Dib* srcDib = src ? &src->bitmap->dib : nullptr;
    if (clipBlit(b, dstDib, srcDib)) blitRows(b, dstDib, *dst, srcDib, src, rop);
    return TRUE;
}
