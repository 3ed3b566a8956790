// The host's window: opened in memory or for real, the context its graphics draw through, its pixels read back, its close.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "HostSim.h"
#include "Platform.h"
#include "RealWindow.h"
#include "Surface.h"

namespace hostsim {

Surface* Host::windowSurface() const {
    const Object* o = window_ ? object(window_) : nullptr;
    return o ? static_cast<Graphics*>(o->memory)->surface : nullptr;
}

Ref Host::openWindow(int width, int height, const std::string& title, WindowKind kind) {
    if (window_) throw std::logic_error("one window per host");
    Surface* s = makeSurface(width, height);
    auto* g = static_cast<Graphics*>(std::calloc(1, sizeof(Graphics)));
    g->surface = s;
    // The window's context collects what each screen copy touched (windowCopies).
    if (s->dc) SetBoundsRect(s->dc, nullptr, DCB_RESET | DCB_ENABLE);
    window_ = adopt(Kind::Graphics, g,
                    [s] {
                        destroySurface(s);
                        std::free(s);
                    },
                    "window");
    windowNote_.clear();
    if (kind == WindowKind::Real) {
        if (inputIsolated()) windowNote_ = "this process keeps its input on a desktop of its own, where no window shows";
        else realWindow_ = openRealWindow(*this, width, height, title, windowNote_);
    }
    // A display driver that keeps the bounds of what is drawn into a window to itself (Wine's
    // client-side window surfaces do) leaves the record to a comparison of the window's pixels.
    windowDCCollectsBounds_ = !realWindow_ || realWindowCollectsBounds(realWindow_);
    if (!realWindow_) isolateInput();
    return window_;
}

void* Host::windowGraphicsDC() {
    Surface* s = windowSurface();
    if (!s) return nullptr;
    if (!realWindow_) return s->dc;
    // Plug-in code uses a context at once and never keeps it: the one handed out before is done with.
    releaseWindowDC();
    heldWindowDC_ = realWindowDC(realWindow_);
    if (!heldWindowDC_) return nullptr;
    if (windowDCCollectsBounds_) {
        SetBoundsRect(static_cast<HDC>(heldWindowDC_), nullptr, DCB_RESET | DCB_ENABLE);
    } else if (!copyBeforeCurrent_ && copyBefore_ && copyAfter_ && !copiesWanted_.empty()) {
        readRealWindow(heldWindowDC_, copyBefore_);
        copyBeforeCurrent_ = true;
    }
    return heldWindowDC_;
}

void Host::releaseWindowDC() {
    if (!heldWindowDC_) return;
    collectWindowCopy();
    releaseRealWindowDC(realWindow_, heldWindowDC_);
    heldWindowDC_ = nullptr;
}

void Host::readWindowBack() {
    Surface* s = windowSurface();
    if (!realWindow_ || !s) return;
    if (beforeWindowRead_) {
        std::function<void()> hook = std::move(beforeWindowRead_);  // not run again from within itself
        hook();
        if (!beforeWindowRead_) beforeWindowRead_ = std::move(hook);
    }
    releaseWindowDC();
    if (HDC screen = static_cast<HDC>(realWindowDC(realWindow_))) {
        BitBlt(s->dc, 0, 0, s->width, s->height, screen, 0, 0, SRCCOPY);
        releaseRealWindowDC(realWindow_, screen);
    }
    GdiFlush();
    // Reading back is no copy into the window: the memory window's record starts afresh after it.
    SetBoundsRect(s->dc, nullptr, DCB_RESET | DCB_ENABLE);
}

void Host::showWindowArea(int left, int top, int width, int height) {
    Surface* s = windowSurface();
    if (!realWindow_ || !s || width <= 0 || height <= 0) return;
    windowPixelsChanging();
    if (HDC screen = static_cast<HDC>(realWindowDC(realWindow_))) {
        BitBlt(screen, left, top, width, height, s->dc, left, top, SRCCOPY);
        releaseRealWindowDC(realWindow_, screen);
    }
}

void Host::windowPixelsWritten() {
    if (Surface* s = windowSurface()) showWindowArea(0, 0, s->width, s->height);
}

void Host::closeWindowByUser() {
    if (!realWindow_) return;
    std::vector<std::pair<uint64_t, Ref>> controls;
    for (const auto& [ref, o] : objects_)
        if (o.isControl && o.open) controls.emplace_back(o.serial, ref);
    std::sort(controls.begin(), controls.end());
    // Their close ends a Run that is going; the loop leaves after the turn that took this message.
    for (const auto& [serial, control] : controls) {
        const Object* o = object(control);
        if (o && o->serial == serial && o->open) behave(control, host::kCloseSlot);
    }
    windowClosedByUser_ = true;
    closeWindow();
    if (windowClosed_) {
        std::function<void()> handler = windowClosed_;  // a copy: it may replace itself
        handler();
    }
}

// The real window goes; its graphics keep its last picture and draw into memory from then on.
void Host::closeWindow() {
    if (!realWindow_) return;
    readWindowBack();
    releaseWindowDC();
    void* window = realWindow_;
    realWindow_ = nullptr;
    destroyRealWindow(window);
    dropCopyPictures();
    windowDCCollectsBounds_ = true;
}

}  // namespace hostsim
