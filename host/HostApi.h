// The host entries that the plug-ins call, each bound by name on first use.
#pragma once

#include "HostEntry.h"
#include "Records.h"

namespace host {

// Opaque host references: objects, control instances, pictures, graphics and strings.
using HostRef = void*;

extern HostEntry<void(int32_t)> RegisterPluginVersion;
extern HostEntry<void(ClassRecord*)> PluginRegisterClass;
extern HostEntry<void(ControlRecord*)> PluginRegisterControl;
extern HostEntry<void(MethodRecord*)> PluginRegisterMethod;
extern HostEntry<int32_t()> REALinRuntime;
extern HostEntry<void(HostRef)> REALLockObject;
extern HostEntry<void(HostRef)> REALUnlockObject;
extern HostEntry<void(HostRef)> REALLockString;
extern HostEntry<void(HostRef)> REALUnlockString;
extern HostEntry<void(HostRef, PictureDescription*)> lockPictureDescription;
extern HostEntry<void(HostRef)> unlockPictureDescription;
extern HostEntry<void(void* dc, HostRef picture, const HostRect*, int32_t)> drawPicturePrimitive;
extern HostEntry<HostFunction(HostRef control, int32_t key)> GetEventInstance;
extern HostEntry<void(HostRef control, HostRect*)> GetControlBounds;
extern HostEntry<HostRef(HostRef control)> REALGetControlGraphics;
extern HostEntry<void*(HostRef graphics)> REALGraphicsDC;
extern HostEntry<HostRef(const char* className)> PluginNewInstance;
extern HostEntry<void(HostRef control, int32_t selector, int32_t value)> ctlPosSetter;
extern HostEntry<HostRef(HostRef picture)> pluginPictureGraphicsGetter;
extern HostEntry<HostRef(int32_t width, int32_t height, int32_t depth)> newPicture;

// A lock on an object for the length of a call, given back at the end only if it was taken: a host
// without REALLockObject must not see its own reference unlocked.
class CallLock {
public:
    explicit CallLock(HostRef ref) : ref_(ref), taken_(ref && REALLockObject.bound()) {
        if (taken_) REALLockObject(ref_);
    }
    ~CallLock() {
        if (taken_) REALUnlockObject(ref_);
    }
    CallLock(const CallLock&) = delete;
    CallLock& operator=(const CallLock&) = delete;

private:
    HostRef ref_;
    bool taken_;
};

// A Boolean result is an int whose low byte the host sets.
inline bool inRuntime() { return (REALinRuntime() & 0xFF) != 0; }

// The text of a host string: one byte into the storage that the record's second word points at.
const char* stringText(HostRef string);

}  // namespace host

// The one export of each plug-in; the build defines PLUGIN_EXPORT for the plug-ins themselves.
#ifndef PLUGIN_EXPORT
#define PLUGIN_EXPORT
#endif
extern "C" PLUGIN_EXPORT void REALPluginMain(host::Resolver resolver);
