// The live window: the simulator's window shown in a real one while a program runs, where a display is present.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace livewindow {

// Something drawn over each frame the window shows, which the window's F2 key shows or hides.
class Overlay {
public:
    virtual ~Overlay() = default;
    // Draws over a copy of the pixels of the frame shown, whenever the window shows it.
    virtual void draw(std::vector<uint32_t>& pixels, int width, int height) = 0;
    bool shown = false;
};

class LiveWindow {
public:
    // A window of the given size, or null with the reason in `why` (no display, or a build without windows).
    static std::unique_ptr<LiveWindow> open(const std::string& title, int width, int height, std::string& why);
    virtual ~LiveWindow() = default;

    // Shows 0xRRGGBB pixels, row by row, at the window's size.
    virtual void show(const std::vector<uint32_t>& pixels) = 0;
    // Handles the window's pending events; false once it has been closed.
    virtual bool poll() = 0;
    // Waits until the window is closed.
    virtual void waitForClose() = 0;

    // The overlay that F2 shows and hides, shown from the start or not.
    void setOverlay(std::unique_ptr<Overlay> overlay, bool shown) {
        overlay_ = std::move(overlay);
        if (overlay_) overlay_->shown = shown;
    }

    // Called from poll for each key pressed or released in the window, with its Windows virtual-key
    // code; keys without one are not reported, and F2 belongs to the overlay.
    std::function<void(int virtualKey, bool down)> onKey;
    // Called from poll when the left mouse button is pressed in the window.
    std::function<void()> onClick;

protected:
    std::unique_ptr<Overlay> overlay_;
};

}  // namespace livewindow
