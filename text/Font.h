// The font that text is drawn in: a TrueType file built into the program.
#pragma once

#include <cstddef>

namespace text {

// The font file's bytes, the same on every platform: no path is read at run time.
const unsigned char* fontBytes();
size_t fontSize();

}  // namespace text
