// Kernel services: the tick count and the debugger output.
#pragma once

#include "wintypes.h"

extern "C" {
WINBASEAPI DWORD WINAPI GetTickCount(void);
WINBASEAPI void WINAPI OutputDebugStringA(LPCSTR text);
}
