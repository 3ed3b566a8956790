// --record and --capture at the end of each frame of the program, and the button of a key script.
#include "Internal.h"

#include <cstdio>
#include <stdexcept>

namespace luahost {

void LuaHost::Impl::startRecording(const std::string& script) {
    if (!options.recordPath.empty()) recorder = std::make_unique<KeyRecorder>(options.recordPath, script);
    if (!options.capturePath.empty()) {
        std::string why;
        capture = GifCapture::open(options.capturePath, options.captureEvery, why);
        if (!capture) throw std::runtime_error("--capture: " + why);
    }
}

void LuaHost::Impl::frameShown() {
    // A frame of the program is a NextFrame of the outermost call: an Update that a handler makes of
    // another surface is part of the frame under way, as the handler's own count has it.
    if (depth != 1) return;
    ++programFrames;
    if (recorder) recorder->frameEnds(programFrames);
    if (capture && host.window()) {
        // The window holds the frame just composed: NextFrame ends it.
        const hostsim::PixelRows rows = host.pixelRows(host.window());
        std::string why;
        if (!capture->frame(rows.pixels, rows.width, rows.height, why)) {
            std::fprintf(stderr, "tarnwick_play: --capture stops after %d frames: %s\n", capture->written(), why.c_str());
            capture.reset();
        }
    }
}

void LuaHost::Impl::liveClick() {
    if (recorder) recorder->click(programFrames);
}

// Down holds the button; up lets it go, but not before a turn of a run loop has seen it down, so
// that a press and a release in one frame are a click to the loop.
void LuaHost::Impl::scriptButton(bool down) {
    ScriptedButton& b = scriptedButton;
    if (!down) {
        if (b.unseen) {
            b.releaseDue = true;
            return;
        }
        ++b.serial;  // a release still posted for an earlier press is this one
        setButton(false);
        return;
    }
    // Pressed again before a turn saw it: still the one press, which that turn will see.
    b.releaseDue = false;
    if (b.unseen) return;
    setButton(true);
    b.unseen = true;
    const uint64_t serial = ++b.serial;
    host.post([this, serial] {
        ScriptedButton& now = scriptedButton;
        if (now.serial != serial) return;
        now.unseen = false;
        if (!now.releaseDue) return;
        now.releaseDue = false;
        host.post([this, serial] {
            if (scriptedButton.serial == serial) setButton(false);
        });
    });
}

}  // namespace luahost
