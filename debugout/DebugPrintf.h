// Formatted writes to the debugger output through a bounded buffer.
#pragma once

namespace quorlin {

constexpr unsigned kDebugBufferSize = 524288;

// Formats like printf and writes the result with OutputDebugStringA. A result that does not fit
// the buffer is written in consecutive pieces of at most kDebugBufferSize - 1 bytes, so nothing
// is lost and the buffer is never overrun.
void debugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace quorlin
