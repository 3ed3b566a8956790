// debugPrintf: one formatted write, split into buffer-sized pieces when it is longer.
#include "DebugPrintf.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>

namespace quorlin {

void debugPrintf(const char* format, ...) {
    // On the heap: half a megabyte is too much for the host thread's stack.
    std::unique_ptr<char[]> buffer(new char[kDebugBufferSize]);
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(buffer.get(), kDebugBufferSize, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return;
    }
    if (static_cast<unsigned>(length) < kDebugBufferSize) {
        va_end(again);
        OutputDebugStringA(buffer.get());
        return;
    }
    std::unique_ptr<char[]> whole(new char[static_cast<size_t>(length) + 1]);
    std::vsnprintf(whole.get(), static_cast<size_t>(length) + 1, format, again);
    va_end(again);
    for (size_t start = 0; start < static_cast<size_t>(length); start += kDebugBufferSize - 1) {
        size_t piece = std::min<size_t>(kDebugBufferSize - 1, static_cast<size_t>(length) - start);
        std::memcpy(buffer.get(), whole.get() + start, piece);
        buffer[piece] = '\0';
        OutputDebugStringA(buffer.get());
    }
}

}  // namespace quorlin
