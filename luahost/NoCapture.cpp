// --capture in a build without a GIF encoder: it says so.
#include "GifCapture.h"

namespace luahost {

std::unique_ptr<GifCapture> GifCapture::open(const std::string&, int, std::string& why) {
    why = "this build has no GIF encoder";
    return nullptr;
}

}  // namespace luahost
