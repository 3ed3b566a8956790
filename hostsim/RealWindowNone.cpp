// The native build has no real window: the host's window stays in memory (the live window shows it).
#include "RealWindow.h"

namespace hostsim {

void* openRealWindow(Host&, int, int, const std::string&, std::string& why) {
    why = "this build makes no window of its own";
    return nullptr;
}

void destroyRealWindow(void*) {}
void invalidateRealWindow(void*, const Area&) {}
void* realWindowDC(void*) { return nullptr; }
void releaseRealWindowDC(void*, void*) {}
bool realWindowCollectsBounds(void*) { return true; }

}  // namespace hostsim
