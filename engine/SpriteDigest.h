// SpriteDigest: per position of a surface's sprite list, what the last frame left settled of each
// sprite that lay off the view with nothing to erase or draw, so that the next frame can pass such
// a sprite over after reading its position alone, instead of its whole record.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tarnwick {

class SpriteDigest {
public:
    // What a frame noted of the sprite at one position, in four bytes, since the walk reads one
    // for every sprite of the list: the size of its converted image, and its state.
    // - Busy: nothing settled; the frame reads the whole record.
    // - Quiet and dirty: off the view with dirty set and no other flag. Nothing of its record
    //   changes while it stays off the view, wherever it moves.
    // - Quiet and clean: off the view with no flag set, and drawn where it stands. Nothing changes
    //   while it stays there (the place noted with it) and off the view.
    class Entry {
    public:
        static Entry busy() { return Entry(-1, 0); }
        // Sizes beyond 16 bits are not digested: such a sprite stays busy.
        static Entry quiet(int32_t width, int32_t height, bool dirty) {
            if (width < 0 || width > INT16_MAX || height < 0 || height > INT16_MAX) return busy();
            return Entry(static_cast<int16_t>(width), static_cast<int16_t>(dirty ? height : ~height));
        }
        bool isBusy() const { return width_ < 0; }
        bool isClean() const { return height_ < 0; }
        int32_t width() const { return width_; }
        int32_t height() const { return height_ < 0 ? ~height_ : height_; }

    private:
        Entry(int16_t width, int16_t height) : width_(width), height_(height) {}
        int16_t width_;
        int16_t height_;  // complemented for a clean sprite
    };
    struct Place {
        int32_t x, y;
    };

    // The sprites from `position` on are not those noted there any more (the list changed).
    void changedFrom(int position) { valid_ = std::min(valid_, std::max(position, 0)); }
    // The sprite at `position` changed in place (a new picture).
    void changedAt(int position) {
        if (position >= 0 && position < valid_) entries_[static_cast<size_t>(position)] = Entry::busy();
    }

    // A frame over `count` sprites begins: the entries for it, and the places of the clean ones,
    // of which the first `valid` hold what the last frame noted. Until it ends nothing is valid,
    // so that a frame that cannot finish leaves the next one to read every record.
    void begin(int count, int& valid, Entry*& entries, Place*& places) {
        valid = std::min(valid_, count);
        valid_ = 0;
        entries_.resize(static_cast<size_t>(count), Entry::busy());
        places_.resize(static_cast<size_t>(count));
        entries = entries_.data();
        places = places_.data();
    }
    // The frame noted every entry.
    void end(int count) { valid_ = count; }

private:
    std::vector<Entry> entries_;
    std::vector<Place> places_;
    int valid_ = 0;
};

}  // namespace tarnwick
