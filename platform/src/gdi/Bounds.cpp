// Bounds accumulation: what a context's drawing touched, collected while it is enabled (BitBlt and SetPixel add to it).
#include "Objects.h"

using namespace gdi;

namespace {

UINT state(const Bounds& b) { return b.right > b.left ? DCB_SET : DCB_RESET; }

}  // namespace

// Answers the state before the call: enabled or not, and whether the rectangle was empty.
extern "C" UINT WINAPI SetBoundsRect(HDC hdc, LPCRECT rect, UINT flags) {
    GdiHold hold(gdiLock);
    Dc* dc = findDc(hdc);
    if (!dc) return 0;
    Bounds& b = dc->bounds;
    const UINT previous = (b.enabled ? DCB_ENABLE : DCB_DISABLE) | state(b);
    b.touched = true;
    if (flags & DCB_RESET) b = Bounds{0, 0, 0, 0, b.enabled, true};
    if ((flags & DCB_ACCUMULATE) && rect && rect->right > rect->left && rect->bottom > rect->top)
        addBounds(*dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    if (flags & DCB_ENABLE) b.enabled = true;
    if (flags & DCB_DISABLE) b.enabled = false;
    return previous;
}

// An empty rectangle reads as all zeros.
extern "C" UINT WINAPI GetBoundsRect(HDC hdc, LPRECT rect, UINT flags) {
    GdiHold hold(gdiLock);
    Dc* dc = findDc(hdc);
    if (!dc || !rect) return 0;
    Bounds& b = dc->bounds;
    const UINT answer = state(b);
    if (answer == DCB_SET)
        *rect = RECT{b.left, b.top, b.right, b.bottom};
    else
        *rect = RECT{0, 0, 0, 0};
    if (flags & DCB_RESET) b = Bounds{0, 0, 0, 0, b.enabled, true};
    return answer;
}
