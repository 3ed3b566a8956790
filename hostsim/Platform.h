// The simulator's few platform services: loading libraries, capturing the debugger output, keeping input apart.
#pragma once

#include <string>
#include <vector>

namespace hostsim {

void* openLibrary(const std::string& path, std::string& error);
void* librarySymbol(void* library, const char* name);
void closeLibrary(void* library);
std::string executableDirectory();
std::string pluginFileName(const std::string& name);

void startDebugCapture();
void stopDebugCapture();
std::vector<std::string> capturedDebugOutput();
void clearCapturedDebugOutput();

// Input sent by this process reaches no other process's key state: the thread goes onto a desktop of
// its own, tried once per process, before its first window (no window shows on that desktop).
void isolateInput();
// Whether it went there.
bool inputIsolated();
// The stand-in's test switches of the message queue back to their defaults; nothing to do on Windows.
void resetMessageExtras();
// Whether the stand-in makes this request for the window's device context fail, as a test asked it
// to; never on Windows.
bool windowDCFails();

}  // namespace hostsim
