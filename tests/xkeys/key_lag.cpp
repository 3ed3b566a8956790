// key_lag: the host's real window with a SpriteSurface, which has the keyboard while Run pumps the
// queue; prints, frame by frame, what KeyTest says of the left arrow against the key's physical state.
//
// usage: key_lag TITLE FRAMESPEED FRAME_MS
// FRAME_MS is how long each NextFrame takes (a game's own work), so that frames can come slower
// than keys repeat. Prints "ready" once the loop runs, then one line a frame once the key has gone
// down: "frame N keytest K physical P", and ends a second after the key is seen up again (or after
// 40 s without the key), with a summary line:
//   "summary held H gaps G lag L lag_ms T repeats R"
// H: frames from the first in which KeyTest said down to the last before the key was let go;
// G: frames among those in which KeyTest said up; L: frames from the release on in which KeyTest
// still said down; T: milliseconds from the first frame that saw the key up physically to the first
// in which KeyTest did; R: the key's repeats that the thread took from its queue.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "HostSim.h"

namespace {

constexpr int kLeftArrow = 123;  // the host's key code

// The key repeats that the thread took from its queue (the keyboard's autorepeat at work).
int gRepeats = 0;
LRESULT CALLBACK countRepeats(int code, WPARAM wParam, LPARAM lParam) {
    const MSG* message = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && message->message == WM_KEYDOWN && (message->lParam & (1 << 30)))
        ++gRepeats;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The game's own work in a frame: the clock, not the processor, so that the emulator's speed
// changes nothing.
void spend(DWORD ms) {
    if (ms) Sleep(ms);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: key_lag TITLE FRAMESPEED FRAME_MS\n");
        return 2;
    }
    const int frameSpeed = std::atoi(argv[2]);
    const DWORD frameMs = static_cast<DWORD>(std::atoi(argv[3]));
    setvbuf(stdout, nullptr, _IONBF, 0);

    hostsim::Host host;
    host.openWindow(64, 64, argv[1], hostsim::Host::WindowKind::Real);
    if (!host.windowLive()) {
        std::fprintf(stderr, "key_lag: no real window: %s\n", host.windowNote().c_str());
        return 1;
    }
    HWND window = static_cast<HWND>(host.realWindow());
    SetForegroundWindow(window);
    SetFocus(window);
    HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, countRepeats, nullptr, GetCurrentThreadId());
    host.loadPlugin("tarnwick");
    hostsim::Ref control = host.newInstance("SpriteSurface");
    host.setBounds(control, 0, 0, 64, 64);
    host.behave(control, host::kOpenSlot);
    host.set(control, "FrameSpeed", frameSpeed);

    enum class Phase { Waiting, Held, Released } phase = Phase::Waiting;
    int frame = 0, held = 0, gaps = 0, lag = 0;
    bool keyTestSawIt = false, keyTestUp = false;
    DWORD start = GetTickCount(), releasedAt = 0, lagMs = 0;
    host.onEvent(control, "NextFrame", [&](const std::vector<intptr_t>&) {
        ++frame;
        if (frame == 1) std::printf("ready\n");
        const bool keyTest = host.call(control, "KeyTest", {kLeftArrow}) != 0;
        const bool physical = (GetAsyncKeyState(VK_LEFT) & 0x8000) != 0;
        const DWORD now = GetTickCount();
        if (phase == Phase::Waiting && (physical || keyTest)) phase = Phase::Held;
        if (phase == Phase::Held && !physical && keyTestSawIt) {
            phase = Phase::Released;
            releasedAt = now;
        }
        if (phase != Phase::Waiting) std::printf("frame %d keytest %d physical %d\n", frame, keyTest, physical);
        if (phase == Phase::Held) {
            keyTestSawIt = keyTestSawIt || keyTest;
            if (keyTestSawIt) {
                ++held;
                if (!keyTest) ++gaps;
            }
        }
        if (phase == Phase::Released && !keyTestUp) {
            if (keyTest) ++lag;
            else {
                keyTestUp = true;
                lagMs = now - releasedAt;
            }
        }
        const bool done = phase == Phase::Released && keyTestUp && now - releasedAt > 1000 + lagMs;
        if (done || now - start > 40000) host.call(control, "Stop");
        spend(frameMs);
    });
    host.call(control, "Run");
    if (!keyTestUp) std::printf("no release seen\n");
    if (hook) UnhookWindowsHookEx(hook);
    std::printf("summary held %d gaps %d lag %d lag_ms %lu repeats %d\n", held, gaps, lag, static_cast<unsigned long>(lagMs), gRepeats);
    host.behave(control, host::kCloseSlot);
    host.release(control);
    const std::string report = host.report();
    if (!report.empty()) {
        std::printf("lock report: %s\n", report.c_str());
        return 1;
    }
    return keyTestUp ? 0 : 1;
}
