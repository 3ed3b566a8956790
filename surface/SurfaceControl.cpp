// SpriteSurface: the control record with its tables, the constructor and the property accessors.
#include "SurfaceControl.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include "host/Boundary.h"

#include "engine/Layout.h"
#include "engine/SurfaceEvents.h"
#include "surface/Keyboard.h"
#include "graphics/Offscreen.h"
#include "host/HostApi.h"

namespace tarnwick {

using host::HostRef;
using host::guarded;
using host::standardAccessor;

namespace {

// The number after the accessors is a field offset for standardAccessor, but a BoundSelector for
// the four bounds, which share one getter and one setter. ClickToClose is a second name for
// ClickToStop: both use the same field, so setting one changes the other. Depth and Backdrop are
// read from their fields but need setters, as a change can mean rebuilding the buffers.
const host::PropertyRecord surfaceProperties[] = {
    {"Behavior", "FrameSpeed", "Integer", 0, standardAccessor, standardAccessor, offsetof(SurfaceData, frameSpeed), {}},
    {"Behavior", "ClickToStop", "Boolean", 0, standardAccessor, standardAccessor, offsetof(SurfaceData, clickToStop), {}},
    {"Behavior", "ClickToClose", "Boolean", 2, standardAccessor, standardAccessor, offsetof(SurfaceData, clickToStop), {}},
    {"Appearance", "Backdrop", "Picture", 0, standardAccessor, guarded<setBackdrop>(), offsetof(SurfaceData, backdrop), {}},
    {"Appearance", "Depth", "Integer", 0, standardAccessor, guarded<setDepth>(), offsetof(SurfaceData, depth), {}},
    {"Appearance", "SurfaceWidth", "Integer", 0, guarded<getSurfaceBound>(), guarded<setSurfaceBound>(), kBoundWidth, {}},
    {"Appearance", "SurfaceHeight", "Integer", 0, guarded<getSurfaceBound>(), guarded<setSurfaceBound>(), kBoundHeight, {}},
    {"Appearance", "SurfaceLeft", "Integer", 0, guarded<getSurfaceBound>(), guarded<setSurfaceBound>(), kBoundLeft, {}},
    {"Appearance", "SurfaceTop", "Integer", 0, guarded<getSurfaceBound>(), guarded<setSurfaceBound>(), kBoundTop, {}},
    {nullptr, "ScrollY", "Integer", 2, standardAccessor, standardAccessor, offsetof(SurfaceData, scrollY), {}},
    {nullptr, "ScrollX", "Integer", 2, standardAccessor, standardAccessor, offsetof(SurfaceData, scrollX), {}},
};

// Close is another name of Stop: it ends the loop, it does not close the control.
const host::MethodRecord surfaceMethods[] = {
    {guarded<run>(), 0, "Run"},
    {guarded<stop>(), 0, "Close"},
    {guarded<stop>(), 0, "Stop"},
    {guarded<newSprite>(), 0, "NewSprite(Image as Picture, X as Integer, Y as Integer) as Sprite"},
    {guarded<attach>(), 0, "Attach(s as Sprite)"},
    {guarded<keyTest>(), 0, "KeyTest(KeyCode as Integer) as Boolean"},
    {guarded<scroll>(), 0, "Scroll(dx as Integer, dy as Integer)"},
    {guarded<update>(), 0, "Update"},
};

// Slots 0 (constructor), 2 (redraw), 9 (open) and 10 (close); the others stay null.
const host::BehaviourRecord behaviour = {{
    guarded<surfaceConstructor>(), nullptr, guarded<surfaceRedraw>(), nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, guarded<surfaceOpen>(), guarded<surfaceClose>(),
}};

}  // namespace

// The property and method counts follow their arrays, so a new row there needs no change here; the
// event count is a constant of its own and has to match surfaceEvents.
host::ControlRecord surfaceControl = {
    host::kInterfaceVersion, "SpriteSurface", sizeof(SurfaceData), 0, {188, 189, 256, 192},
    surfaceProperties, host::tableCount(surfaceProperties), surfaceMethods, host::tableCount(surfaceMethods), surfaceEvents, kSurfaceEventCount, &behaviour, 0, {},
};

SurfaceData* surfaceData(HostRef control) { return host::instanceData<SurfaceData>(control, surfaceControl); }

// Only sets starting values. The graphics object and the collision monitor are made by
// surfaceOpen, at run time only, and it makes them when it finds these pointers null.
void surfaceConstructor(HostRef control) {
    SurfaceData* surface = surfaceData(control);
    surface->sprites.growBy = 64;
    surface->images.growBy = 16;
    surface->depth = 8;
    surface->control = control;
    // Must start at 0: run returns at once when it is set, and keyTest would read the stored key
    // map instead of the live keyboard.
    surface->running = 0;
    surface->reserved53 = 1;
    surface->gfx = nullptr;
    surface->frameBuffer = nullptr;
    surface->dirtyMap = nullptr;
    surface->collisions = nullptr;
    surface->backdropImage = nullptr;
    surface->tileOriginX = 64;
    surface->tileOriginY = 64;
    // Unless the property is set otherwise, pressing the left mouse button ends the loop in run.
    surface->clickToStop = 1;
}

// Rounds up to the next stored depth: 1 gives 8, 9 gives 16, and 17 or anything larger gives 32.
// Zero and negative values give 0.
int32_t quantiseDepth(int32_t value) {
    if (value <= 0) return 0;
    if (value <= 8) return 8;
    if (value <= 16) return 16;
    return 32;
}

void setDepth(HostRef control, int32_t, int32_t value) {
    SurfaceData* surface = surfaceData(control);
    const int32_t depth = quantiseDepth(value);
    // Compared after rounding, so asking for 12 on a surface already at 16 does not rebuild the
    // buffers.
    if (depth == surface->depth) return;
    surface->depth = depth;
    // Without a tile buffer there is nothing to rebuild, and the depth is just stored.
    if (host::inRuntime() && surface->tileBuffer) rebuildBuffers(surface);
}

void setBackdrop(HostRef control, int32_t, HostRef picture) {
    SurfaceData* surface = surfaceData(control);
    // Returns before the lock below, as surfaceClose has already let go of what the surface held.
    if (surface->closed) return;
    // Locked before the old one is let go: the same picture again is never freed in between.
    host::REALLockObject(picture);
    if (surface->backdrop) host::REALUnlockObject(surface->backdrop);
    delete surface->backdropImage;
    // Nulled before the rebuild, which must not meet the deleted image, and so that the next
    // change does not delete it twice.
    surface->backdropImage = nullptr;
    surface->backdrop = picture;
    // Comes last, so that the rebuild finds the new picture in place.
    if (host::inRuntime() && surface->tileBuffer) rebuildBuffers(surface);
}

int32_t getSurfaceBound(HostRef control, int32_t selector) {
    // Zeroed so that the result is 0, not a stray value, if the host fills nothing in.
    host::HostRect bounds{0, 0, 0, 0};
    host::GetControlBounds(surfaceData(control)->control, &bounds);
    switch (selector) {
        case kBoundLeft: return bounds.left;
        case kBoundTop: return bounds.top;
        // The subtraction is done in int and cut back to 16 bits, the width in which the host
        // holds the edges.
        case kBoundWidth: return static_cast<int16_t>(bounds.right - bounds.left);
        case kBoundHeight: return static_cast<int16_t>(bounds.bottom - bounds.top);
        default: return 0;
    }
}

namespace {

// The host holds a control's edges as 16-bit values. A place is kept where the far edge still fits,
// and a size to what fits beyond the near edge; 0 when nothing does.
constexpr int32_t kEdgeMin = INT16_MIN, kEdgeMax = INT16_MAX;

// For an extent of 100 the highest place is 32667, so 32760 becomes 32667, and -40000 becomes
// -32768. A negative extent counts as 0, which keeps the upper limit within 16 bits.
int32_t placeThatFits(int32_t place, int16_t extent) {
    return std::clamp(place, kEdgeMin, kEdgeMax - std::max<int32_t>(extent, 0));
}

// With the near edge at 32700 at most 67 is left. A negative near edge counts as 0, so the size
// itself never passes 32767.
int32_t sizeThatFits(int32_t size, int16_t nearEdge) { return std::min(size, kEdgeMax - std::max<int32_t>(nearEdge, 0)); }

}  // namespace

// The buffers follow a new size at the next redraw, Update or Run.
void setSurfaceBound(HostRef control, int32_t selector, int32_t value) {
    // Only sizes are refused here; a place of 0 or below is valid.
    if ((selector == kBoundWidth || selector == kBoundHeight) && value < 1) return;
    HostRef self = surfaceData(control)->control;
    host::HostRect bounds{0, 0, 0, 0};
    // The present bounds are needed because each limit depends on another value: a place on the
    // control's size, a size on its near edge. SurfaceLeft = 32700 on a control 256 wide becomes
    // 32511.
    host::GetControlBounds(self, &bounds);
    switch (selector) {
        case kBoundLeft: value = placeThatFits(value, static_cast<int16_t>(bounds.right - bounds.left)); break;
        case kBoundTop: value = placeThatFits(value, static_cast<int16_t>(bounds.bottom - bounds.top)); break;
        case kBoundWidth: value = sizeThatFits(value, bounds.left); break;
        case kBoundHeight: value = sizeThatFits(value, bounds.top); break;
        default: break;
    }
    // Checked again because fitting can bring a good size down to 0, when the near edge is at
    // 32767. The control then keeps its old size.
    if ((selector == kBoundWidth || selector == kBoundHeight) && value < 1) return;
    // The selector goes to the host's setter unchanged, so the BoundSelector values must stay the
    // numbers that setter takes.
    host::ctlPosSetter(self, selector, value);
}

}  // namespace tarnwick
