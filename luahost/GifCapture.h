// --capture: an animated GIF of what the window shows, written frame by frame as the program runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace luahost {

class GifCapture {
public:
    // Every `every`th frame offered goes into the file. Null, with the reason in `why`, when the file
    // cannot be written or the build has no GIF encoder.
    static std::unique_ptr<GifCapture> open(const std::string& path, int every, std::string& why);
    virtual ~GifCapture() = default;
    // A frame of 0xRRGGBB pixels, row by row; the first sets the picture's size, and a frame of
    // another size is left out. False when the file could not be written, with the reason in `why`.
    virtual bool frame(const uint32_t* pixels, int width, int height, std::string& why) = 0;
    // The frames written so far.
    virtual int written() const = 0;
};

}  // namespace luahost
