// The program's window: opened in the host simulator, shown live where a display is present, and the clock.
#include "FrameOverlay.h"
#include "Internal.h"

#include <cstdio>
#include <thread>

#ifndef _WIN32
#include <standin/extras.h>
#endif

namespace luahost {

void LuaHost::Impl::openWindow(lua_State* S, int width, int height, const std::string& title) {
    std::string why;
    if (options.window) live = livewindow::LiveWindow::open(host, title, width, height, why);
    else host.openWindow(width, height);
    lua_getglobal(S, "host");
    pushWindowGraphics(S);
    lua_setfield(S, -2, "window");
    lua_pop(S, 1);
    if (!live) {
        // One wording on every build, on standard error, so that what a program prints is the same.
        if (options.window) std::fprintf(stderr, "tarnwick_play: no live window: keys come from the script\n");
        // A window system that failed says why; no display, or a build without windows, is no news.
        if (why.rfind("SDL", 0) == 0) std::fprintf(stderr, "tarnwick_play: (%s)\n", why.c_str());
        if (options.overlay) std::fprintf(stderr, "tarnwick_play: --overlay shows nothing without a live window\n");
        return;
    }
    // The host's own window (Windows) has closed its controls when this runs: the script's
    // boxes of them refuse any further use from here on, inside a Run too.
    host.onWindowClosed([this] {
        closedByUser = true;
        closeAllControls(kClosedWithWindow);
    });
    live->onKey = [this](int virtualKey, bool down) { host.setKey(virtualKey, down); };
    // A press and its release can both come between two turns of a loop: the press is held
    // until a turn has seen it, as host.click holds it.
    live->onClick = [this] {
        pressClick();
        liveClick();
    };
    live->setOverlay(std::make_unique<livewindow::FrameOverlay>(host), options.overlay);
    std::printf("live window open: the keyboard plays\n");
    std::fflush(stdout);
    // Shown and its first events taken at once: natively a close that came before them would be lost.
    presentLive(true);
}

void LuaHost::Impl::presentLive(bool force) {
    if (!live) return;
    const auto now = std::chrono::steady_clock::now();
    const int requests = host.windowDCRequests();
    const bool drawn = requests != shownRequests;
    if (force || drawn) {
        live->show();
        shownRequests = requests;
    } else if (now - lastPoll < std::chrono::milliseconds(10)) {
        return;
    }
    lastPoll = now;
    if (!live->poll()) windowClosed();
}

void LuaHost::Impl::windowClosed() {
    live.reset();
    closedByUser = true;
    // Its controls close with it; inside a run loop, at the loop's next turn.
    if (depth == 0) {
        closeAllControls(kClosedWithWindow);
        return;
    }
    host.post([this] { closeAllControls(kClosedWithWindow); });
}

// Natively the clock's hook shows the live window at every turn of a loop; on Windows no hook sees
// the turns, and each frame's end shows it.
void LuaHost::Impl::presentAfterFrame() {
#ifdef _WIN32
    presentLive(false);
#endif
}

void LuaHost::Impl::startClock() {
#ifndef _WIN32
    started = std::chrono::steady_clock::now();
    standin::setPeekMessageHook([this](unsigned) {
        const auto elapsed = std::chrono::steady_clock::now() - started;
        standin::setTickCount(static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
        presentLive(false);
        checkRuns();
        // A turn that drew nothing waits a little, so that a loop paced by FrameSpeed keeps off a whole core.
        const int requests = host.windowDCRequests();
        if (requests == idleRequests) std::this_thread::sleep_for(std::chrono::microseconds(200));
        idleRequests = requests;
    });
#endif
}

void LuaHost::Impl::stopClock() {
#ifndef _WIN32
    standin::setPeekMessageHook({});
#endif
}

void LuaHost::waitForWindowClose() {
    if (!impl_->live) return;
    impl_->presentLive(true);
    if (impl_->live) impl_->live->waitForClose();
    impl_->live.reset();
}

bool LuaHost::liveWindowOpen() const { return impl_->liveOpen(); }

bool LuaHost::endedByWindowClose(const std::string& error) const {
    return impl_->closedByUser && error.find(kClosedWithWindow) != std::string::npos;
}

}  // namespace luahost
