// The plain loops: what every processor here runs (SSE2); the pairs that need byte shuffles go
// pixel by pixel.
#include "LoopBody.h"

namespace gdi {

extern const LoopSet plainLoops;
const LoopSet plainLoops = makeLoopSet<Sse2Kit>("plain");

}  // namespace gdi
