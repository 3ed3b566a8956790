// The SpriteSurface methods NewSprite, Attach and Update, and the end of every frame.
#include "SurfaceControl.h"

#include <limits>

#include "engine/Frame.h"
#include "engine/Layout.h"
#include "engine/SpriteList.h"
#include "engine/SurfaceEvents.h"
#include "sprite/SpriteClass.h"

namespace tarnwick {

using host::HostRef;

HostRef newSprite(HostRef control, HostRef image, int32_t x, int32_t y) {
    SurfaceData* surface = surfaceData(control);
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
    attachSprite(surface, sprite);
    setSpriteImage(sprite, image);
    return object;
}

void attach(HostRef control, HostRef object) {
    if (!object) return;
    attachSprite(surfaceData(control), spriteData(object));
}

void endFrame(SurfaceData* surface) {
    using NextFrame = void (*)(HostRef control);
    if (host::HostFunction handler = eventHandler(surface, SurfaceEvent::NextFrame))
        reinterpret_cast<NextFrame>(handler)(surface->control);
}

void update(HostRef control) {
    SurfaceData* surface = surfaceData(control);
    ensureLayout(surface);
    renderFrame(surface);
    endFrame(surface);
}

}  // namespace tarnwick
