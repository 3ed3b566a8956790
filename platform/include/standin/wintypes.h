// Basic Windows types and handle kinds, as 32-bit code sees them.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY
#ifndef WINGDIAPI
// Keeps the functions exported when the library is built with hidden visibility; a build may
// define the macro first to replace this.
#define WINGDIAPI __attribute__((visibility("default")))
#endif
#define WINBASEAPI WINGDIAPI
#define WINUSERAPI WINGDIAPI

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
// DWORD and LONG are 32 bits at every word size, as on Windows; long is wider where words are 64 bits
// (the measurement build).
#if __SIZEOF_LONG__ == 4
typedef unsigned long DWORD;
typedef long LONG;
#else
typedef unsigned int DWORD;
typedef int LONG;
#endif
typedef unsigned int UINT;
typedef int INT;
typedef short SHORT;
typedef char CHAR;
typedef void VOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* LPBYTE;
typedef BYTE* PBYTE;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef DWORD COLORREF;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t UINT_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
#ifndef NULL
#define NULL nullptr
#endif

// Handles are distinct pointer types, as with the real header's strict handle checking.
#define STANDIN_DECLARE_HANDLE(name) \
    struct name##__ { int unused; };  \
    typedef struct name##__* name
// Each handle gets a struct of its own, so passing an HDC where an HBITMAP is expected does not
// compile.
STANDIN_DECLARE_HANDLE(HDC);
STANDIN_DECLARE_HANDLE(HBITMAP);
STANDIN_DECLARE_HANDLE(HWND);
STANDIN_DECLARE_HANDLE(HINSTANCE);
STANDIN_DECLARE_HANDLE(HMENU);
STANDIN_DECLARE_HANDLE(HICON);
STANDIN_DECLARE_HANDLE(HBRUSH);
typedef HICON HCURSOR;
typedef void* HANDLE;
// Any handle converts to this silently, but in C++ the way back needs a cast, as with
// SelectObject's result.
typedef void* HGDIOBJ;
typedef HINSTANCE HMODULE;

static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4, "DWORD and LONG are 32 bits");
