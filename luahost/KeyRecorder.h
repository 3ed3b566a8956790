// --record: the keys and clicks of a live session written as a key script that host.keyScript plays again.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace luahost {

// Lines "FRAME KEY down|up" in the frame numbering of a script's NextFrame handler, written as the
// run goes. KeyTest answers from the keys read just before NextFrame, so a key that frame N+1 reads
// down went down after frame N's handler: a key script plays frame N's steps in that handler, and
// KeyTest sees them from frame N+1 on, as it saw the keyboard. Keys held before the first frame
// are steps of frame 0.
class KeyRecorder {
public:
    // Throws std::runtime_error when the file cannot be written.
    KeyRecorder(const std::string& path, const std::string& script);
    ~KeyRecorder();
    KeyRecorder(const KeyRecorder&) = delete;
    KeyRecorder& operator=(const KeyRecorder&) = delete;

    // As NextFrame of frame `frame` (from 1) begins: the keys of KeyTest, as the plug-in has just read them.
    void frameEnds(int frame);
    // A click in the live window after `frame` frames: pressed and let go in that frame's handler,
    // so that the run loop's turn after it sees the button, as it saw the click.
    void click(int frame);

private:
    void write(int frame, const char* key, bool down);
    FILE* file_;
    uint8_t down_[256] = {};
};

}  // namespace luahost
