// Kernel services: the tick count, the debugger output, the thread's id and its last error.
#pragma once

#include "wintypes.h"

extern "C" {
WINBASEAPI DWORD WINAPI GetTickCount(void);
WINBASEAPI void WINAPI OutputDebugStringA(LPCSTR text);
// Everything here runs on one thread, whose id is a constant.
WINBASEAPI DWORD WINAPI GetCurrentThreadId(void);
// The calling thread's last-error code: set by the functions that document one, read back here.
WINBASEAPI DWORD WINAPI GetLastError(void);
WINBASEAPI void WINAPI SetLastError(DWORD code);
}
