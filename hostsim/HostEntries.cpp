// The host entries that the resolver hands out: plain cdecl functions over the current host.
#include "HostSim.h"

namespace hostsim {

namespace {

// Looked up afresh on each call, so an entry acts on the host that is current when the plug-in
// calls it, not on the one it was registered with.
Host& h() { return Host::current(); }

// A version has no record, so the pointer is null and the number carries it; the three record
// kinds below do the reverse and pass 0. Only the pointer is kept in a Registration, so a record
// must outlive its use there.
void RegisterPluginVersion(int32_t version) { h().addRegistration({Registration::Version, nullptr, version}); }
void PluginRegisterClass(host::ClassRecord* r) { h().addRegistration({Registration::Class, r, 0}); }
void PluginRegisterControl(host::ControlRecord* r) { h().addRegistration({Registration::Control, r, 0}); }
void PluginRegisterMethod(host::MethodRecord* r) { h().addRegistration({Registration::Method, r, 0}); }
// Plug-in locks go through pluginLock and pluginUnlock, apart from the host's own lock and
// release, because balance counts plug-in code alone. The flag says whether the caller used the
// string or the object entry.
void REALLockObject(Ref r) { h().pluginLock(r, false); }
void REALUnlockObject(Ref r) { h().pluginUnlock(r, false); }
void REALLockString(Ref r) { h().pluginLock(r, true); }
void REALUnlockString(Ref r) { h().pluginUnlock(r, true); }
host::HostFunction GetEventInstance(Ref control, int32_t key) { return h().eventFunction(control, key); }
Ref PluginNewInstance(const char* className) { return h().pluginNewInstance(className); }
void ctlPosSetter(Ref control, int32_t selector, int32_t value) { h().moveControl(control, selector, value); }

void GetControlBounds(Ref control, host::HostRect* rect) {
    if (!rect) return h().error("GetControlBounds without a rectangle");
    // The null test must come first, as isControl is read through the pointer. On either error the
    // rectangle keeps its old contents.
    if (!h().object(control) || !h().object(control)->isControl) return h().error("GetControlBounds for a non-control");
    *rect = h().bounds(control);
}

}  // namespace

// REALinRuntime lives in the host itself: it answers what the test chose.
int32_t runtimeAnswer();

// The cast to void* drops the signature, so the compiler cannot catch a mismatch with what a
// plug-in calls. Adding a name again replaces its address.
void registerCoreEntries(Host& host) {
    host.addEntry("RegisterPluginVersion", reinterpret_cast<void*>(&RegisterPluginVersion));
    host.addEntry("PluginRegisterClass", reinterpret_cast<void*>(&PluginRegisterClass));
    host.addEntry("PluginRegisterControl", reinterpret_cast<void*>(&PluginRegisterControl));
    host.addEntry("PluginRegisterMethod", reinterpret_cast<void*>(&PluginRegisterMethod));
    host.addEntry("REALinRuntime", reinterpret_cast<void*>(&runtimeAnswer));
    host.addEntry("REALLockObject", reinterpret_cast<void*>(&REALLockObject));
    host.addEntry("REALUnlockObject", reinterpret_cast<void*>(&REALUnlockObject));
    host.addEntry("REALLockString", reinterpret_cast<void*>(&REALLockString));
    host.addEntry("REALUnlockString", reinterpret_cast<void*>(&REALUnlockString));
    host.addEntry("GetEventInstance", reinterpret_cast<void*>(&GetEventInstance));
    host.addEntry("GetControlBounds", reinterpret_cast<void*>(&GetControlBounds));
    host.addEntry("PluginNewInstance", reinterpret_cast<void*>(&PluginNewInstance));
    host.addEntry("ctlPosSetter", reinterpret_cast<void*>(&ctlPosSetter));
}

}  // namespace hostsim
