// Offscreen: a bitmap of fixed size and depth with an optional one-bit transparency mask.
#pragma once

#include <windows.h>

#include <cstdint>

#include "host/HostApi.h"

namespace tarnwick {

class OffscreenBase {
public:
    virtual ~OffscreenBase() = default;
};

class Offscreen : public OffscreenBase {
public:
    // A blank bitmap (frame and tile buffers); made through GraphicsOps::newOffscreen.
    Offscreen(int16_t width, int16_t height, int16_t depth);
    // A sprite image drawn from a host picture, with a mask where white is transparent.
    Offscreen(host::HostRef picture, int16_t depth, bool withMask);
    ~Offscreen() override;
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;

    // Hands the 64x64 tile at (x, y) of this bitmap to the PaintTile handler and draws the result back.
    virtual void paintTile(host::HostFunction handler, host::HostRef control, int16_t column, int16_t row,
                           int32_t x, int32_t y);
    // Moves the picture inside the bitmap; the uncovered strip keeps its old pixels.
    virtual void scrollContents(int16_t dx, int16_t dy);
    // True where the image is opaque: the mask is not white there (outside the mask counts as opaque).
    virtual bool pixelAt(int16_t x, int16_t y);

    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    HBITMAP bitmap = nullptr;
    uint8_t hasMask = 0;
    HBITMAP mask = nullptr;
    // False when a GDI call failed while the object was made: it lacks its bitmap, its mask or some
    // of the pixels it was to be drawn with.
    bool complete = true;

    // A sprite image made again from its picture, in place (those who hold it keep it), after it
    // was made incomplete.
    void redrawFrom(host::HostRef picture);

private:
    void drawFrom(host::HostRef picture);
    void buildMask();
};

// Makes a top-down DIB section of the depth asked for; 8 bits use the 6x6x6 colour cube.
HBITMAP createDibBitmap(int32_t width, int32_t height, int32_t depth);

// The process-wide 64x64 picture through which tiles reach the PaintTile handler.
// It lives until the process ends; releaseTilePicture gives it back for a host that stays loaded
// while it lets go of the plug-in's pictures (the next tile makes a new one).
host::HostRef tilePicture();
int32_t tilePictureDepth();
void releaseTilePicture();

}  // namespace tarnwick
