// PNG writing through stb_image_write, kept in a file of its own (the library's code is not ours).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "PngWriter.h"

namespace hostsim {

bool writePng(const std::string& path, int width, int height, const unsigned char* rgb) {
    return stbi_write_png(path.c_str(), width, height, 3, rgb, width * 3) != 0;
}

}  // namespace hostsim
