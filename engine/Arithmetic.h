// 32-bit sums and differences that wrap as the host's integers do, instead of overflowing.
#pragma once

#include <cstdint>

namespace tarnwick {

// Positions come straight from the program (X, Y, ScrollX, ScrollY): any value must be safe.
inline int32_t wrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t wrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

}  // namespace tarnwick
