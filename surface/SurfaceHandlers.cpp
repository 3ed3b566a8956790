// The open, close and redraw handlers of SpriteSurface.
#include <memory>

#include "SurfaceControl.h"
#include "engine/CollisionMonitor.h"
#include "engine/Frame.h"
#include "engine/ImageCache.h"
#include "engine/Layout.h"
#include "engine/SurfaceEvents.h"
#include "graphics/GraphicsOps.h"
#include "sprite/SpriteClass.h"

namespace tarnwick {

using host::HostRef;

void surfaceOpen(HostRef control) {
    if (!host::inRuntime()) return;
    SurfaceData* surface = surfaceData(control);
    surface->closed = 0;
    if (!surface->gfx) surface->gfx = new GraphicsOps;
    // Only a program that handles Collision gets a monitor, for the life of the control.
    if (!surface->collisions && eventHandler(surface, SurfaceEvent::Collision))
        surface->collisions = new CollisionMonitor(surface);
}

void surfaceClose(HostRef control) {
    SurfaceData* surface = surfaceData(control);
    ++surface->closes;
    // From now on it takes no sprite and no backdrop: the host may let the control go without
    // another call, and whatever it held then would leak, or point at freed data.
    surface->closed = 1;
    // Last first; each Close takes its sprite out of the list, so the count is read again each time.
    for (int i = surface->sprites.count - 1; i >= 0; --i)
        if (i < surface->sprites.count) spriteClose(spriteAt(surface, i)->object);
    releaseBuffers(surface);
    delete surface->gfx;
    surface->gfx = nullptr;
    // A collision pass running on the monitor deletes it when it ends.
    if (surface->collisions) surface->collisions->retire();
    surface->collisions = nullptr;
    if (surface->backdrop) host::REALUnlockObject(surface->backdrop);
    surface->backdrop = nullptr;
    surface->sprites.reset();
    clearImageCache(surface);
}

// Shows the frame buffer as it stands; it never composes a frame.
void surfaceRedraw(HostRef control) {
    SurfaceData* surface = surfaceData(control);
    host::HostRect bounds{0, 0, 0, 0};
    host::GetControlBounds(surface->control, &bounds);
    const int16_t width = static_cast<int16_t>(bounds.right - bounds.left);
    const int16_t height = static_cast<int16_t>(bounds.bottom - bounds.top);
    if (!host::inRuntime() || !surface->gfx) return;
    ensureLayout(surface);
    if (!surface->frameBuffer) return;
    std::unique_ptr<ScreenTarget> target(surface->gfx->newScreenTarget(surface->control));
    // What the screen missed is presented whole by the next frame.
    if (surface->gfx->presentToScreen(surface->frameBuffer, 0, 0, width, height, target.get(), 0, 0))
        markDirtyCells(surface, 0, 0, width, height);
}

}  // namespace tarnwick
