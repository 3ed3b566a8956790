// The overlay that shows what a frame cost, from what the host sees of it: the copies into its
// window, the properties of the controls and sprites, and the Collision events.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "HostSim.h"
#include "LiveWindow.h"
#include "OverlayPaint.h"

namespace livewindow {

class FrameOverlay : public Overlay {
public:
    // Watches the host's events from now on, until it goes.
    explicit FrameOverlay(hostsim::Host& host);
    ~FrameOverlay() override;
    FrameOverlay(const FrameOverlay&) = delete;
    FrameOverlay& operator=(const FrameOverlay&) = delete;

    void draw(std::vector<uint32_t>& pixels, int width, int height) override;
    void drawAgain(std::vector<uint32_t>& pixels, int width, int height) override;

    // The last frame as the overlay draws it.
    const FrameRecord& lastFrame() const { return last_; }

private:
    using Clock = std::chrono::steady_clock;

    void observe(hostsim::Ref control, const std::string& event, const std::vector<intptr_t>& args);
    // Ends the frame: its copies, and while the overlay is shown its sprites and collisions.
    void endFrame();
    std::vector<hostsim::Ref> controls() const;
    // The sprite's rectangle in the window, cut at its control's edges; none when it shows no
    // picture or is on no control that the window holds.
    std::optional<Rect> spriteRect(hostsim::Ref sprite, const std::vector<hostsim::Ref>& controls);
    void addCells(const hostsim::WindowCopy& copy, const std::vector<hostsim::Ref>& controls, std::vector<Rect>& cells);

    hostsim::Host& host_;
    const void* spriteClass_;
    const void* surfaceControl_;
    FrameRecord last_, next_;
    int copiesSeen_ = 0;          // the serial of the last copy that ended in a frame
    bool endedSinceShown_ = false;  // a NextFrame ended a frame since the window last showed one
    std::deque<Clock::time_point> ends_;  // the frames' ends in the last second
};

}  // namespace livewindow
