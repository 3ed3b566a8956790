// The stand-in's windowing and input: window classes, message-only windows, the one message queue, key and button state.
#include <windows.h>

#include <standin/extras.h>

#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Imitates windowing and input calls in memory, with all state in the one object behind state().
// Posted messages join a single queue, PeekMessageA picks the first that passes its filters, and
// DispatchMessageA hands it to the window's procedure. SendInput posts no messages: it changes the
// asynchronous key state that GetAsyncKeyState reads, while GetKeyState and GetKeyboardState read
// a separate table written by SetKeyboardState. A class must be registered before its windows are
// created and can be unregistered once they are gone.
struct WindowClass {
    ATOM atom;
    std::string name;
    WNDPROC proc;
    int windows;
};

struct Window {
    WNDPROC proc;
    ATOM atom;
    // Set before WM_DESTROY is sent, so a nested DestroyWindow from the procedure returns FALSE
    // instead of recursing. The window still counts as existing until both destroy messages have
    // returned.
    bool destroying;
};

struct State {
    std::vector<WindowClass> classes;
    std::unordered_map<HWND, Window> windows;
    // Handles are never reused, so a stale one cannot reach a newer window.
    uintptr_t nextWindow = 0x10000;
    unsigned nextAtom = 0xC000;  // the range that registered classes take on Windows
    // Each message with the key it brings from the keyboard (the side's, for Shift, Control and
    // Alt), or 0: taking such a message moves the thread's key state.
    struct Queued {
        MSG msg;
        int key;
    };
    std::deque<Queued> queue;
    UINT kindsSinceLook = 0;  // the low word of GetQueueStatus

    BYTE keys[256] = {};         // the thread's state: 0x80 down, 0x01 toggled
    bool asyncDown[256] = {};
    // Latched by a press and cleared when GetAsyncKeyState reads that key, so a press already
    // released is still reported once.
    bool pressedSinceQuery[256] = {};

    DWORD ticksPerPeek = 0;
    standin::PeekMessageHook hook;
    unsigned hookCalls = 0;
    bool inHook = false;
    bool failKeyboardState = false;
};

// Never destroyed: a host torn down during the process's exit may still post or peek.
State& state() {
    static State* s = new State;
    return *s;
}

const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

// Null also passes this test, so callers check for null first.
bool isAtom(LPCSTR name) { return reinterpret_cast<uintptr_t>(name) <= 0xFFFF; }

// Ignores case for ASCII letters only; other bytes must match exactly, whatever the locale.
bool sameName(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// A class named by string or by the atom that RegisterClassA answered.
WindowClass* findClass(LPCSTR name) {
    if (!name) return nullptr;
    // The result points into the vector, so registering or unregistering a class can invalidate
    // it. Windows therefore keep the atom, not a pointer.
    for (WindowClass& c : state().classes) {
        if (isAtom(name) ? c.atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name)) : sameName(c.name, name))
            return &c;
    }
    return nullptr;
}

WindowClass* classOfAtom(ATOM atom) {
    for (WindowClass& c : state().classes)
        if (c.atom == atom) return &c;
    return nullptr;
}

// The procedure of a live window; copied out, since the procedure may create or destroy windows.
WNDPROC procedureOf(HWND window) {
    auto it = state().windows.find(window);
    return it == state().windows.end() ? nullptr : it->second.proc;
}

bool matches(const MSG& m, HWND window, UINT filterMin, UINT filterMax) {
    // Three cases: the thread-only handle accepts messages without a window, null accepts every
    // message, and any other handle must match exactly.
    if (window == kThreadMessagesOnly ? m.hwnd != nullptr : window && m.hwnd != window) return false;
    // Two zeros mean no message filter; otherwise both bounds are inclusive.
    if (filterMin == 0 && filterMax == 0) return true;
    return m.message >= filterMin && m.message <= filterMax;
}

void post(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int key = 0) {
    MSG m{};
    m.hwnd = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    state().queue.push_back({m, key});
    state().kindsSinceLook |= key ? QS_KEY : QS_POSTMESSAGE;
}

// The generic key of a side-specific one, or 0.
int genericOf(int vk) {
    switch (vk) {
        case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
        case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
        case VK_LMENU: case VK_RMENU: return VK_MENU;
        default: return 0;
    }
}

// Indexes the 256-entry arrays unchecked, so vk must already be in range.
void press(int vk, bool down) {
    State& s = state();
    s.asyncDown[vk] = down;
    if (down) s.pressedSinceQuery[vk] = true;
    if (int generic = genericOf(vk)) {
        int left = generic == VK_SHIFT ? VK_LSHIFT : generic == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
        // Each right-hand code follows its left-hand one (VK_LSHIFT 0xA0, VK_RSHIFT 0xA1). With
        // both Shifts held, releasing the left leaves 0xA1 down, so VK_SHIFT stays down too.
        s.asyncDown[generic] = s.asyncDown[left] || s.asyncDown[left + 1];
    }
}

// The left side's key of a generic one, the key itself otherwise.
int sideOf(int vk) {
    switch (vk) {
        case VK_SHIFT: return VK_LSHIFT;
        case VK_CONTROL: return VK_LCONTROL;
        case VK_MENU: return VK_LMENU;
        default: return vk;
    }
}

// The thread's state as a key message from the keyboard is taken: bit 7 down, bit 0 toggled by
// each press from up; a generic key is down while either side is.
void takeKeyMessage(const MSG& m, int key) {
    BYTE* keys = state().keys;
    const bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
    if (down && !(keys[key] & 0x80)) keys[key] ^= 0x01;
    keys[key] = static_cast<BYTE>(down ? keys[key] | 0x80 : keys[key] & ~0x80);
    if (int generic = genericOf(key)) {
        const int left = sideOf(generic);
        const bool either = ((keys[left] | keys[left + 1]) & 0x80) != 0;
        keys[generic] = static_cast<BYTE>(either ? keys[generic] | 0x80 : keys[generic] & ~0x80);
    }
}

void mouseInput(DWORD flags) {
    // A press and a release in one input happen in that order.
    static const struct { DWORD down, up; int vk; } buttons[] = {
        {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, VK_LBUTTON},
        {MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, VK_RBUTTON},
        {MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, VK_MBUTTON},
    };
    for (const auto& b : buttons) {
        if (flags & b.down) press(b.vk, true);
        if (flags & b.up) press(b.vk, false);
    }
}

void keyInput(const KEYBDINPUT& k) {
    // These inputs are not identified by a virtual key, so they leave the key state alone;
    // SendInput still counts them as handled.
    if (k.dwFlags & (KEYEVENTF_UNICODE | KEYEVENTF_SCANCODE)) return;
    int vk = k.wVk;
    if (vk <= 0 || vk > 255) return;
    const bool extended = (k.dwFlags & KEYEVENTF_EXTENDEDKEY) != 0;
    // The right Shift is no extended key; the right Control and Alt are.
    if (vk == VK_SHIFT) vk = VK_LSHIFT;
    if (vk == VK_CONTROL) vk = extended ? VK_RCONTROL : VK_LCONTROL;
    if (vk == VK_MENU) vk = extended ? VK_RMENU : VK_LMENU;
    press(vk, !(k.dwFlags & KEYEVENTF_KEYUP));
}

}  // namespace

extern "C" {

ATOM WINAPI RegisterClassA(const WNDCLASSA* wndClass) {
    State& s = state();
    // The atom test comes before the name is dereferenced, since a small value is not a readable
    // string. A name already registered, in any letter case, yields 0.
    if (!wndClass || !wndClass->lpfnWndProc || !wndClass->lpszClassName || isAtom(wndClass->lpszClassName) ||
        !*wndClass->lpszClassName || findClass(wndClass->lpszClassName) || s.nextAtom > 0xFFFF)
        return 0;
    ATOM atom = static_cast<ATOM>(s.nextAtom++);
    s.classes.push_back({atom, wndClass->lpszClassName, wndClass->lpfnWndProc, 0});
    return atom;
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE) {
    WindowClass* c = findClass(className);
    if (!c || c->windows > 0) return FALSE;
    auto& classes = state().classes;
    classes.erase(classes.begin() + (c - classes.data()));
    return TRUE;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    State& s = state();
    WindowClass* c = findClass(className);
    if (!c || (parent && parent != HWND_MESSAGE)) return nullptr;
    HWND window = reinterpret_cast<HWND>(s.nextWindow);
    s.nextWindow += 4;
    // Entered before the first message, so the procedure can already post to its own window or
    // destroy it during WM_NCCREATE.
    s.windows[window] = {c->proc, c->atom, false};
    ++c->windows;
    WNDPROC proc = c->proc;
    CREATESTRUCTA create{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style),
                         windowName, className, exStyle};
    LPARAM lParam = reinterpret_cast<LPARAM>(&create);
    // Either message can refuse the window: WM_NCCREATE by returning 0, WM_CREATE by returning -1.
    // A refused window still receives its destroy messages.
    if (!proc(window, WM_NCCREATE, 0, lParam)) {
        DestroyWindow(window);
        return nullptr;
    }
    // The procedure may have destroyed the window during WM_NCCREATE, in which case WM_CREATE must
    // not follow.
    if (IsWindow(window) && proc(window, WM_CREATE, 0, lParam) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    return IsWindow(window) ? window : nullptr;
}

BOOL WINAPI DestroyWindow(HWND window) {
    State& s = state();
    auto it = s.windows.find(window);
    if (it == s.windows.end() || it->second.destroying) return FALSE;
    it->second.destroying = true;
    WNDPROC proc = it->second.proc;
    ATOM atom = it->second.atom;
    proc(window, WM_DESTROY, 0, 0);
    proc(window, WM_NCDESTROY, 0, 0);
    // Whatever the procedure posted to itself while it went is dropped too.
    for (auto m = s.queue.begin(); m != s.queue.end();) m = m->msg.hwnd == window ? s.queue.erase(m) : m + 1;
    s.windows.erase(window);
    if (WindowClass* c = classOfAtom(atom)) --c->windows;
    return TRUE;
}

BOOL WINAPI IsWindow(HWND window) { return state().windows.count(window) ? TRUE : FALSE; }

// WM_NCCREATE must answer TRUE, or CreateWindowExA would fail for procedures that pass it on.
LRESULT WINAPI DefWindowProcA(HWND, UINT message, WPARAM, LPARAM) { return message == WM_NCCREATE ? TRUE : 0; }

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window && !IsWindow(window)) return FALSE;
    post(window, message, wParam, lParam);
    return TRUE;
}

BOOL WINAPI PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    if (threadId != GetCurrentThreadId()) return FALSE;
    post(nullptr, message, wParam, lParam);
    return TRUE;
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    State& s = state();
    if (!s.inHook) {
        if (s.ticksPerPeek) standin::advanceTickCount(s.ticksPerPeek);
        if (s.hook) {
            standin::PeekMessageHook hook = s.hook;  // the hook may replace or remove itself
            struct Guard {
                bool& flag;
                ~Guard() { flag = false; }
            } guard{s.inHook};
            s.inHook = true;
            hook(++s.hookCalls);
        }
    }
    s.kindsSinceLook = 0;
    if (!msg || (window && window != kThreadMessagesOnly && !IsWindow(window))) return FALSE;
    for (auto m = s.queue.begin(); m != s.queue.end(); ++m) {
        if (!matches(m->msg, window, filterMin, filterMax)) continue;
        *msg = m->msg;
        if (remove & PM_REMOVE) {
            const int key = m->key;
            s.queue.erase(m);
            if (key) takeKeyMessage(*msg, key);
        }
        return TRUE;
    }
    return FALSE;
}

DWORD WINAPI GetQueueStatus(UINT flags) {
    State& s = state();
    UINT waiting = 0;
    for (const State::Queued& q : s.queue) waiting |= q.key ? QS_KEY : QS_POSTMESSAGE;
    const UINT since = s.kindsSinceLook;
    s.kindsSinceLook = 0;
    return (static_cast<DWORD>(waiting & flags) << 16) | (since & flags);
}

// Only reports whether this is a key message; no character message is posted.
BOOL WINAPI TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    switch (msg->message) {
        case WM_KEYDOWN: case WM_KEYUP: case WM_SYSKEYDOWN: case WM_SYSKEYUP: return TRUE;
        default: return FALSE;
    }
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    // Thread messages have no window and so reach no procedure; a window destroyed since the peek
    // also yields 0.
    if (!msg || !msg->hwnd) return 0;
    WNDPROC proc = procedureOf(msg->hwnd);
    return proc ? proc(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

BOOL WINAPI GetKeyboardState(PBYTE keyState) {
    if (!keyState || state().failKeyboardState) return FALSE;
    std::memcpy(keyState, state().keys, sizeof state().keys);
    return TRUE;
}

BOOL WINAPI SetKeyboardState(LPBYTE keyState) {
    if (!keyState) return FALSE;
    // Keeps just the down and toggle bits: 0xFF is stored as 0x81, which GetKeyState returns as
    // 0xFF81.
    for (int i = 0; i < 256; ++i) state().keys[i] = keyState[i] & 0x81;
    return TRUE;
}

SHORT WINAPI GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return 0;
    BYTE b = state().keys[virtualKey];
    // Down reads as a negative number: the high byte is all ones.
    return static_cast<SHORT>(((b & 0x80) ? 0xFF80 : 0) | (b & 0x01));
}

SHORT WINAPI GetAsyncKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return 0;
    State& s = state();
    int answer = (s.asyncDown[virtualKey] ? 0x8000 : 0) | (s.pressedSinceQuery[virtualKey] ? 1 : 0);
    // For a key pressed and still held, the first query gives 0x8001 and the next 0x8000.
    s.pressedSinceQuery[virtualKey] = false;
    return static_cast<SHORT>(answer);
}

UINT WINAPI SendInput(UINT count, LPINPUT inputs, int size) {
    if (!inputs || size != static_cast<int>(sizeof(INPUT))) return 0;
    for (UINT i = 0; i < count; ++i) {
        switch (inputs[i].type) {
            case INPUT_MOUSE: mouseInput(inputs[i].mi.dwFlags); break;
            case INPUT_KEYBOARD: keyInput(inputs[i].ki); break;
            case INPUT_HARDWARE: break;
            // The index equals the number of inputs already applied, and those stay in effect.
            default: return i;
        }
    }
    return count;
}

}  // extern "C"

namespace standin {

void setTicksPerPeekMessage(DWORD ticks) { state().ticksPerPeek = ticks; }

void setPeekMessageHook(PeekMessageHook hook) {
    state().hook = std::move(hook);
    // Numbering restarts, so a newly set hook receives 1 on its first call.
    state().hookCalls = 0;
}

void typeKey(HWND window, int virtualKey, bool down) {
    if (virtualKey <= 0 || virtualKey > 255) return;
    const int key = sideOf(virtualKey);
    const int generic = genericOf(key);
    const bool wasDown = state().asyncDown[key];
    press(key, down);
    const bool system = generic == VK_MENU || virtualKey == VK_F10;
    const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // Repeat count 1; bit 30 the key's state before, bit 31 set for a release.
    const LPARAM lParam = static_cast<LPARAM>(1u | (wasDown ? 1u << 30 : 0u) | (down ? 0u : 1u << 31));
    post(window, message, static_cast<WPARAM>(generic ? generic : key), lParam, key);
}

void failGetKeyboardState(bool fail) { state().failKeyboardState = fail; }

// Leaves classes, windows, queued messages and key state as they are.
void resetMessageExtras() {
    setTicksPerPeekMessage(0);
    setPeekMessageHook(nullptr);
    failGetKeyboardState(false);
}

}  // namespace standin
