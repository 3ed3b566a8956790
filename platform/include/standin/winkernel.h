// Kernel services: the tick count, the debugger output and the thread's id.
#pragma once

#include "wintypes.h"

extern "C" {
WINBASEAPI DWORD WINAPI GetTickCount(void);
WINBASEAPI void WINAPI OutputDebugStringA(LPCSTR text);
// Everything here runs on one thread, whose id is a constant.
WINBASEAPI DWORD WINAPI GetCurrentThreadId(void);
}
