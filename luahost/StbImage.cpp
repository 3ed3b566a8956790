// PNG reading through stb_image, kept in a file of its own (the library's code is not ours).
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
