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
    Raw,          // same format and meaning: the raw values are used as they are
    MonoExpand,   // monochrome bitmap into colour: 0 and 1 become the context's colours
    MatchToMono,  // anything into a monochrome bitmap: 1 where the source shows its background
    Colours,      // through the colours: source pixel to colour to destination pixel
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
    std::vector<uint8_t> bits;
};

// One set for the process, used under the GDI lock like everything else, and grown to the
// widest blit seen so far.
Scratch& scratch(int width) {
    static Scratch* const s = new Scratch;  // never destroyed: a late call still finds it
    const size_t need = static_cast<size_t>(width) + 16;
    if (s->colours.size() < need) {
        s->colours.resize(need);
        s->row.resize(4 * need);
        s->bits.resize(need / 8 + 2);
    }
    return *s;
}

// Source bits from bit `x` of `row` (of `rowBytes` bytes), laid out to start at bit `phase`
// of out[0]. Bytes outside the row read as 0; their bits fall outside the span anyway.
void alignBits(const uint8_t* row, int rowBytes, int x, int count, int phase, uint8_t* out) {
    const int first = x - phase;  // source bit that lands on bit 0 of out[0]; -7 at least
    const int byte = first >= 0 ? first / 8 : -1;
    const int shift = first - byte * 8;
    const int bytes = (phase + count + 7) / 8;
    auto at = [&](int i) -> unsigned { return i >= 0 && i < rowBytes ? row[i] : 0u; };
    if (shift == 0) {
        for (int k = 0; k < bytes; ++k) out[k] = static_cast<uint8_t>(at(byte + k));
        return;
    }
    for (int k = 0; k < bytes; ++k)
        out[k] = static_cast<uint8_t>(((at(byte + k) << 8) | at(byte + k + 1)) >> (8 - shift));
}

inline void storePixel(uint8_t* out, int bytesPerPixel, uint32_t v) {
    switch (bytesPerPixel) {
        case 4: std::memcpy(out, &v, 4); break;
        case 3:
            out[0] = static_cast<uint8_t>(v);
            out[1] = static_cast<uint8_t>(v >> 8);
            out[2] = static_cast<uint8_t>(v >> 16);
            break;
        case 2: {
            const uint16_t w = static_cast<uint16_t>(v);
            std::memcpy(out, &w, 2);
            break;
        }
        default: out[0] = static_cast<uint8_t>(v);
    }
}

// Byte-aligned monochrome bits as destination pixels of `zero` or `one`, chosen without a
// branch; at 32 bits four pixels at a time from a table of lane masks per half byte.
template <int BytesPerPixel>
void expandBits(const uint8_t* bits, int count, uint32_t zero, uint32_t one, uint8_t* out) {
    const uint32_t diff = zero ^ one;
    int i = 0;
    if (BytesPerPixel == 4) {
        typedef uint32_t Vec __attribute__((vector_size(16)));
        static const auto kLanes = [] {
            struct {
                Vec lanes[16];
            } t;
            for (uint32_t n = 0; n < 16; ++n)
                for (int k = 0; k < 4; ++k) t.lanes[n][k] = (n >> (3 - k)) & 1 ? ~0u : 0u;
            return t;
        }();
        const Vec vzero = {zero, zero, zero, zero}, vdiff = {diff, diff, diff, diff};
        for (; i + 8 <= count; i += 8, out += 32) {
            const unsigned byte = bits[i >> 3];
            const Vec hi = vzero ^ (vdiff & kLanes.lanes[byte >> 4]);
            const Vec lo = vzero ^ (vdiff & kLanes.lanes[byte & 15]);
            std::memcpy(out, &hi, 16);
            std::memcpy(out + 16, &lo, 16);
        }
    }
    for (; i < count; ++i, out += BytesPerPixel) {
        const uint32_t bit = (bits[i >> 3] >> (7 - (i & 7))) & 1;
        storePixel(out, BytesPerPixel, zero ^ (diff & (0u - bit)));
    }
}

void expandRow(int bpp, const uint8_t* bits, int count, uint32_t zero, uint32_t one, uint8_t* out) {
    switch (bpp) {
        case 8: expandBits<1>(bits, count, zero, one, out); break;
        case 16: expandBits<2>(bits, count, zero, one, out); break;
        case 24: expandBits<3>(bits, count, zero, one, out); break;
        default: expandBits<4>(bits, count, zero, one, out); break;
    }
}

int rowBytes(const Dib& dib) { return static_cast<int>(dib.stride < 0 ? -dib.stride : dib.stride); }

// After clipping every coordinate lies inside a bitmap, so plain ints serve.
struct Span {
    int dstX, dstY, srcX, srcY, width, height;
};

void fillRows(const Span& b, const Dib& dst, Rop rop) {
    const int bytesPerPixel = dst.bpp / 8;
    uint8_t* d = dst.row(b.dstY);
    for (int j = 0; j < b.height; ++j, d += dst.stride) {
        // Without a source the operation ignores its source operand: the row itself stands in.
        if (dst.bpp == 1)
            ropBits(rop, d, b.dstX, b.width, d + (b.dstX >> 3));
        else
            ropBytes(rop, d + b.dstX * bytesPerPixel, d + b.dstX * bytesPerPixel,
                     static_cast<size_t>(b.width) * bytesPerPixel);
    }
}

void blitRows(const Span& b, const Dib& dst, const Dc& dstDc, const Dib& src, const Dc& srcDc,
              Rop rop) {
    const int bytesPerPixel = dst.bpp / 8;
    const size_t spanBytes = static_cast<size_t>(b.width) * bytesPerPixel;
    const int phase = b.dstX & 7;
    const Conversion conversion = chooseConversion(dst, src);
    const bool sameBitmap = dst.topRow == src.topRow;

    // A whole-bitmap copy between bitmaps of one layout is a single block.
    if (conversion == Conversion::Raw && rop.isCopy() && dst.bpp >= 8 && !sameBitmap &&
        dst.stride == src.stride && static_cast<size_t>(rowBytes(dst)) == spanBytes) {
        const int first = dst.stride > 0 ? 0 : b.height - 1;
        std::memcpy(dst.row(b.dstY + first), src.row(b.srcY + first), spanBytes * b.height);
        return;
    }

    Scratch& tmp = scratch(b.width);
    uint8_t* row = tmp.row.data();
    uint32_t zero = 0, one = 0, match = 0;
    if (conversion == Conversion::MonoExpand) {
        zero = colourToRaw(dst, dstDc.text);
        one = colourToRaw(dst, dstDc.background);
    } else if (conversion == Conversion::MatchToMono) {
        match = colourToRaw(src, srcDc.background);
    }
    const RowFn rowFn = rowFunction(rop);

    // Within one bitmap a copy downwards runs from the bottom row up, so that every source row
    // is read before it is overwritten; within a row, memmove or a copy in the scratch row.
    const bool upwards = sameBitmap && b.dstY > b.srcY;
    const bool sameRows = sameBitmap && b.dstY == b.srcY;
    const int step = upwards ? -1 : 1;
    int dy = upwards ? b.dstY + b.height - 1 : b.dstY;
    int sy = upwards ? b.srcY + b.height - 1 : b.srcY;
    for (int n = 0; n < b.height; ++n, dy += step, sy += step) {
        uint8_t* d = dst.row(dy);
        const uint8_t* s = src.row(sy);
        if (dst.bpp == 1) {
            switch (conversion) {
                case Conversion::Raw:
                    alignBits(s, rowBytes(src), b.srcX, b.width, phase, row);
                    break;
                case Conversion::MatchToMono:
                    src.funcs->matchBits(src, b.srcX, sy, b.width, match, row, phase);
                    break;
                case Conversion::MonoExpand: {
                    // Both colours are 0 or 1 here: the source bits pass, flip or become constant.
                    alignBits(s, rowBytes(src), b.srcX, b.width, phase, row);
                    const int bytes = (phase + b.width + 7) / 8;
                    for (int k = 0; k < bytes; ++k)
                        row[k] = static_cast<uint8_t>((row[k] & (one ? 0xff : 0)) |
                                                      (~row[k] & (zero ? 0xff : 0)));
                    break;
                }
                case Conversion::Colours:
                    src.funcs->readColours(src, b.srcX, sy, b.width, tmp.colours.data());
                    dst.funcs->writeColours(dst, tmp.colours.data(), b.width, row, phase);
                    break;
            }
            ropBits(rop, d, b.dstX, b.width, row);
            continue;
        }
        uint8_t* dp = d + b.dstX * bytesPerPixel;
        const uint8_t* sp = row;
        switch (conversion) {
            case Conversion::Raw:
                sp = s + b.srcX * bytesPerPixel;
                if (sameRows) {  // source and destination may overlap within the row
                    if (rop.isCopy()) {
                        std::memmove(dp, sp, spanBytes);
                        continue;
                    }
                    std::memcpy(row, sp, spanBytes);
                    sp = row;
                }
                break;
            case Conversion::MonoExpand: {
                const uint8_t* bits = s + (b.srcX >> 3);
                if (b.srcX & 7) {
                    alignBits(s, rowBytes(src), b.srcX, b.width, 0, tmp.bits.data());
                    bits = tmp.bits.data();
                }
                expandRow(dst.bpp, bits, b.width, zero, one, row);
                break;
            }
            case Conversion::Colours:
                src.funcs->readColours(src, b.srcX, sy, b.width, tmp.colours.data());
                if (dst.bpp == 32)  // the colours are already 32-bit pixels
                    sp = reinterpret_cast<const uint8_t*>(tmp.colours.data());
                else
                    dst.funcs->writeColours(dst, tmp.colours.data(), b.width, row, 0);
                break;
            case Conversion::MatchToMono: break;  // the destination is monochrome: handled above
        }
        rowFn(dp, sp, spanBytes);
    }
}

}  // namespace

}  // namespace gdi

using namespace gdi;

extern "C" BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1,
                              DWORD code) {
    GdiHold hold(gdiLock);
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
    if (!clipBlit(b, dstDib, srcDib)) return TRUE;
    const Span span = {static_cast<int>(b.dstX),  static_cast<int>(b.dstY),
                       static_cast<int>(b.srcX),  static_cast<int>(b.srcY),
                       static_cast<int>(b.width), static_cast<int>(b.height)};
    if (src)
        blitRows(span, dstDib, *dst, *srcDib, *src, rop);
    else
        fillRows(span, dstDib, rop);
    return TRUE;
}
