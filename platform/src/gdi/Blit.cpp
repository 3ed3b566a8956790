// BitBlt: one clipper, the choice of conversion between formats, then row primitives.
#include <cstring>
#include <vector>

#include "Colour.h"
#include "Failures.h"
#include "Loops.h"
#include "Objects.h"
#include "Rop.h"
#include "Traffic.h"

#define GDI_HOT inline __attribute__((always_inline))

namespace gdi {

namespace {

// After clipping every coordinate lies inside a bitmap, so plain ints serve.
struct Span {
    int dstX, dstY, srcX, srcY, width, height;
};

// The only clipper: cuts the rectangle to the destination and, when there is one, to the source,
// moving the other side's corner along. The primitives below it never clip. A negative size
// extends the rectangle to the left or upwards from (and including) the given corner, on both
// sides alike: the pixels keep their order. In 64 bits, so that no sum of the caller's values
// wraps; kept out of line, since the frames' blits take the test in clip() instead.
__attribute__((noinline)) bool clipAnyBlit(int64_t dstX, int64_t dstY, int64_t width, int64_t height,
                                           int64_t srcX, int64_t srcY, const Dib& dst, const Dib* src,
                                           Span* span) {
    if (width < 0) {
        dstX += width + 1;
        srcX += width + 1;
        width = -width;
    }
    if (height < 0) {
        dstY += height + 1;
        srcY += height + 1;
        height = -height;
    }
    auto clipAxis = [](int64_t& d, int64_t& s, int64_t& size, int64_t limit) {
        if (d < 0) {
            s -= d;
            size += d;
            d = 0;
        }
        if (d + size > limit) size = limit - d;
    };
    clipAxis(dstX, srcX, width, dst.width);
    clipAxis(dstY, srcY, height, dst.height);
    if (src) {
        clipAxis(srcX, dstX, width, src->width);
        clipAxis(srcY, dstY, height, src->height);
    }
    if (width <= 0 || height <= 0) return false;
    *span = {static_cast<int>(dstX), static_cast<int>(dstY), static_cast<int>(srcX),
             static_cast<int>(srcY), static_cast<int>(width), static_cast<int>(height)};
    return true;
}

// Whether [at, at + size) lies within [0, limit): at in [0, limit), then size in [1, limit - at],
// each one unsigned comparison (a negative value becomes a huge one). No difference wraps.
inline bool within(int at, int size, int limit) {
    const uint32_t l = static_cast<uint32_t>(limit), a = static_cast<uint32_t>(at);
    return (a < l) & (static_cast<uint32_t>(size) - 1 < l - a);
}

// A rectangle that lies inside both bitmaps, as nearly every blit's does, needs no cutting.
inline bool clip(int x, int y, int cx, int cy, int x1, int y1, const Dib& dst, const Dib* src, Span* span) {
    const bool inside = within(x, cx, dst.width) & within(y, cy, dst.height) &&
                        (!src || (within(x1, cx, src->width) & within(y1, cy, src->height)));
    if (__builtin_expect(inside, 1)) {
        *span = {x, y, x1, y1, cx, cy};
        return true;
    }
    return clipAnyBlit(x, y, cx, cy, x1, y1, dst, src, span);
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
GDI_HOT Conversion chooseConversion(const Dib& dst, const Dib& src) {
    const bool srcMono = src.bpp == 1 && !src.hasTable;
    const bool dstMono = dst.bpp == 1 && !dst.hasTable;
    if (srcMono && dstMono) return Conversion::Raw;
    if (dstMono) return Conversion::MatchToMono;
    if (srcMono) return Conversion::MonoExpand;
    if (src.bpp == dst.bpp && (src.bpp > 8 || src.table == dst.table)) return Conversion::Raw;
    return Conversion::Colours;
}

// Rows for the conversions that need a row in between. One set for the process, used under the
// GDI lock like everything else, and grown to the widest blit seen so far.
struct Scratch {
    std::vector<uint32_t> colours;
    std::vector<uint8_t> row;
    std::vector<uint8_t> bits;
};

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

int rowBytes(const Dib& dib) { return static_cast<int>(dib.stride < 0 ? -dib.stride : dib.stride); }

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

// The source and destination rows of a blit, in an order that keeps a copy within one bitmap
// right: a copy downwards runs from the bottom row up, so that every source row is read before
// it is overwritten.
template <typename RowPair>
void eachRow(const Span& b, const Dib& dst, const Dib& src, RowPair rowPair) {
    const bool upwards = dst.topRow == src.topRow && b.dstY > b.srcY;
    const int first = upwards ? b.height - 1 : 0;
    const ptrdiff_t step = upwards ? -1 : 1;
    uint8_t* d = dst.row(b.dstY + first);
    const uint8_t* s = src.row(b.srcY + first);
    for (int n = 0; n < b.height; ++n, d += step * dst.stride, s += step * src.stride)
        rowPair(d, s, b.srcY + first + step * n);
}

// Into a 1-bit destination: every conversion makes a row of bits aligned to the destination.
void blitBits(const Span& b, const Dib& dst, const Dib& src, Conversion conversion, Rop rop,
              uint32_t zero, uint32_t one, uint32_t match) {
    const int phase = b.dstX & 7;
    if (conversion == Conversion::Raw && (b.srcX & 7) == phase && dst.topRow != src.topRow) {
        // The source bits already lie as the destination's do: straight from the source row.
        eachRow(b, dst, src, [&](uint8_t* d, const uint8_t* s, int) { ropBits(rop, d, b.dstX, b.width, s + (b.srcX >> 3)); });
        return;
    }
    Scratch& tmp = scratch(b.width);
    uint8_t* row = tmp.row.data();
    eachRow(b, dst, src, [&](uint8_t* d, const uint8_t* s, int sy) {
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
    });
}

// The rectangle's first pixels and strides, for blits whose rectangles do not overlap.
GDI_HOT Rows rowsOf(const Span& b, const Dib& dst, const Dib& src) {
    Rows r;
    r.dst = dst.row(b.dstY) + static_cast<size_t>(b.dstX) * (dst.bpp / 8);
    r.dstStride = dst.stride;
    r.srcStride = src.stride;
    r.width = b.width;
    r.height = b.height;
    if (src.bpp == 1) {
        r.src = src.row(b.srcY) + (b.srcX >> 3);
        r.srcBit = b.srcX & 7;
    } else {
        r.src = src.row(b.srcY) + static_cast<size_t>(b.srcX) * (src.bpp / 8);
    }
    return r;
}

// Same format within one bitmap: row by row in a safe order; within a row memmove, or a copy of the
// source row in between.
void blitRawWithin(const Span& b, const Dib& dst, const Dib& src, Rop rop) {
    const int bytesPerPixel = dst.bpp / 8;
    const size_t spanBytes = static_cast<size_t>(b.width) * bytesPerPixel;
    const RowFn rowFn = rowFunction(rop);
    const size_t dstOffset = static_cast<size_t>(b.dstX) * bytesPerPixel;
    const size_t srcOffset = static_cast<size_t>(b.srcX) * bytesPerPixel;
    uint8_t* row = b.dstY == b.srcY ? scratch(b.width).row.data() : nullptr;
    eachRow(b, dst, src, [&](uint8_t* d, const uint8_t* s, int) {
        if (!row) {
            rowFn(d + dstOffset, s + srcOffset, spanBytes);
        } else if (rop.isCopy()) {
            std::memmove(d + dstOffset, s + srcOffset, spanBytes);
        } else {
            std::memcpy(row, s + srcOffset, spanBytes);
            rowFn(d + dstOffset, row, spanBytes);
        }
    });
}

// Same format, 8 bits or more: the raw bytes through the operation's loop.
GDI_HOT void blitRaw(const Span& b, const Dib& dst, const Dib& src, Rop rop) {
    if (dst.topRow == src.topRow) {
        blitRawWithin(b, dst, src, rop);
        return;
    }
    const size_t spanBytes = static_cast<size_t>(b.width) * static_cast<size_t>(dst.bpp / 8);
    // A whole-bitmap copy between bitmaps of one layout is a single block.
    if (rop.isCopy() && dst.stride == src.stride && static_cast<size_t>(rowBytes(dst)) == spanBytes) {
        const int first = dst.stride > 0 ? 0 : b.height - 1;
        std::memcpy(dst.row(b.dstY + first), src.row(b.srcY + first), spanBytes * b.height);
        return;
    }
    Rows rows = rowsOf(b, dst, src);
    rows.width = static_cast<int>(spanBytes);
    loops().raw[rop.table](rows, nullptr);
}

// A loop of its own for the pairs that frames use; null for the others.
GDI_HOT RectFn colourLoop(const Dib& dst, const Dib& src, Rop rop) {
    const LoopSet& set = loops();
    if (src.bpp == 32 && dst.bpp == 24) return set.from32to24[rop.table];
    if (src.bpp == 24 && dst.bpp == 32) return set.from24to32[rop.table];
    if (src.bpp == 16 && dst.bpp == 32) return set.from16to32[rop.table];
    return nullptr;
}

// Colour into colour of another format, for the pairs without a loop of their own: each row
// through its colours.
void blitThroughColours(const Span& b, const Dib& dst, const Dib& src, Rop rop) {
    const int bytesPerPixel = dst.bpp / 8;
    const size_t dstOffset = static_cast<size_t>(b.dstX) * bytesPerPixel;
    const size_t spanBytes = static_cast<size_t>(b.width) * bytesPerPixel;
    const RowFn rowFn = rowFunction(rop);
    Scratch& tmp = scratch(b.width);
    uint32_t* colours = tmp.colours.data();
    uint8_t* row = tmp.row.data();
    // From one table into another the reference GDI looks for each source entry's own colour, not
    // for the centre of its 5-5-5 cell as for a picture's colours; found as the entries are met.
    const bool tableToTable = dst.bpp == 8 && src.bpp <= 8;
    int16_t nearest[256];
    if (tableToTable) std::memset(nearest, 0xff, sizeof nearest);
    eachRow(b, dst, src, [&](uint8_t* d, const uint8_t*, int sy) {
        const uint8_t* converted = row;
        if (tableToTable) {
            for (int i = 0; i < b.width; ++i) {
                const uint32_t index = src.funcs->getRaw(src, b.srcX + i, sy);
                if (nearest[index] < 0)
                    nearest[index] = static_cast<int16_t>(dst.table->nearest(src.table->colour(index)));
                row[i] = static_cast<uint8_t>(nearest[index]);
            }
        } else {
            src.funcs->readColours(src, b.srcX, sy, b.width, colours);
            if (dst.bpp == 32)  // the colours are already 32-bit pixels
                converted = reinterpret_cast<const uint8_t*>(colours);
            else
                dst.funcs->writeColours(dst, colours, b.width, row, 0);
        }
        rowFn(d + dstOffset, converted, spanBytes);
    });
}

// Everything that is not one of a frame's blits, and so is not worth inlining.
__attribute__((noinline)) void blitOther(const Span& b, const Dib& dst, const Dc& dstDc, const Dib& src,
                                         const Dc& srcDc, Rop rop, Conversion conversion) {
    uint32_t zero = 0, one = 0, match = 0;
    if (conversion == Conversion::MonoExpand) {
        zero = colourToRaw(dst, dstDc.text);
        one = colourToRaw(dst, dstDc.background);
    } else if (conversion == Conversion::MatchToMono) {
        match = colourToRaw(src, srcDc.background);
    }
    if (dst.bpp == 1)
        blitBits(b, dst, src, conversion, rop, zero, one, match);
    else if (conversion == Conversion::Raw)
        blitRawWithin(b, dst, src, rop);
    else
        blitThroughColours(b, dst, src, rop);
}

// The frame's blits inline (a masked draw's two, an erasure, a presentation), the rest out of line.
GDI_HOT void blitRows(const Span& b, const Dib& dst, const Dc& dstDc, const Dib& src, const Dc& srcDc, Rop rop) {
    const Conversion conversion = chooseConversion(dst, src);
    if (dst.bpp != 1) {
        if (conversion == Conversion::MonoExpand) {
            const int bytesPerPixel = dst.bpp / 8;
            const MonoPattern& pattern =
                monoPattern(bytesPerPixel, colourToRaw(dst, dstDc.text), colourToRaw(dst, dstDc.background));
            loops().mono[bytesPerPixel - 1][rop.table](rowsOf(b, dst, src), &pattern);
            return;
        }
        if (conversion == Conversion::Raw && dst.topRow != src.topRow) {
            blitRaw(b, dst, src, rop);
            return;
        }
        if (conversion == Conversion::Colours) {
            if (const RectFn loop = colourLoop(dst, src, rop)) {
                loop(rowsOf(b, dst, src), nullptr);
                return;
            }
        }
    }
    blitOther(b, dst, dstDc, src, srcDc, rop, conversion);
}

// What a blit needs, and what the way that blitRows takes for it moves: each way reads and writes
// just what the operation needs, but those that convert through a row in between write that row
// and read it back. (The vector loops' last, overlapping vector of a row is not counted.)
__attribute__((noinline)) void noteTraffic(const Span& b, const Dib& dst, const Dib* src, Rop rop) {
    auto rowBytesOf = [&b](const Dib& dib, int x) -> uint64_t {
        return dib.bpp == 1 ? static_cast<uint64_t>(((x & 7) + b.width + 7) / 8)
                            : static_cast<uint64_t>(b.width) * static_cast<uint64_t>(dib.bpp / 8);
    };
    const uint64_t rows = static_cast<uint64_t>(b.height);
    const uint64_t dstRow = rowBytesOf(dst, b.dstX);
    const bool readsDst = (rop.table & 5u) != ((rop.table >> 1) & 5u);
    const uint64_t srcRow = src ? rowBytesOf(*src, b.srcX) : 0;
    const uint64_t needed = rows * (srcRow + (readsDst ? dstRow : 0) + dstRow);
    if (!src) {
        noteBlit(standin::BlitKind::SameFormat, needed, dstRow, 0);
        return;
    }
    const Conversion conversion = chooseConversion(dst, *src);
    const bool within = dst.topRow == src->topRow;
    uint64_t extraPerRow = 0, block = dstRow;
    standin::BlitKind kind = standin::BlitKind::SameFormat;
    if (dst.bpp == 1) {
        kind = standin::BlitKind::IntoMono;
        const bool direct = conversion == Conversion::Raw && (b.srcX & 7) == (b.dstX & 7) && !within;
        if (!direct) extraPerRow = 2 * dstRow;
        if (conversion == Conversion::Colours) extraPerRow += 8 * static_cast<uint64_t>(b.width);
    } else if (conversion == Conversion::MonoExpand) {
        kind = standin::BlitKind::MonoIntoColour;
    } else if (conversion == Conversion::Raw) {
        if (!within && rop.isCopy() && dst.stride == src->stride && static_cast<uint64_t>(rowBytes(dst)) == dstRow)
            block = dstRow * rows;
        else if (within && b.dstY == b.srcY && !rop.isCopy())
            extraPerRow = 2 * dstRow;
    } else {
        kind = standin::BlitKind::ColourConversion;
        if (!colourLoop(dst, *src, rop)) {
            const bool tableToTable = dst.bpp == 8 && src->bpp <= 8;
            if (!tableToTable) extraPerRow = 8 * static_cast<uint64_t>(b.width);
            if (tableToTable || dst.bpp != 32) extraPerRow += 2 * dstRow;
        }
    }
    noteBlit(kind, needed, block, extraPerRow * rows);
}

}  // namespace

}  // namespace gdi

using namespace gdi;

extern "C" BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1,
                              DWORD code) {
    if (GDI_FAILS_ON_PURPOSE(BitBlt)) return FALSE;
    GdiHold hold(gdiLock);
    Dc* dst = findDc(hdc);
    Rop rop;
    if (!dst || !decodeRop(code, &rop)) return FALSE;
    Dc* src = nullptr;
    if (rop.usesSource()) {
        src = findDc(hdcSrc);
        if (!src) return FALSE;
    }
    const Dib& dstDib = dst->bitmap->dib;
    const Dib* srcDib = src ? &src->bitmap->dib : nullptr;
    Span span;
    if (!clip(x, y, cx, cy, x1, y1, dstDib, srcDib, &span)) return TRUE;
    if (dst->bounds.enabled) addBounds(*dst, span.dstX, span.dstY, span.width, span.height);
    if (__builtin_expect(trafficCounted, 0)) noteTraffic(span, dstDib, srcDib, rop);
    if (src)
        blitRows(span, dstDib, *dst, *srcDib, *src, rop);
    else
        fillRows(span, dstDib, rop);
    return TRUE;
}
