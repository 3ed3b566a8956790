// Counts the allocations made through operator new in the benchmark's process, and those of them
// made outside the benchmark's own program (by the plug-in, the stand-in and what they call),
// where the plug-in shares the program's C++ library, as it does natively.
#pragma once

#include <cstdint>

namespace allocations {

// Allocations made so far, by anyone.
uint64_t made();
// Allocations made so far whose nearest caller outside the C++ and C libraries is not in the
// benchmark's program (the host simulator is linked into it).
uint64_t madeOutsideProgram();
// Whether the counters see the plug-in's allocations in this build.
bool seesPlugin();

}  // namespace allocations
