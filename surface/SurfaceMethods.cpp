// The SpriteSurface methods NewSprite, Attach, Scroll and Update.
#include "SurfaceControl.h"

#include <limits>

#include "engine/Frame.h"
#include "engine/Layout.h"
#include "engine/Scroll.h"
#include "engine/SpriteList.h"
#include "sprite/SpriteClass.h"

namespace tarnwick {

using host::HostRef;

HostRef newSprite(HostRef control, HostRef image, int32_t x, int32_t y) {
    SurfaceData* surface = surfaceData(control);
    if (surface->closed) return nullptr;
    HostRef object = host::PluginNewInstance("Sprite");
    if (!object) return nullptr;
    SpriteData* sprite = spriteData(object);
    sprite->x = x;
    sprite->y = y;
    // One more than the highest priority present; at the very top it stays equal, and as the
    // sprite attached last it is still drawn last.
    if (surface->sprites.count > 0) {
        const int32_t top = spriteAt(surface, surface->sprites.count - 1)->priority;
        sprite->priority = top == std::numeric_limits<int32_t>::max() ? top : top + 1;
    }
    // The program gets nil when the sprite cannot join the list: the half-made sprite lets go of
    // all it took, and of the new object.
    auto giveUp = [&] {
        spriteClose(object);
        host::REALUnlockObject(object);
    };
    try {
        attachSprite(surface, sprite);
        // A list at its 16-bit limit takes no more sprites: a sprite that no surface shows would
        // only be a sprite that the program thinks it made.
        if (sprite->surface != surface) {
            giveUp();
            return nullptr;
        }
        setSpriteImage(sprite, image);
    } catch (...) {
        giveUp();
        throw;
    }
    return object;
}

void attach(HostRef control, HostRef object) {
    SurfaceData* surface = surfaceData(control);
    if (!object || surface->closed) return;
    attachSprite(surface, spriteData(object));
}

// One frame of the loop without the loop; it works inside a running loop too, as an extra frame.
// A closed surface raises nothing, nor does one that a PaintTile handler closes during the layout.
// Nor does an Update from a PaintTile handler while the buffers are being built: its frame would
// draw from the layer that the painting holds, and repair what that cost by painting the layer again
// from inside its own painting, one level deeper for every tile.
void update(HostRef control) {
    SurfaceData* surface = surfaceData(control);
    if (surface->closed) return;
    const uint8_t closes = surface->closes;
    ensureLayout(surface);
    if (surface->closes != closes || layoutUnderWay(surface)) return;
    composeFrame(surface);
}

// Shown at once when no loop runs; a running loop shows it with its next frame.
void scroll(HostRef control, int32_t dx, int32_t dy) {
    SurfaceData* surface = surfaceData(control);
    if (dx == 0 && dy == 0) return;
    scrollSurface(surface, dx, dy);
    if (surface->frameBuffer && !surface->running) renderFrame(surface);
}

}  // namespace tarnwick
