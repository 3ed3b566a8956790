// --record: the keys of KeyTest sampled as the plug-in reads them at each frame, and the live window's clicks.
#include "KeyRecorder.h"

#include <windows.h>

#include <stdexcept>

#include "surface/KeyTable.h"

namespace luahost {

namespace {

// Each virtual key once, by the first name the key table gives it (the keypad's Enter reads as Return).
const char* nameOf(int virtualKey) {
    for (const tarnwick::KeyEntry& k : tarnwick::kKeyTable)
        if (k.virtualKey == virtualKey) return k.name;
    return nullptr;
}

}  // namespace

KeyRecorder::KeyRecorder(const std::string& path, const std::string& script) : file_(std::fopen(path.c_str(), "w")) {
    if (!file_) throw std::runtime_error("--record: cannot write " + path);
    std::fprintf(file_, "# the keys and clicks of a live session of %s, for host.keyScript (tarnwick_play --record)\n", script.c_str());
    std::fflush(file_);
}

KeyRecorder::~KeyRecorder() { std::fclose(file_); }

void KeyRecorder::frameEnds(int frame) {
    BYTE state[256];
    if (!GetKeyboardState(state)) return;
    bool wrote = false;
    for (int vk = 1; vk < 256; ++vk) {
        const uint8_t down = (state[vk] & 0x80) ? 1 : 0;
        if (down == down_[vk]) continue;
        const char* name = nameOf(vk);
        if (!name) continue;
        down_[vk] = down;
        write(frame - 1, name, down != 0);
        wrote = true;
    }
    if (wrote) std::fflush(file_);
}

void KeyRecorder::click(int frame) {
    write(frame, "Button", true);
    write(frame, "Button", false);
    std::fflush(file_);
}

void KeyRecorder::write(int frame, const char* key, bool down) { std::fprintf(file_, "%d %s %s\n", frame, key, down ? "down" : "up"); }

}  // namespace luahost
