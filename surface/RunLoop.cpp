// Run and Stop: the animation loop on the window message queue, and the frame it composes.
#include <windows.h>

#include <algorithm>
#include <limits>

#include "SurfaceControl.h"
#include "engine/CollisionMonitor.h"
#include "engine/Frame.h"
#include "engine/Layout.h"
#include "engine/SurfaceEvents.h"
#include "surface/Keyboard.h"

namespace tarnwick {

using host::HostRef;

namespace {

constexpr int kKeyMessagesPerTurn = 64;

// FrameSpeed sixtieths of a second in whole milliseconds. Worked out in 64 bits: a FrameSpeed past
// 21474 would overflow 32-bit arithmetic. One below 0 means a frame on every turn, as 0 does; the
// longest period is the longest that the 32-bit tick count can tell from one in the past (24 days).
int32_t framePeriod(int32_t frameSpeed) {
    const int64_t period = int64_t{frameSpeed} * 100000 / 6000;
    return static_cast<int32_t>(std::clamp<int64_t>(period, 0, std::numeric_limits<int32_t>::max()));
}

// The thread's key state moves only as keyboard messages are taken from the queue. A held key
// repeats some 30 times a second; with one message a turn and frames slower than that, the queue
// would grow and KeyTest would say a key is down long after it was let go, the more so as posted
// messages come before the keyboard's. So each turn where the queue holds keyboard messages first
// takes those (and the characters their translation adds), at most a bound of them against a
// handler that makes more as it takes them; the one message of the turn comes after them.
void takeKeyMessages(MSG& message) {
    if (!((GetQueueStatus(QS_KEY) >> 16) & QS_KEY)) return;
    for (int taken = 0; taken < kKeyMessagesPerTurn; ++taken) {
        if (!PeekMessageA(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) return;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace

void composeFrame(SurfaceData* surface) {
    // A handler that closes the surface ends the frame there: nothing more is raised for it.
    const uint8_t closes = surface->closes;
    renderFrame(surface);
    if (surface->closes != closes) return;
    if (CollisionMonitor* monitor = surface->collisions) monitor->detectCollisions(eventHandler(surface, SurfaceEvent::Collision));
    if (surface->closes != closes) return;
    endFrame(surface);
}

void endFrame(SurfaceData* surface) {
    readKeyboard(surface->keyBits);
    using NextFrame = void (*)(HostRef control);
    if (host::HostFunction handler = eventHandler(surface, SurfaceEvent::NextFrame))
        reinterpret_cast<NextFrame>(handler)(surface->control);
}

void run(HostRef control) {
    SurfaceData* surface = surfaceData(control);
    // A closed surface has nothing to animate, and a loop on it would spin until a Stop that may
    // never come; one closed by a PaintTile handler during the layout below is closed as well.
    if (surface->closed) return;
    const uint8_t closes = surface->closes;
    ensureLayout(surface);
    // A Run from a PaintTile handler while the surface's buffers are being built returns after the
    // layout as one inside an active loop does: its frames would be drawn on a half-painted layer,
    // each repainting it whole from inside its own painting.
    if (surface->running || surface->closes != closes || layoutUnderWay(surface)) return;
    surface->running = 1;
    const int32_t period = framePeriod(surface->frameSpeed);
    // Compared by their difference, so that frames keep their period when the tick count wraps.
    DWORD due = 0;
    bool first = true;
    MSG message;
    // A close ends the loop after its turn too; the loop then clears running itself, so that the
    // surface, opened again, can run again.
    while (surface->running) {
        const DWORD now = GetTickCount();
        if (first || static_cast<int32_t>(now - due) >= 0) {
            first = false;
            due = now + static_cast<DWORD>(period);
            composeFrame(surface);
        }
        takeKeyMessages(message);
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (surface->clickToStop && (GetAsyncKeyState(VK_LBUTTON) & 0x8000)) surface->running = 0;
        if (surface->closes != closes) surface->running = 0;
    }
}

void stop(HostRef control) { surfaceData(control)->running = 0; }

}  // namespace tarnwick
