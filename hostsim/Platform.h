// The simulator's few platform services: loading libraries and capturing the debugger output.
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

}  // namespace hostsim
