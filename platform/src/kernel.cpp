// The stand-in's tick count (a settable clock), its process-wide debugger-output sink, its one thread's id
// and the threads' last errors.
#include <windows.h>

#include <standin/extras.h>

namespace {

DWORD gTicks = 0;
thread_local DWORD tLastError = 0;

std::vector<std::string>& sink() {
    static std::vector<std::string> lines;
    return lines;
}

}  // namespace

extern "C" DWORD WINAPI GetTickCount(void) { return gTicks; }

extern "C" void WINAPI OutputDebugStringA(LPCSTR text) { sink().emplace_back(text ? text : ""); }

extern "C" DWORD WINAPI GetCurrentThreadId(void) { return 0x1001; }

extern "C" DWORD WINAPI GetLastError(void) { return tLastError; }

extern "C" void WINAPI SetLastError(DWORD code) { tLastError = code; }

namespace standin {

void setTickCount(DWORD ticks) { gTicks = ticks; }
void advanceTickCount(DWORD ticks) { gTicks += ticks; }
std::vector<std::string> debugOutput() { return sink(); }
void clearDebugOutput() { sink().clear(); }

}  // namespace standin
