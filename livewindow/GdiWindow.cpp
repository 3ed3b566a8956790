// The live window on Windows: the host's own window on the screen, which the plug-in draws into and
// whose keys reach the thread's queue, with the overlay's marks in a window of their own laid over it.
#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "LiveWindow.h"
#include "Surface.h"

namespace livewindow {

namespace {

const char kOverlayClass[] = "livewindow.overlay";

// The overlay is a window of its own, so that the host's window holds only what the plug-in drew
// and reads back as the frame it composed, and its record of copies holds only the plug-in's. The
// marks are drawn on the key colour, which the system leaves out of the window (a layered window's
// colour key, which Wine turns into the X window's shape): no compositor is needed to see through.
// It takes no input: clicks and keys go to the host's window.
class OverlayWindow {
public:
    OverlayWindow(HWND owner, int width, int height) : owner_(owner), width_(width), height_(height) {}
    ~OverlayWindow() {
        if (window_) DestroyWindow(window_);
        if (marks_) {
            hostsim::destroySurface(marks_);
            std::free(marks_);
        }
    }
    OverlayWindow(const OverlayWindow&) = delete;
    OverlayWindow& operator=(const OverlayWindow&) = delete;

    // The marks' pixels, 0xRRGGBB, the key colour where the window below shows through; null without them.
    std::vector<uint32_t>* start() {
        if (!marks_) marks_ = hostsim::makeSurface(width_, height_);
        if (!marks_->bits) return nullptr;
        pixels_.assign(static_cast<size_t>(width_) * height_, kOverlayKey);
        return &pixels_;
    }

    // Shows the marks over the owner's client area, following it where it has moved.
    void show() {
        if (!marks_ || !marks_->bits || (!window_ && !create())) return;
        std::copy(pixels_.begin(), pixels_.end(), marks_->bits);
        POINT corner{0, 0};
        ClientToScreen(owner_, &corner);
        SetWindowPos(window_, HWND_TOP, corner.x, corner.y, width_, height_, SWP_NOACTIVATE | SWP_NOSIZE);
        if (!IsWindowVisible(window_)) ShowWindow(window_, SW_SHOWNOACTIVATE);
        if (HDC dc = GetDC(window_)) {
            paint(dc);
            ReleaseDC(window_, dc);
        }
    }

    void hide() {
        if (window_ && IsWindowVisible(window_)) ShowWindow(window_, SW_HIDE);
    }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<OverlayWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        switch (message) {
            case WM_PAINT: {
                PAINTSTRUCT ps;
                HDC dc = BeginPaint(window, &ps);
                if (self) self->paint(dc);
                EndPaint(window, &ps);
                return 0;
            }
            case WM_ERASEBKGND: return 1;  // the paint covers it all; an erase would flash the owner away
            case WM_NCHITTEST: return HTTRANSPARENT;
            case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
            default: return DefWindowProcA(window, message, wParam, lParam);
        }
    }

    bool create() {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = procedure;
        windowClass.lpszClassName = kOverlayClass;
        RegisterClassA(&windowClass);  // a second live window finds it registered
        // Owned by the host's window, so that it stays above it; clicks pass through it.
        window_ = CreateWindowExA(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kOverlayClass, "",
                                  WS_POPUP, 0, 0, width_, height_, owner_, nullptr, nullptr, nullptr);
        if (!window_) return false;
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetLayeredWindowAttributes(window_, RGB(kOverlayKey >> 16, (kOverlayKey >> 8) & 0xFF, kOverlayKey & 0xFF), 0, LWA_COLORKEY);
        return true;
    }

    void paint(HDC dc) const {
        if (marks_ && marks_->dc) BitBlt(dc, 0, 0, width_, height_, marks_->dc, 0, 0, SRCCOPY);
    }

    HWND owner_;
    int width_, height_;
    HWND window_ = nullptr;
    hostsim::Surface* marks_ = nullptr;  // what the window shows, for its paints
    std::vector<uint32_t> pixels_;       // the marks being drawn
};

class HostWindow : public LiveWindow {
public:
    HostWindow(hostsim::Host& host, int width, int height)
        : host_(host), width_(width), height_(height),
          overlayWindow_(static_cast<HWND>(host.realWindow()), width, height), f2Toggled_((GetKeyState(VK_F2) & 1) != 0) {}

    void show() override {
        if (overlay_ && overlay_->shown && open()) refresh();
    }

    // The window's messages are the run loop's to take; this only follows what they did.
    bool poll() override {
        followF2();
        if (open()) return true;
        overlayWindow_.hide();
        return false;
    }

    void waitForClose() override {
        MSG msg;
        while (open() && GetMessageA(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            followF2();
        }
        overlayWindow_.hide();
    }

private:
    bool open() const { return host_.windowLive(); }

    // F2 reaches the window as any key does; its toggle in the thread's key state, which changes as
    // the loop takes its messages, shows and hides the overlay.
    void followF2() {
        const bool toggled = (GetKeyState(VK_F2) & 1) != 0;
        if (toggled == f2Toggled_) return;
        f2Toggled_ = toggled;
        if (!overlay_) return;
        overlay_->shown = !overlay_->shown;
        refresh();
    }

    // The host's window holds the frame as the plug-in drew it; the overlay window only the marks.
    void refresh() {
        if (!overlay_ || !overlay_->shown || !open()) return overlayWindow_.hide();
        std::vector<uint32_t>* marks = overlayWindow_.start();
        if (!marks) return;
        overlay_->backing = Backing::ColourKey;
        overlay_->draw(*marks, width_, height_);
        overlayWindow_.show();
    }

    hostsim::Host& host_;
    int width_, height_;
    OverlayWindow overlayWindow_;
    bool f2Toggled_;
};

}  // namespace

std::unique_ptr<LiveWindow> LiveWindow::open(hostsim::Host& host, const std::string& title, int width, int height, std::string& why) {
    host.openWindow(width, height, title, hostsim::Host::WindowKind::Real);
    if (!host.windowLive()) {
        why = host.windowNote();
        return nullptr;
    }
    return std::make_unique<HostWindow>(host, width, height);
}

}  // namespace livewindow
