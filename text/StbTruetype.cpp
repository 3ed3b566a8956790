// stb_truetype's implementation, compiled once here without our warnings.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
