// Binding objects for every host entry, and the resolver they share.
#include "HostApi.h"

namespace host {

// Defines one binding object for each host function the plug-ins call, and the resolver pointer
// through which they all look up names. An object starts with just its name; its first call asks
// hostResolver for the address and keeps it once found. Until the resolver is stored, calls do
// nothing and answer zero, so it has to be set before the first host call.
Resolver hostResolver = nullptr;

HostEntry<void(int32_t)> RegisterPluginVersion{"RegisterPluginVersion"};
HostEntry<void(ClassRecord*)> PluginRegisterClass{"PluginRegisterClass"};
HostEntry<void(ControlRecord*)> PluginRegisterControl{"PluginRegisterControl"};
HostEntry<void(MethodRecord*)> PluginRegisterMethod{"PluginRegisterMethod"};
HostEntry<int32_t()> REALinRuntime{"REALinRuntime"};
HostEntry<void(HostRef)> REALLockObject{"REALLockObject"};
HostEntry<void(HostRef)> REALUnlockObject{"REALUnlockObject"};
HostEntry<void(HostRef)> REALLockString{"REALLockString"};
HostEntry<void(HostRef)> REALUnlockString{"REALUnlockString"};
HostEntry<void(HostRef, PictureDescription*)> lockPictureDescription{"lockPictureDescription"};
HostEntry<void(HostRef)> unlockPictureDescription{"unlockPictureDescription"};
HostEntry<void(void*, HostRef, const HostRect*, int32_t)> drawPicturePrimitive{"drawPicturePrimitive"};
HostEntry<HostFunction(HostRef, int32_t)> GetEventInstance{"GetEventInstance"};
HostEntry<void(HostRef, HostRect*)> GetControlBounds{"GetControlBounds"};
HostEntry<HostRef(HostRef)> REALGetControlGraphics{"REALGetControlGraphics"};
HostEntry<void*(HostRef)> REALGraphicsDC{"REALGraphicsDC"};
HostEntry<HostRef(const char*)> PluginNewInstance{"PluginNewInstance"};
HostEntry<void(HostRef, int32_t, int32_t)> ctlPosSetter{"ctlPosSetter"};
HostEntry<HostRef(HostRef)> pluginPictureGraphicsGetter{"pluginPictureGraphicsGetter"};
HostEntry<HostRef(int32_t, int32_t, int32_t)> newPicture{"newPicture"};

const char* stringText(HostRef string) {
    if (!string) return "";
    // Index 1 is the second pointer-sized word, at byte 4 with 32-bit pointers. The result points
    // into the host's storage, not at a copy, so the string must stay alive while it is read.
    const char* storage = reinterpret_cast<const char* const*>(string)[1];
    return storage ? storage + 1 : "";
}

}  // namespace host
