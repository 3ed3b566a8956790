// Quorlin's entry: declares the interface version, registers the class, then the global method.
#include "Quorlin.h"

extern "C" void REALPluginMain(host::Resolver resolver) {
    // Registration allocates nothing, but nothing may unwind into the host from here either.
    try {
        host::hostResolver = resolver;
        host::RegisterPluginVersion(host::kInterfaceVersion);
        host::PluginRegisterClass(&quorlin::quorlinClass);
        for (int i = 0; i < quorlin::kQuorlinGlobalCount; ++i) host::PluginRegisterMethod(&quorlin::quorlinGlobals[i]);
    } catch (...) {
    }
}
