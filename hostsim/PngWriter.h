// PNG files of 8-bit RGB pixels.
#pragma once

#include <string>

namespace hostsim {

bool writePng(const std::string& path, int width, int height, const unsigned char* rgb);

}  // namespace hostsim
