// Single pixels and the colours of a device context.
#include "Colour.h"
#include "Objects.h"

using namespace gdi;

extern "C" COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
    GdiHold hold(gdiLock);
    Dc* dc = findDc(hdc);
    if (!dc) return CLR_INVALID;
    const Dib& dib = dc->bitmap->dib;
    if (x < 0 || y < 0 || x >= dib.width || y >= dib.height) return CLR_INVALID;
    // The collision test reads its masks this way, a pixel per call: 1 bit needs no call.
    const uint32_t raw = dib.bpp == 1 ? bitAt(dib.row(y), x) : dib.funcs->getRaw(dib, x, y);
    return rawToColour(dib, raw);
}

// Answers the colour the pixel got (the nearest the format holds), or CLR_INVALID when no
// pixel was set.
extern "C" COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
    GdiHold hold(gdiLock);
    Dc* dc = findDc(hdc);
    if (!dc) return CLR_INVALID;
    const Dib& dib = dc->bitmap->dib;
    if (x < 0 || y < 0 || x >= dib.width || y >= dib.height) return CLR_INVALID;
    const uint32_t raw = colourToRaw(dib, color);
    dib.funcs->putRaw(dib, x, y, raw);
    if (dc->bounds.enabled) addBounds(*dc, x, y, 1, 1);
    return rawToColour(dib, raw);
}

namespace {

COLORREF swapColour(HDC hdc, COLORREF Dc::*field, COLORREF color) {
    GdiHold hold(gdiLock);
    Dc* dc = findDc(hdc);
    if (!dc) return CLR_INVALID;
    const COLORREF previous = dc->*field;
    dc->*field = color;
    return previous;
}

COLORREF readColour(HDC hdc, COLORREF Dc::*field) {
    GdiHold hold(gdiLock);
    Dc* dc = findDc(hdc);
    return dc ? dc->*field : CLR_INVALID;
}

}  // namespace

extern "C" COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
    return swapColour(hdc, &Dc::background, color);
}
extern "C" COLORREF WINAPI GetBkColor(HDC hdc) { return readColour(hdc, &Dc::background); }
extern "C" COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
    return swapColour(hdc, &Dc::text, color);
}
extern "C" COLORREF WINAPI GetTextColor(HDC hdc) { return readColour(hdc, &Dc::text); }
