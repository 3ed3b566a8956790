// Pictures, graphics objects and the window: the host's drawing side, built on GDI DIB sections.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "HostSim.h"
#include "Platform.h"
#include "PngWriter.h"
#include "Surface.h"

namespace hostsim {

namespace {

// The entries are plain functions whose signatures carry no host, so they reach the running one
// through here.
Host& h() { return Host::current(); }

// Null for a ref that is not live and for one of another kind; the kind is checked before the cast
// because memory is untyped.
Surface* pictureSurface(Ref picture) {
    const Host::Object* o = h().object(picture);
    return o && o->kind == Host::Kind::Picture ? static_cast<Surface*>(o->memory) : nullptr;
}

Graphics* graphicsOf(Ref graphics) {
    const Host::Object* o = h().object(graphics);
    return o && o->kind == Host::Kind::Graphics ? static_cast<Graphics*>(o->memory) : nullptr;
}

// A picture's or a graphics object's pixels.
Surface* surfaceOf(Ref ref) {
    // A graphics object has no pixels of its own: it points at its picture's surface, so drawing
    // through either ref changes the same bits.
    if (Surface* s = pictureSurface(ref)) return s;
    if (Graphics* g = graphicsOf(ref)) return g->surface;
    return nullptr;
}

// Throws where the plugin entries report an error and return. Every direct access to the bits
// starts here, because the flush and the read-back must come before the first pixel is touched.
Surface* requireSurface(Ref ref) {
    Surface* s = surfaceOf(ref);
    if (!s) throw std::invalid_argument("not a live picture or graphics object");
    GdiFlush();  // GDI may batch drawing; the bits are read and written directly here
    // The real window's pixels are what its context shows, not what memory last held.
    if (ref == h().window() && h().windowLive()) h().readWindowBack();
    return s;
}

// --- host entries ---

Ref newPictureEntry(int32_t width, int32_t height, int32_t depth) {
    // Counted before any check, so refused requests count too.
    h().countNewPicture();
    // Stricter than Host::newPicture, which accepts a width or height of 0: here 0x10 gives null,
    // and so does 32768x10.
    if (h().newPictureFails() || width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
    Ref picture = h().newPicture(width, height);
    if (picture) {
        // The depth is only recorded; the surface has 32 bits per pixel whatever was asked.
        pictureSurface(picture)->depthAsked = depth;
        h().notePluginPicture(picture);
    }
    return picture;
}

// Fills the caller's record and raises the picture's lock count, which unlockPictureDescription
// lowers again. A failed call leaves both untouched.
void lockPictureDescription(Ref picture, host::PictureDescription* description) {
    Surface* s = pictureSurface(picture);
    if (!s || !description) return h().error("lockPictureDescription without a live picture and a record");
    description->unused[0] = description->unused[1] = 0;
    description->width = s->width;
    description->height = s->height;
    ++s->descriptionLocks;
}

void unlockPictureDescription(Ref picture) {
    Surface* s = pictureSurface(picture);
    if (!s) return h().error("unlockPictureDescription without a live picture");
    // The count drops first, so an unlock at 0 gives -1 and is reported.
    if (--s->descriptionLocks < 0) h().error("unlockPictureDescription without a lock");
}

// Draws the picture at its own size at the rectangle's top-left corner, cut at the rectangle.
void drawPicturePrimitive(void* dc, Ref picture, const host::HostRect* rect, int32_t) {
    Surface* s = pictureSurface(picture);
    if (!s || !rect) return h().error("drawPicturePrimitive without a live picture and a rectangle");
    if (!dc) return;
    // The smaller of picture and rectangle, never stretched: a picture 100 wide in a rectangle
    // from left 10 to right 50 draws its first 40 columns. A reversed rectangle gives a negative
    // size, which the next check turns into drawing nothing.
    int width = std::min(s->width, rect->right - rect->left);
    int height = std::min(s->height, rect->bottom - rect->top);
    if (width <= 0 || height <= 0) return;
    BitBlt(static_cast<HDC>(dc), rect->left, rect->top, width, height, s->dc, 0, 0, SRCCOPY);
}

Ref pluginPictureGraphicsGetter(Ref picture) {
    // Checked first because Host::pictureGraphics throws for a ref that is not a live picture,
    // while this entry answers null.
    if (!pictureSurface(picture) || h().pictureGraphicsFails()) return nullptr;
    return h().pictureGraphics(picture);
}

// An ordinary graphics object hands out its surface's memory context; the window's goes through
// windowGraphicsDC instead.
void* REALGraphicsDC(Ref graphics) {
    Graphics* g = graphicsOf(graphics);
    if (!g) {
        h().error("REALGraphicsDC without a live graphics object");
        return nullptr;
    }
    if (graphics == h().window()) {
        // Comes before the possible refusal, so a refused request is counted as well.
        h().countWindowDCRequest();
        // The window's context can be refused, as the system's can when it runs short.
        if (windowDCFails()) return nullptr;
        return h().windowGraphicsDC();
    }
    return g->surface->dc;
}

Ref REALGetControlGraphics(Ref control) {
    const Host::Object* o = h().object(control);
    if (!o || !o->isControl) {
        h().error("REALGetControlGraphics for a non-control");
        return nullptr;
    }
    // Controls have no graphics of their own: each one gets the window's object.
    return h().window();
}

}  // namespace

// The structure comes from calloc, so fields not set below stay zero. Bits are null when the
// system makes no bitmap, as for a width or height of 0; the caller has to check.
Surface* makeSurface(int width, int height) {
    auto* s = static_cast<Surface*>(std::calloc(1, sizeof(Surface)));
    s->width = width;
    s->height = height;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows run from the top down. With 4 bytes per pixel there is no
    // row padding either, so pixel (x, y) is bits[y * width + x], which all the direct access
    // relies on.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    s->bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    s->bits = static_cast<uint32_t*>(bits);
    s->dc = CreateCompatibleDC(nullptr);
    if (s->bitmap && s->dc) s->previous = SelectObject(s->dc, s->bitmap);
    // New pictures start white.
    if (s->bits) std::fill(s->bits, s->bits + static_cast<size_t>(width) * height, 0x00FFFFFFu);
    return s;
}

// Frees the GDI objects but not the structure, so newPicture's failure path calls std::free
// itself.
void destroySurface(Surface* s) {
    if (s->dc) {
        // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
        // in first.
        if (s->previous) SelectObject(s->dc, s->previous);
        DeleteDC(s->dc);
    }
    if (s->bitmap) DeleteObject(s->bitmap);
}

// The cast to void* drops the signatures, so the compiler cannot notice when one no longer matches
// what a plugin calls under that name.
void registerPictureEntries(Host& host) {
    host.addEntry("newPicture", reinterpret_cast<void*>(&newPictureEntry));
    host.addEntry("lockPictureDescription", reinterpret_cast<void*>(&lockPictureDescription));
    host.addEntry("unlockPictureDescription", reinterpret_cast<void*>(&unlockPictureDescription));
    host.addEntry("drawPicturePrimitive", reinterpret_cast<void*>(&drawPicturePrimitive));
    host.addEntry("pluginPictureGraphicsGetter", reinterpret_cast<void*>(&pluginPictureGraphicsGetter));
    host.addEntry("REALGraphicsDC", reinterpret_cast<void*>(&REALGraphicsDC));
    host.addEntry("REALGetControlGraphics", reinterpret_cast<void*>(&REALGetControlGraphics));
}

// A picture may be empty (0 pixels wide or high): it then has no pixels to draw or read.
Ref Host::newPicture(int width, int height) {
    if (width < 0 || height < 0) return nullptr;
    Surface* s = makeSurface(width, height);
    // Missing bits are a failure only if there should be pixels: 0x5 goes on with null bits, 10x5
    // is given up.
    if (!s->bits && width > 0 && height > 0) {
        destroySurface(s);
        std::free(s);
        return nullptr;
    }
    Ref picture = adopt(Kind::Picture, s, [s] { destroySurface(s); }, "picture " + std::to_string(width) + "x" + std::to_string(height));
    return picture;
}

// Outside the picture this does nothing, whereas picturePixel throws std::out_of_range.
void Host::setPicturePixel(Ref picture, int x, int y, uint32_t rgb) { fillRect(picture, x, y, 1, 1, rgb); }

uint32_t Host::picturePixel(Ref picture, int x, int y) const { return pixel(picture, x, y); }

void Host::fillPicture(Ref picture, const std::function<uint32_t(int, int)>& colourAt) {
    Surface* s = requireSurface(picture);
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x) s->bits[static_cast<size_t>(y) * s->width + x] = colourAt(x, y) & 0xFFFFFF;
    if (picture == window_) showWindowArea(0, 0, s->width, s->height);
}

int Host::descriptionLocks(Ref picture) const {
    Surface* s = pictureSurface(picture);
    return s ? s->descriptionLocks : 0;
}

// Each call makes a new graphics object on the same surface. The lock keeps the picture, and so
// the borrowed surface pointer, alive until the graphics object's cleanup releases it.
Ref Host::pictureGraphics(Ref picture) {
    Surface* s = pictureSurface(picture);
    if (!s) throw std::invalid_argument("not a live picture");
    auto* g = static_cast<Graphics*>(std::calloc(1, sizeof(Graphics)));
    g->surface = s;
    g->owner = picture;
    lock(picture);
    return adopt(Kind::Graphics, g, [this, picture] { release(picture); }, "graphics of a picture");
}

void Host::fillRect(Ref graphics, int x, int y, int width, int height, uint32_t rgb) {
    Surface* s = requireSurface(graphics);
    // In 64 bits, and nothing at all for a rectangle wholly outside, which would give x1 < x0.
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t{x} + width, s->width), y1 = std::min<int64_t>(int64_t{y} + height, s->height);
    // A surface 100 wide and a rectangle at x 150, width 10, give x0 = 150 and x1 = 100, a
    // backward range for std::fill. Rows need no such check, as the loop then simply does not run.
    if (x1 <= x0) return;
    for (int64_t row = y0; row < y1; ++row)
        std::fill(s->bits + static_cast<size_t>(row) * s->width + x0, s->bits + static_cast<size_t>(row) * s->width + x1,
                  rgb & 0xFFFFFF);
    if (graphics == window_)
        showWindowArea(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0));
}

// Copies pixels one to one, without blending or scaling.
void Host::drawPicture(Ref graphics, Ref picture, int x, int y) {
    Surface* to = requireSurface(graphics);
    Surface* from = requireSurface(picture);
    for (int row = 0; row < from->height; ++row)
        for (int col = 0; col < from->width; ++col) {
            const int64_t tx = int64_t{x} + col, ty = int64_t{y} + row;  // past INT_MAX for a picture far right
            // Clipped per pixel: at x = -2 the source columns 0 and 1 are skipped and column 2
            // lands in column 0.
            if (tx < 0 || ty < 0 || tx >= to->width || ty >= to->height) continue;
            to->bits[static_cast<size_t>(ty) * to->width + tx] = from->bits[static_cast<size_t>(row) * from->width + col];
        }
    if (graphics == window_) showWindowArea(x, y, from->width, from->height);
}

uint32_t Host::pixel(Ref graphics, int x, int y) const {
    Surface* s = requireSurface(graphics);
    if (x < 0 || y < 0 || x >= s->width || y >= s->height) throw std::out_of_range("pixel outside");
    // The top byte is no part of the colour and GDI drawing may leave anything in it, so it is
    // masked off.
    return s->bits[static_cast<size_t>(y) * s->width + x] & 0xFFFFFF;
}

std::vector<uint32_t> Host::pixels(Ref ref) const {
    Surface* s = requireSurface(ref);
    std::vector<uint32_t> all(s->bits, s->bits + static_cast<size_t>(s->width) * s->height);
    for (uint32_t& p : all) p &= 0xFFFFFF;
    return all;
}

// Takes the order pixels() returns: row by row from the top, with exactly width * height values.
void Host::setPixels(Ref ref, const std::vector<uint32_t>& rgb) {
    Surface* s = requireSurface(ref);
    if (rgb.size() != static_cast<size_t>(s->width) * s->height) throw std::invalid_argument("wrong pixel count");
    std::copy(rgb.begin(), rgb.end(), s->bits);
    if (ref == window_) showWindowArea(0, 0, s->width, s->height);
}

// Unlike REALGraphicsDC, this neither counts a window request nor asks windowDCFails, and a dead
// ref throws.
void* Host::deviceContext(Ref ref) const {
    Surface* s = requireSurface(ref);
    return ref == window_ ? Host::current().windowGraphicsDC() : s->dc;
}

// Hands out the surface's own memory, not a copy: it is valid only while the surface lives, the
// top bytes are unmasked, and writes through it do not call showWindowArea.
PixelRows Host::pixelRows(Ref ref) {
    Surface* s = requireSurface(ref);
    return {s->bits, s->width, s->height};
}

std::vector<Ref> Host::livePluginPictures() const {
    std::vector<Ref> live;
    for (Ref ref : liveObjects())
        if (const Object* o = object(ref); o && o->kind == Kind::Picture && o->madeByPlugin) live.push_back(ref);
    return live;
}

// The size alone needs no pixels read back.
int Host::width(Ref ref) const {
    if (Surface* s = surfaceOf(ref)) return s->width;
    // Reached only without a surface, so that requireSurface throws its usual exception.
    return requireSurface(ref)->width;
}
int Host::height(Ref ref) const {
    if (Surface* s = surfaceOf(ref)) return s->height;
    return requireSurface(ref)->height;
}

bool Host::savePng(Ref ref, const std::string& path) const {
    Surface* s = requireSurface(ref);
    std::vector<unsigned char> rgb(static_cast<size_t>(s->width) * s->height * 3);
    for (size_t i = 0; i < static_cast<size_t>(s->width) * s->height; ++i) {
        // Unpacks 0xRRGGBB into the byte order writePng expects: 0x112233 becomes 0x11, 0x22,
        // 0x33. Rows follow each other without padding, matching its stride of width * 3.
        rgb[i * 3] = static_cast<unsigned char>(s->bits[i] >> 16);
        rgb[i * 3 + 1] = static_cast<unsigned char>(s->bits[i] >> 8);
        rgb[i * 3 + 2] = static_cast<unsigned char>(s->bits[i]);
    }
    return writePng(path, s->width, s->height, rgb.data());
}

}  // namespace hostsim
