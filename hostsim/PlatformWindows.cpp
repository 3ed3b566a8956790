// Library loading with LoadLibrary, the debugger output caught as the exception it raises, a desktop of our own.
#include <windows.h>

#include <cctype>
#include <cstdio>

#include "Platform.h"

namespace hostsim {

namespace {

constexpr DWORD kDebugPrintException = 0x40010006;
std::vector<std::string> gCaptured;
PVOID gHandler = nullptr;

// OutputDebugStringA raises the exception with the length (zero included) and the text.
LONG CALLBACK recordDebugString(EXCEPTION_POINTERS* info) {
    EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (record->ExceptionCode != kDebugPrintException || record->NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
    size_t length = static_cast<size_t>(record->ExceptionInformation[0]);
    const char* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
    if (length > 0) --length;
    gCaptured.emplace_back(text, length);
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

void* openLibrary(const std::string& path, std::string& error) {
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) error = "LoadLibrary failed with error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(module);
}

void* librarySymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

std::string executableDirectory() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    size_t slash = s.find_last_of("\\/");
    return slash == std::string::npos ? "." : s.substr(0, slash);
}

std::string pluginFileName(const std::string& name) {
    std::string file = name;
    if (!file.empty()) file[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(file[0])));
    return "\\" + file + ".dll";
}

void startDebugCapture() {
    if (!gHandler) gHandler = AddVectoredExceptionHandler(1, recordDebugString);
}

void stopDebugCapture() {
    if (gHandler) RemoveVectoredExceptionHandler(gHandler);
    gHandler = nullptr;
}

std::vector<std::string> capturedDebugOutput() { return gCaptured; }
void clearCapturedDebugOutput() { gCaptured.clear(); }

// The asynchronous key and button state belongs to a desktop, and under Wine every test process
// shares the default one: a button pressed in one test would stop another test's run loop. A
// desktop per process keeps them apart. Where it cannot be had, input goes to the shared desktop.
static bool gIsolated = false;

void isolateInput() {
    static bool tried = false;
    if (tried) return;
    tried = true;
    char name[64];
    std::snprintf(name, sizeof name, "hostsim-%lu", static_cast<unsigned long>(GetCurrentProcessId()));
    HDESK desktop = CreateDesktopA(name, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    if (!desktop) return;
    if (SetThreadDesktop(desktop)) gIsolated = true;
    else CloseDesktop(desktop);
}

bool inputIsolated() { return gIsolated; }

void resetMessageExtras() {}
bool windowDCFails() { return false; }

}  // namespace hostsim
