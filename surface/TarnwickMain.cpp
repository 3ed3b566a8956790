// Tarnwick's entry: declares the interface version and registers Sprite, then SpriteSurface.
#include "host/HostApi.h"
#include "sprite/SpriteClass.h"
#include "surface/SurfaceControl.h"

extern "C" void REALPluginMain(host::Resolver resolver) {
    // Registration allocates nothing, but nothing may unwind into the host from here either.
    try {
        host::hostResolver = resolver;
        host::RegisterPluginVersion(host::kInterfaceVersion);
        host::PluginRegisterClass(&tarnwick::spriteClass);
        host::PluginRegisterControl(&tarnwick::surfaceControl);
    } catch (...) {
    }
}
