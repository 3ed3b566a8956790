// followRealTime: the stand-in's clock set from the real one at every PeekMessageA; nothing on Windows.
#include "Clock.h"

#ifndef _WIN32
#include <standin/extras.h>

#include <chrono>
#include <thread>
#endif

namespace demo {

void followRealTime() {
#ifndef _WIN32
    const auto start = std::chrono::steady_clock::now();
    standin::setPeekMessageHook([start](unsigned) {
        const auto now = std::chrono::steady_clock::now();
        standin::setTickCount(static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count()));
        // The loop turns without waiting between frames; a short sleep a turn keeps it off a whole core
        // and costs its pacing less than a millisecond.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    });
#endif
}

}  // namespace demo
