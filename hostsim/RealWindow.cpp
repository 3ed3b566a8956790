// The host's real top-level window on Windows: its class and procedure, which hand painting and closing to the host.
#include <windows.h>

#include <exception>
#include <string>
#include <vector>

#include "HostSim.h"
#include "RealWindow.h"

namespace hostsim {

namespace {

const char kClassName[] = "hostsim.window";
// One host at a time, so one real window at a time.
Host* gHost = nullptr;
HWND gWindow = nullptr;

// The rectangles of the update region, taken before BeginPaint validates it; its bounding box
// where the region cannot be read.
std::vector<Area> updateAreas(HWND window) {
    std::vector<Area> areas;
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (region && GetUpdateRgn(window, region, FALSE) > NULLREGION) {
        const DWORD size = GetRegionData(region, 0, nullptr);
        std::vector<char> bytes(size);
        auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
        if (size >= sizeof(RGNDATAHEADER) && GetRegionData(region, size, data) == size) {
            const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
            for (DWORD i = 0; i < data->rdh.nCount; ++i)
                areas.push_back({static_cast<int>(rects[i].left), static_cast<int>(rects[i].top),
                                 static_cast<int>(rects[i].right), static_cast<int>(rects[i].bottom)});
        }
    }
    if (region) DeleteObject(region);
    return areas;
}

void paintWindow(Host& host, HWND window) {
    std::vector<Area> areas = updateAreas(window);
    host.windowPixelsChanging();  // the background is filled through the paint's own context
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (areas.empty())
        areas.push_back({static_cast<int>(paint.rcPaint.left), static_cast<int>(paint.rcPaint.top),
                         static_cast<int>(paint.rcPaint.right), static_cast<int>(paint.rcPaint.bottom)});
    const uint32_t rgb = Host::kWindowBackground;
    HBRUSH background = CreateSolidBrush(RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF));
    host.paintAreas(areas, [&](const Area& a) {
        const RECT r{a.left, a.top, a.right, a.bottom};
        if (dc && background) FillRect(dc, &r, background);
    });
    if (background) DeleteObject(background);
    EndPaint(window, &paint);
}

LRESULT CALLBACK realWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Creation messages arrive before the handle is known; they take the default answers.
    if (!gHost || window != gWindow) return DefWindowProcA(window, message, wParam, lParam);
    Host& host = *gHost;
    // An exception cannot cross the system's dispatch code, so it becomes an error in the report.
    try {
        switch (message) {
            case WM_PAINT: paintWindow(host, window); return 0;
            case WM_ERASEBKGND: return 1;  // the paint itself fills the background, where no control is
            case WM_CLOSE: host.closeWindowByUser(); return 0;
            // Alt or F10 alone would enter the menu's modal loop, and a window without a menu
            // would sit in it until the next key while the game stood still.
            case WM_SYSCOMMAND:
                if ((wParam & 0xFFF0) == SC_KEYMENU) return 0;
                break;
            default: break;
        }
    } catch (const std::exception& e) {
        host.error(std::string("the window's message threw: ") + e.what());
        return 0;
    } catch (...) {
        host.error("the window's message threw");
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void* openRealWindow(Host& host, int width, int height, const std::string& title, std::string& why) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = realWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.lpszClassName = kClassName;
    // A host that could not unregister the class leaves it behind; the next one uses it as it is.
    RegisterClassA(&windowClass);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame{0, 0, width, height};
    AdjustWindowRect(&frame, style, FALSE);
    gHost = &host;
    HWND window = CreateWindowExA(0, kClassName, title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (!window) {
        gHost = nullptr;
        why = "no window could be made (error " + std::to_string(GetLastError()) + "): is there a display?";
        return nullptr;
    }
    gWindow = window;
    ShowWindow(window, SW_SHOWNORMAL);
    return window;
}

void destroyRealWindow(void* window) {
    if (!window) return;
    DestroyWindow(static_cast<HWND>(window));
    UnregisterClassA(kClassName, GetModuleHandleA(nullptr));
    gWindow = nullptr;
    gHost = nullptr;
}

void invalidateRealWindow(void* window, const Area& area) {
    const RECT r{area.left, area.top, area.right, area.bottom};
    InvalidateRect(static_cast<HWND>(window), &r, FALSE);
}

void* realWindowDC(void* window) { return GetDC(static_cast<HWND>(window)); }

void releaseRealWindowDC(void* window, void* dc) { ReleaseDC(static_cast<HWND>(window), static_cast<HDC>(dc)); }

// Asked of a drawing that leaves every pixel as it is: a raster operation that keeps the destination.
bool realWindowCollectsBounds(void* window) {
    HWND w = static_cast<HWND>(window);
    HDC dc = GetDC(w);
    if (!dc) return false;
    constexpr DWORD kKeepDestination = 0x00AA0029;
    SetBoundsRect(dc, nullptr, DCB_RESET | DCB_ENABLE);
    PatBlt(dc, 0, 0, 1, 1, kKeepDestination);
    RECT r{};
    const bool collects = GetBoundsRect(dc, &r, DCB_RESET) == DCB_SET;
    SetBoundsRect(dc, nullptr, DCB_DISABLE);
    ReleaseDC(w, dc);
    return collects;
}

}  // namespace hostsim
