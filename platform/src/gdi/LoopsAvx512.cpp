// The loops for processors with AVX-512 (its foundation, byte and word, and vector length
// instructions), 64 bytes at a time, and 32 or 16 where a row has less left.
#include "LoopBody.h"

namespace gdi {

extern const LoopSet avx512Loops;
const LoopSet avx512Loops = makeLoopSet<Avx512Kit, Avx2Kit, Ssse3Kit>("avx512");

}  // namespace gdi
