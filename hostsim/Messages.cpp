// The host's message-only window: posted calls, the paint message, pumping the queue, key and button input.
#include <windows.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "HostSim.h"
#include "Platform.h"

namespace hostsim {

namespace {

// WM_APP and above are free for a window class of one's own. wParam: the call's number.
constexpr UINT kCallMessage = WM_APP + 1;
const char kClassName[] = "hostsim.messages";

// One host at a time, so one window at a time.
Host* gOwner = nullptr;
HWND gWindow = nullptr;

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Creation messages arrive before the handle is known; they take the default answers.
    if (!gOwner || window != gWindow) return DefWindowProcA(window, message, wParam, lParam);
    Host& host = *gOwner;
    // An exception cannot cross the system's dispatch code, so it becomes an error in the report.
    try {
        switch (message) {
            case kCallMessage: host.runPosted(wParam); return 0;
            case WM_PAINT: host.paintControls(); return 0;
            default: break;
        }
    } catch (const std::exception& e) {
        host.error(std::string("a dispatched message threw: ") + e.what());
        return 0;
    } catch (...) {
        host.error("a dispatched message threw");
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND windowOf(Host& host) { return static_cast<HWND>(host.messageWindow()); }

}  // namespace

void* Host::messageWindow() {
    if (messageWindow_) return messageWindow_;
    // The thread's first window decides its desktop for good: one of its own unless a real window shows.
    if (!windowIsReal()) isolateInput();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = hostWindowProc;
    windowClass.lpszClassName = kClassName;
    // A host that could not unregister the class leaves it behind; the next one uses it as it is.
    RegisterClassA(&windowClass);
    gOwner = this;
    HWND window = CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!window) {
        gOwner = nullptr;
        throw std::runtime_error("cannot create the host's message-only window");
    }
    gWindow = window;
    messageWindow_ = window;
    return messageWindow_;
}

void Host::post(std::function<void()> call) {
    HWND window = windowOf(*this);
    const uintptr_t id = nextCall_++;
    posted_[id] = std::move(call);
    if (!PostMessageA(window, kCallMessage, static_cast<WPARAM>(id), 0)) {
        posted_.erase(id);
        error("PostMessageA refused a posted call");
    }
}

void Host::runPosted(uintptr_t id) {
    auto it = posted_.find(id);
    if (it == posted_.end()) return error("a posted call arrived that this host never posted");
    // Out of the table before it runs: a call that pumps the queue must not find itself again.
    std::function<void()> call = std::move(it->second);
    posted_.erase(it);
    call();
}

bool Host::postPaintMessage() {
    if (PostMessageA(windowOf(*this), WM_PAINT, 0, 0)) return true;
    error("PostMessageA refused the paint message");
    return false;
}

int Host::pumpMessages() {
    MSG msg;
    int count = 0;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        ++count;
    }
    return count;
}

bool Host::setKey(int virtualKey, bool down) {
    if (virtualKey < 1 || virtualKey > 255) throw std::invalid_argument("no virtual key " + std::to_string(virtualKey));
    if (windowLive()) return false;
    isolateInput();
    BYTE keys[256];
    if (!GetKeyboardState(keys)) {
        error("GetKeyboardState failed in setKey");
        return false;
    }
    keys[virtualKey] = static_cast<BYTE>(down ? keys[virtualKey] | 0x80 : keys[virtualKey] & ~0x80);
    static const int sides[][3] = {
        {VK_SHIFT, VK_LSHIFT, VK_RSHIFT}, {VK_CONTROL, VK_LCONTROL, VK_RCONTROL}, {VK_MENU, VK_LMENU, VK_RMENU}};
    for (const auto& s : sides) {
        if (virtualKey != s[1] && virtualKey != s[2]) continue;
        const bool either = ((keys[s[1]] | keys[s[2]]) & 0x80) != 0;
        keys[s[0]] = static_cast<BYTE>(either ? keys[s[0]] | 0x80 : keys[s[0]] & ~0x80);
    }
    if (!SetKeyboardState(keys)) {
        error("SetKeyboardState failed in setKey");
        return false;
    }
    if (down) heldKeys_.insert(virtualKey);
    else heldKeys_.erase(virtualKey);
    return true;
}

bool Host::setMouseButton(bool down) {
    if (windowLive()) return false;
    isolateInput();
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    if (SendInput(1, &input, sizeof input) != 1) {
        error("SendInput refused the mouse button");
        return false;
    }
    mouseDown_ = down;
    return true;
}

// The end of a host: nothing it set or queued outlives it.
void Host::closeMessages() {
    resetMessageExtras();
    for (int key : std::set<int>(heldKeys_)) setKey(key, false);
    if (mouseDown_) setMouseButton(false);
    if (messageWindow_) {
        DestroyWindow(static_cast<HWND>(messageWindow_));
        UnregisterClassA(kClassName, nullptr);
        messageWindow_ = nullptr;
    }
    gOwner = nullptr;
    gWindow = nullptr;
    // Thread messages belong to no window, so destroying the window leaves them; they go too.
    MSG msg;
    const HWND threadMessagesOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
    while (PeekMessageA(&msg, threadMessagesOnly, 0, 0, PM_REMOVE)) {
    }
    posted_.clear();
    invalid_.clear();
    paintPosted_ = false;
}

}  // namespace hostsim
