// The loops for processors with AVX2, 32 bytes at a time, and 16 where a row has less left.
#include "LoopBody.h"

namespace gdi {

extern const LoopSet avx2Loops;
const LoopSet avx2Loops = makeLoopSet<Avx2Kit, Ssse3Kit>("avx2");

}  // namespace gdi
