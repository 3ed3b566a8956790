// The live window: the simulator's window shown in a real one while a program runs, where a display is present.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HostSim.h"

namespace livewindow {

// Something drawn over each frame the window shows, which the window's F2 key shows or hides.
class Overlay {
public:
    virtual ~Overlay() = default;
    // Draws over a copy of the pixels of the frame shown, whenever the window shows it.
    virtual void draw(std::vector<uint32_t>& pixels, int width, int height) = 0;
    // Draws the frame drawn last again, over pixels that a repaint brought back.
    virtual void drawAgain(std::vector<uint32_t>& pixels, int width, int height) { draw(pixels, width, height); }
    bool shown = false;
};

class LiveWindow {
public:
    // Opens the host's window at the given size and shows it live: natively in a window of SDL2's that
    // shows the host's memory window, on Windows as the host's own window on the screen. Null, with
    // the reason in `why`, where it cannot be shown (no display); the host's window is open all the same.
    static std::unique_ptr<LiveWindow> open(hostsim::Host& host, const std::string& title, int width, int height, std::string& why);
    virtual ~LiveWindow() = default;

    // Shows the host's window as it is now, with the overlay while that is shown. On Windows the
    // plug-in has drawn the frame into the window itself, and only the overlay is left to show.
    virtual void show() = 0;
    // Handles the window's pending events; false once it has been closed.
    virtual bool poll() = 0;
    // Waits until the window is closed.
    virtual void waitForClose() = 0;

    // The overlay that F2 shows and hides, shown from the start or not.
    void setOverlay(std::unique_ptr<Overlay> overlay, bool shown) {
        overlay_ = std::move(overlay);
        if (overlay_) overlay_->shown = shown;
        overlayShownChanged();
    }

    // Called from poll for each key pressed or released in the window, with its Windows virtual-key
    // code; keys without one are not reported, and F2 belongs to the overlay. On Windows the keys go to
    // the thread's message queue instead, where the run loop takes them, and F2 reaches KeyTest too.
    std::function<void(int virtualKey, bool down)> onKey;
    // Called from poll when the left mouse button is pressed in the window; not on Windows, where the
    // run loop reads the real button.
    std::function<void()> onClick;

protected:
    // After the overlay came, went, showed or hid: what it needs from the host from the next frame on.
    virtual void overlayShownChanged() {}
    std::unique_ptr<Overlay> overlay_;
};

}  // namespace livewindow
