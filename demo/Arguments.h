// The command-line numbers of the demo's programs (the demo and the soak).
#pragma once

#include <cstdlib>

namespace demo {

// A whole number of decimal digits, from `low` up to 10^9; false (value untouched) for anything else.
inline bool wholeNumber(const char* text, int low, int& value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < low || v > 1000000000) return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace demo
