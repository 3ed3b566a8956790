// Windowing and input: message-only windows, the thread's message queue, key and mouse-button state.
#pragma once

#include "wintypes.h"

extern "C" {

typedef WORD ATOM;

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *PPOINT, *LPPOINT;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *PMSG, *LPMSG;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagWNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASSA, *PWNDCLASSA, *LPWNDCLASSA;

// What WM_NCCREATE and WM_CREATE point at in their lParam.
typedef struct tagCREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTA, *LPCREATESTRUCTA;

typedef struct tagMOUSEINPUT {
    LONG dx;
    LONG dy;
    DWORD mouseData;
    DWORD dwFlags;
    DWORD time;
    ULONG_PTR dwExtraInfo;
} MOUSEINPUT, *PMOUSEINPUT, *LPMOUSEINPUT;

typedef struct tagKEYBDINPUT {
    WORD wVk;
    WORD wScan;
    DWORD dwFlags;
    DWORD time;
    ULONG_PTR dwExtraInfo;
} KEYBDINPUT, *PKEYBDINPUT, *LPKEYBDINPUT;

typedef struct tagHARDWAREINPUT {
    DWORD uMsg;
    WORD wParamL;
    WORD wParamH;
} HARDWAREINPUT, *PHARDWAREINPUT, *LPHARDWAREINPUT;

typedef struct tagINPUT {
    DWORD type;
    union {
        MOUSEINPUT mi;
        KEYBDINPUT ki;
        HARDWAREINPUT hi;
    };
} INPUT, *PINPUT, *LPINPUT;

// The 32-bit layouts, as the system's own libraries read them (other word sizes: the measurement build).
static_assert(sizeof(void*) != 4 || sizeof(MSG) == 28, "MSG is 28 bytes");
static_assert(sizeof(void*) != 4 || sizeof(WNDCLASSA) == 40, "WNDCLASSA is 40 bytes");
static_assert(sizeof(void*) != 4 || sizeof(INPUT) == 28, "INPUT is 28 bytes");

#define MAKEINTATOM(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define HWND_MESSAGE ((HWND)-3)

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

#define QS_KEY 0x0001
#define QS_POSTMESSAGE 0x0008

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_PAINT 0x000F
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_KEYLAST 0x0109
#define WM_TIMER 0x0113
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_USER 0x0400
#define WM_APP 0x8000

#define INPUT_MOUSE 0
#define INPUT_KEYBOARD 1
#define INPUT_HARDWARE 2

#define MOUSEEVENTF_MOVE 0x0001
#define MOUSEEVENTF_LEFTDOWN 0x0002
#define MOUSEEVENTF_LEFTUP 0x0004
#define MOUSEEVENTF_RIGHTDOWN 0x0008
#define MOUSEEVENTF_RIGHTUP 0x0010
#define MOUSEEVENTF_MIDDLEDOWN 0x0020
#define MOUSEEVENTF_MIDDLEUP 0x0040

#define KEYEVENTF_EXTENDEDKEY 0x0001
#define KEYEVENTF_KEYUP 0x0002
#define KEYEVENTF_UNICODE 0x0004
#define KEYEVENTF_SCANCODE 0x0008

// Virtual-key codes. Letters and digits are their upper-case ASCII codes ('A', '0') and have no names.
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_F13 0x7C
#define VK_F14 0x7D
#define VK_F15 0x7E
#define VK_F16 0x7F
#define VK_F17 0x80
#define VK_F18 0x81
#define VK_F19 0x82
#define VK_F20 0x83
#define VK_F21 0x84
#define VK_F22 0x85
#define VK_F23 0x86
#define VK_F24 0x87
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE

// Classes are matched by name without regard to case; hInstance is not part of a class's identity here.
WINUSERAPI ATOM WINAPI RegisterClassA(const WNDCLASSA* wndClass);
// Fails while a window of the class exists.
WINUSERAPI BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance);
// Every window is message-only: the parent must be HWND_MESSAGE or none, position and size are
// ignored and nothing is ever drawn. WM_NCCREATE then WM_CREATE reach the procedure before it returns.
WINUSERAPI HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                                       int y, int width, int height, HWND parent, HMENU menu,
                                       HINSTANCE instance, LPVOID param);
// Sends WM_DESTROY then WM_NCDESTROY, then drops every message still queued for the window.
WINUSERAPI BOOL WINAPI DestroyWindow(HWND window);
WINUSERAPI BOOL WINAPI IsWindow(HWND window);
WINUSERAPI LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// One queue for the process, which runs on one thread. A null window posts a thread message.
WINUSERAPI BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WINUSERAPI BOOL WINAPI PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Oldest first. A null window matches every message, (HWND)-1 thread messages only; a range whose
// bounds are both 0 matches every message and one whose minimum exceeds its maximum none.
// The PM_QS_ kinds in the high word of `remove` are not told apart.
WINUSERAPI BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT remove);
// The kinds of message in the queue, of those that `flags` names: in the high word those waiting
// now, in the low word those that came since the last GetQueueStatus or PeekMessageA call. Key
// messages from the keyboard (standin::typeKey) are QS_KEY, every posted one QS_POSTMESSAGE. It
// neither steps the clock nor calls the hook of PeekMessageA.
WINUSERAPI DWORD WINAPI GetQueueStatus(UINT flags);
// Answers whether the message is a key message; it posts no character messages.
WINUSERAPI BOOL WINAPI TranslateMessage(const MSG* msg);
// Calls the window's procedure and answers its result; thread messages and dead windows answer 0.
// A WM_TIMER goes to the procedure too: there are no timers whose callbacks lParam could name.
WINUSERAPI LRESULT WINAPI DispatchMessageA(const MSG* msg);

// The thread's key state (GetKeyboardState, GetKeyState, SetKeyboardState: bit 0x80 down, bit 0x01
// toggled) and the asynchronous state (GetAsyncKeyState) are kept apart, as on Windows: SendInput
// changes only the asynchronous one, because no window here has the focus to receive key or
// mouse messages, and SetKeyboardState changes only the thread's. The keyboard's messages, which
// move the thread's state as they are taken, come from standin::typeKey.
WINUSERAPI BOOL WINAPI GetKeyboardState(PBYTE keyState);
// Keeps only the down and toggled bits of each key.
WINUSERAPI BOOL WINAPI SetKeyboardState(LPBYTE keyState);
WINUSERAPI SHORT WINAPI GetKeyState(int virtualKey);
// Bit 15: down now. Bit 0: pressed since the previous GetAsyncKeyState call for this key.
WINUSERAPI SHORT WINAPI GetAsyncKeyState(int virtualKey);
// Mouse input uses the button flags (movement and wheel are ignored); key input uses wVk and
// KEYEVENTF_KEYUP, with a generic Shift, Control or Alt taken as the left one (the right one with
// KEYEVENTF_EXTENDEDKEY) and the generic key down while either side is. Scan-code and Unicode
// input are counted but change nothing. Answers how many inputs were taken; 0 for a wrong size.
WINUSERAPI UINT WINAPI SendInput(UINT count, LPINPUT inputs, int size);

}  // extern "C"
