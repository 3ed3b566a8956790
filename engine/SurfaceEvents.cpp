// The event table of SpriteSurface, kept with the engine that raises the events.
#include "SurfaceEvents.h"

#include "host/HostApi.h"

namespace tarnwick {

host::EventRecord surfaceEvents[kSurfaceEventCount] = {
    {"PaintTile(g As Graphics, xpos As Integer, ypos as Integer)", 0},
    {"NextFrame()", 0},
    {"Collision(s1 as Sprite, s2 as Sprite)", 0},
};

host::HostFunction eventHandler(const SurfaceData* surface, SurfaceEvent event) {
    return host::GetEventInstance(surface->control, surfaceEvents[static_cast<int>(event)].key);
}

}  // namespace tarnwick
