// The loops for processors with SSSE3's byte shuffles, 16 bytes at a time.
#include "LoopBody.h"

namespace gdi {

extern const LoopSet ssse3Loops;
const LoopSet ssse3Loops = makeLoopSet<Ssse3Kit>("ssse3");

}  // namespace gdi
