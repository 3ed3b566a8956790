// --capture through giflib: each frame is the part that changed since the frame before, in 255
// colours of its own (exact when it has no more, else from giflib's median-cut quantizer) and a
// transparent one where nothing changed, so that the memory taken is that of two frames however
// long the run.
#include "GifCapture.h"

#include "Area.h"

#include <gif_lib.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace luahost {

namespace {

// A GIF frame lasts `every` frames of FrameSpeed 1, a sixtieth of a second each, in the format's
// hundredths; the rounding is carried, so that the whole keeps time.
constexpr int kFramesPerSecond = 60;
// The colours of a frame, besides the transparent one.
constexpr int kColours = 255;

class GifFile final : public GifCapture {
public:
    GifFile(GifFileType* gif, int every) : gif_(gif), every_(every) {}
    ~GifFile() override {
        int error = 0;
        EGifCloseFile(gif_, &error);
    }

    bool frame(const uint32_t* pixels, int width, int height, std::string& why) override {
        if (offered_++ % every_ != 0) return true;
        if (previous_.empty()) {
            if (!begin(width, height, why)) return false;
        } else if (width != width_ || height != height_) {
            return true;
        }
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        int left = 0, top = 0, right = width - 1, bottom = height - 1;
        if (written_ > 0 && !changedBox(pixels, left, top, right, bottom)) {
            // Nothing changed: one transparent pixel carries the frame's time.
            left = right = top = bottom = 0;
        }
        const int w = right - left + 1, h = bottom - top + 1;
        // The changed pixels alone are quantized, so that the palette is spent on them.
        red_.clear();
        green_.clear();
        blue_.clear();
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) {
                const size_t i = static_cast<size_t>(y) * width + x;
                if (written_ > 0 && pixels[i] == previous_[i]) continue;
                red_.push_back(static_cast<GifByteType>(pixels[i] >> 16));
                green_.push_back(static_cast<GifByteType>(pixels[i] >> 8));
                blue_.push_back(static_cast<GifByteType>(pixels[i]));
            }
        GifColorType colours[256] = {};
        quantized_.resize(red_.size());
        int colourCount = kColours;
        if (!exactColours(colours) &&
            GifQuantizeBuffer(static_cast<unsigned>(red_.size()), 1, &colourCount, red_.data(), green_.data(), blue_.data(),
                              quantized_.data(), colours) != GIF_OK)
            return failed("the quantizer failed", why);
        // The transparent colour follows those used, and the colour map is no larger than they need,
        // so that the codes of a frame of few colours are short.
        const GifByteType transparent =
            quantized_.empty() ? 0 : static_cast<GifByteType>(*std::max_element(quantized_.begin(), quantized_.end()) + 1);
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.TransparentColor = written_ > 0 ? transparent : NO_TRANSPARENT_COLOR;
        const long long due = static_cast<long long>(written_ + 1) * every_ * 100 / kFramesPerSecond;
        control.DelayTime = static_cast<int>(due - delayed_);
        delayed_ = due;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        ColorMapObject* map = GifMakeMapObject(1 << GifBitSize(transparent + 1), colours);
        if (!map) return failed("no memory for a colour map", why);
        bool ok = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK &&
                  EGifPutImageDesc(gif_, left, top, w, h, false, map) == GIF_OK;
        GifFreeMapObject(map);
        size_t next = 0;
        for (int y = top; ok && y <= bottom; ++y) {
            for (int x = left; x <= right; ++x) {
                const size_t i = static_cast<size_t>(y) * width + x;
                row_[x - left] = written_ > 0 && pixels[i] == previous_[i] ? transparent : quantized_[next++];
            }
            ok = EGifPutLine(gif_, row_.data(), w) == GIF_OK;
        }
        if (!ok) return failed(GifErrorString(gif_->Error), why);
        std::copy(pixels, pixels + count, previous_.begin());
        ++written_;
        return true;
    }

    int written() const override { return written_; }

private:
    bool begin(int width, int height, std::string& why) {
        width_ = width;
        height_ = height;
        previous_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        row_.resize(static_cast<size_t>(width));
        EGifSetGifVersion(gif_, true);
        if (EGifPutScreenDesc(gif_, width, height, 8, 0, nullptr) != GIF_OK) return failed(GifErrorString(gif_->Error), why);
        // Played in a loop, as browsers do with the application extension that asks for it.
        static const char kLoop[] = "NETSCAPE2.0";
        static const GifByteType kForever[] = {1, 0, 0};
        if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
            EGifPutExtensionBlock(gif_, 11, kLoop) != GIF_OK || EGifPutExtensionBlock(gif_, 3, kForever) != GIF_OK ||
            EGifPutExtensionTrailer(gif_) != GIF_OK)
            return failed(GifErrorString(gif_->Error), why);
        return true;
    }

    // A frame of 255 colours or fewer keeps them exactly; false when it has more.
    bool exactColours(GifColorType (&colours)[256]) {
        palette_.clear();
        for (size_t i = 0; i < red_.size(); ++i) {
            const uint32_t rgb = static_cast<uint32_t>(red_[i]) << 16 | static_cast<uint32_t>(green_[i]) << 8 | blue_[i];
            auto [at, added] = palette_.try_emplace(rgb, static_cast<GifByteType>(palette_.size()));
            if (added) {
                if (palette_.size() > kColours) return false;
                colours[at->second] = {red_[i], green_[i], blue_[i]};
            }
            quantized_[i] = at->second;
        }
        return true;
    }

    // The smallest box that holds every pixel changed since the frame before; false when none did.
    bool changedBox(const uint32_t* pixels, int& left, int& top, int& right, int& bottom) const {
        const hostsim::Area changed = hostsim::changedArea(previous_.data(), pixels, width_, height_);
        if (changed.empty()) return false;
        left = changed.left;
        top = changed.top;
        right = changed.right - 1;
        bottom = changed.bottom - 1;
        return true;
    }

    bool failed(const char* what, std::string& why) {
        why = what ? what : "the GIF could not be written";
        return false;
    }

    GifFileType* gif_;
    int every_;
    int width_ = 0, height_ = 0;
    int offered_ = 0, written_ = 0;
    long long delayed_ = 0;
    std::vector<uint32_t> previous_;
    std::vector<GifByteType> red_, green_, blue_, quantized_, row_;
    std::unordered_map<uint32_t, GifByteType> palette_;
};

}  // namespace

std::unique_ptr<GifCapture> GifCapture::open(const std::string& path, int every, std::string& why) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif) {
        why = "cannot write " + path + ": " + GifErrorString(error);
        return nullptr;
    }
    return std::make_unique<GifFile>(gif, every < 1 ? 1 : every);
}

}  // namespace luahost
