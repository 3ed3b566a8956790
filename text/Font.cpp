// The font's bytes, assembled into the program from the file that the build names.
#include "Font.h"

// Read-only data on both object formats; local labels, reached through the names below.
asm(
#ifdef _WIN32
    ".section .rdata,\"dr\"\n"
#else
    ".section .rodata\n"
#endif
    ".balign 16\n"
    "tarnwickFontBytes:\n"
    ".incbin \"" TARNWICK_FONT_FILE "\"\n"
    "tarnwickFontEnd:\n"
    ".text\n");

extern "C" const unsigned char tarnwickFontBytes[] asm("tarnwickFontBytes");
extern "C" const unsigned char tarnwickFontEnd[] asm("tarnwickFontEnd");

namespace text {

const unsigned char* fontBytes() { return tarnwickFontBytes; }
size_t fontSize() { return static_cast<size_t>(tarnwickFontEnd - tarnwickFontBytes); }

}  // namespace text
