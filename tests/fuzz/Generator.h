// Seeded random steps: the top level of a sequence, and the steps of each handler call and posted call.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "Program.h"

namespace fuzz {

// splitmix64: the same numbers on every platform and compiler.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<uint64_t>(n)); }
    int32_t range(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(next() % (static_cast<uint64_t>(int64_t{hi} - lo) + 1)); }
    bool chance(int percent) { return below(100) < percent; }

private:
    uint64_t state_;
};

// What a body's steps are raised by, which decides the operands they may use.
enum class Context { Posted, PaintTile, NextFrame, Collision };

class Generator {
public:
    // With drops, the program also lets go of what it made, at the top level, before the end.
    Generator(uint64_t seed, int maxLength, bool drops = false);

    Setup setup() const { return setup_; }
    // The next top-level step.
    Step next();
    // The steps of one handler call or posted call; every body has its own stream, so that it does
    // not depend on how many other bodies were made before it.
    std::vector<Step> body(BodyKey key, Context context);

private:
    Step step(Rng& rng, Context context, bool top);
    Op pickOp(Rng& rng, Context context, bool top);
    int32_t pick(Rng& rng, int32_t count, int nilPercent);
    int32_t spriteOperand(Rng& rng, Context context, int nilPercent);

    uint64_t seed_;
    Rng top_;
    Setup setup_;
    std::deque<Step> pending_;
    int nestedBudget_;
    // One sequence in five crowds its surfaces: past the 64 sprites and 16 images that their lists
    // first make room for.
    bool crowded_ = false;
    bool drops_;
    int32_t monitored_ = 0;  // the latest surface that had a Collision handler when it was opened
    int32_t surfaces_ = 0, sprites_ = 0, pictures_ = 0, strings_ = 0, quorlins_ = 0, owners_ = 0;
};

}  // namespace fuzz
