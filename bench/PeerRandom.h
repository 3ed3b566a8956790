// The pygame peers' random generator and a millisecond clock, shared by the scale scenes so that they place their discs as the peers do.
#pragma once

#include <chrono>
#include <cstdint>

namespace benchpeer {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// The generator of anchors-perf/scale/pg_scale.py and bench/pg_scroll.py.
struct PeerRandom {
    uint32_t seed = 7;
    int next(int k) {
        seed = static_cast<uint32_t>((uint64_t{seed} * 1103515245u + 12345u) % 2147483648u);
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(k));
    }
};

}  // namespace benchpeer
