// The live window on Windows: the host's own window on the screen, which the plug-in draws into and
// whose keys reach the thread's queue, with the overlay drawn into it over each frame.
#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "LiveWindow.h"
#include "Surface.h"

namespace livewindow {

namespace {

// The overlay goes into the host's window itself: a window laid over it shows nothing under Wine on
// an X server without a compositor. It is taken out again before anything reads the window back
// (the host asks first), before it is drawn anew, and when F2 hides it: the frame it covered goes
// back wherever the plug-in has not copied since, so the window holds exactly what the plug-in drew.
// It is drawn through a context of its own, never one handed to plug-in code: no copy of the plug-in's.
class Marks {
public:
    Marks(hostsim::Host& host, int width, int height)
        : host_(host), window_(static_cast<HWND>(host.realWindow())), width_(width), height_(height) {}
    ~Marks() {
        for (hostsim::Surface* s : {frame_, decorated_})
            if (s) {
                hostsim::destroySurface(s);
                std::free(s);
            }
    }
    Marks(const Marks&) = delete;
    Marks& operator=(const Marks&) = delete;

    // The frame as the plug-in drew it, and the same decorated: the decorated one is shown.
    void draw(const std::vector<uint32_t>& frame, const std::vector<uint32_t>& decorated) {
        const size_t size = static_cast<size_t>(width_) * height_;
        if (frame.size() != size || decorated.size() != size) return;
        if (!frame_) frame_ = hostsim::makeSurface(width_, height_);
        if (!decorated_) decorated_ = hostsim::makeSurface(width_, height_);
        if (!frame_->bits || !decorated_->bits) return;
        std::copy(frame.begin(), frame.end(), frame_->bits);
        std::copy(decorated.begin(), decorated.end(), decorated_->bits);
        host_.windowPixelsChanging();
        HDC dc = GetDC(window_);
        if (!dc) return;
        drawn_ = BitBlt(dc, 0, 0, width_, height_, decorated_->dc, 0, 0, SRCCOPY) != 0;
        ReleaseDC(window_, dc);
        copiesBefore_ = host_.windowDCRequests();
    }

    bool drawn() const { return drawn_; }

    void remove() {
        if (!drawn_) return;
        drawn_ = false;
        host_.windowPixelsChanging();
        HRGN left = CreateRectRgn(0, 0, width_, height_);
        if (!left) return;
        for (const hostsim::WindowCopy& c : host_.windowCopies(copiesBefore_))
            if (HRGN copied = CreateRectRgn(c.left, c.top, c.left + c.width, c.top + c.height)) {
                CombineRgn(left, left, copied, RGN_DIFF);
                DeleteObject(copied);
            }
        if (HDC dc = GetDC(window_)) {
            SelectClipRgn(dc, left);
            BitBlt(dc, 0, 0, width_, height_, frame_->dc, 0, 0, SRCCOPY);
            SelectClipRgn(dc, nullptr);
            ReleaseDC(window_, dc);
        }
        DeleteObject(left);
    }

private:
    hostsim::Host& host_;
    HWND window_;
    int width_, height_;
    hostsim::Surface* frame_ = nullptr;      // what the marks covered
    hostsim::Surface* decorated_ = nullptr;  // what was shown
    bool drawn_ = false;
    int copiesBefore_ = 0;  // the plug-in's copies after this one drew over the marks
};

class HostWindow : public LiveWindow {
public:
    HostWindow(hostsim::Host& host, int width, int height)
        : host_(host), width_(width), height_(height), marks_(host, width, height), f2Toggled_((GetKeyState(VK_F2) & 1) != 0) {
        host_.beforeWindowRead([this] { marks_.remove(); });
    }
    ~HostWindow() override {
        host_.beforeWindowRead({});
        host_.wantWindowCopies(this, false);
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    void show() override {
        if (overlay_ && overlay_->shown && open()) refresh();
    }

    // The window's messages are the run loop's to take; this only follows what they did.
    bool poll() override {
        followF2();
        followPaints();
        return open();
    }

    void waitForClose() override {
        MSG msg;
        followPaints();
        while (open() && GetMessageA(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            followF2();
            followPaints();
        }
    }

private:
    bool open() const { return host_.windowLive(); }

    // The marks show the cells that copies presented, and come out where no copy covered them; the
    // record stays on while marks are drawn.
    void overlayShownChanged() override { host_.wantWindowCopies(this, (overlay_ && overlay_->shown) || marks_.drawn()); }

    // F2 reaches the window as any key does; its toggle in the thread's key state, which changes as
    // the loop takes its messages, shows and hides the overlay.
    void followF2() {
        const bool toggled = (GetKeyState(VK_F2) & 1) != 0;
        if (toggled == f2Toggled_) return;
        f2Toggled_ = toggled;
        if (!overlay_) return;
        overlay_->shown = !overlay_->shown;
        overlayShownChanged();
        refresh();
    }

    // A paint redraws the controls over the marks, and a read of the window took them out: they
    // are drawn again over what is there.
    void followPaints() {
        const bool painted = host_.paintCount() != paintsSeen_;
        paintsSeen_ = host_.paintCount();
        if ((painted || !marks_.drawn()) && overlay_ && overlay_->shown) refresh(Frame::Again);
    }

    // Reading the window back takes the last marks out first: the frame is read as the plug-in drew it.
    enum class Frame { New, Again };
    void refresh(Frame which = Frame::New) {
        if (!open()) return;
        if (!overlay_ || !overlay_->shown) {
            marks_.remove();
            return overlayShownChanged();
        }
        const std::vector<uint32_t> frame = host_.pixels(host_.window());
        std::vector<uint32_t> decorated = frame;
        if (which == Frame::Again) overlay_->drawAgain(decorated, width_, height_);
        else overlay_->draw(decorated, width_, height_);
        marks_.draw(frame, decorated);
    }

    hostsim::Host& host_;
    int width_, height_;
    Marks marks_;
    bool f2Toggled_;
    int paintsSeen_ = 0;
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
