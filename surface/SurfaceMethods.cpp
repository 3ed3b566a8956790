// The SpriteSurface methods NewSprite, Attach and Update, and the end of every frame.
#include "SurfaceControl.h"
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
    if (surface->sprites.count > 0) sprite->priority = spriteAt(surface, surface->sprites.count - 1)->priority + 1;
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
