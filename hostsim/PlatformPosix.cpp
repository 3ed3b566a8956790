// Library loading with dlopen, the debugger output read back from the stand-in's sink, and its extras reset.
#include <dlfcn.h>
#include <unistd.h>

#include <standin/extras.h>

#include "Platform.h"

namespace hostsim {

void* openLibrary(const std::string& path, std::string& error) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) error = dlerror();
    return library;
}

void* librarySymbol(void* library, const char* name) { return dlsym(library, name); }

void closeLibrary(void* library) { dlclose(library); }

std::string executableDirectory() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string s(path, static_cast<size_t>(n));
    return s.substr(0, s.rfind('/'));
}

std::string pluginFileName(const std::string& name) { return "/lib" + name + ".so"; }

void startDebugCapture() {}
void stopDebugCapture() {}
std::vector<std::string> capturedDebugOutput() { return standin::debugOutput(); }
void clearCapturedDebugOutput() { standin::clearDebugOutput(); }

// The stand-in's key state belongs to this process alone.
void isolateInput() {}
bool inputIsolated() { return false; }
void resetMessageExtras() { standin::resetMessageExtras(); }
bool windowDCFails() { return standin::windowDCFails(); }

}  // namespace hostsim
