// ShownSprites: recorded by each frame, kept by attaches and detaches, indexed when first asked.
#include "ShownSprites.h"

#include <algorithm>

#include "engine/Arithmetic.h"

namespace tarnwick {

void ShownSprites::forget() {
    known_ = false;
    indexed_ = false;
    sprites_.clear();
    joined_.clear();
}

void ShownSprites::add(SpriteData* sprite) { sprites_.push_back(sprite); }

void ShownSprites::settle() {
    known_ = true;
    sorted_ = false;
}

void ShownSprites::joined(SpriteData* sprite) {
    if (known_ && sprite->wasOnScreen) joined_.push_back(sprite);
}

void ShownSprites::left(SpriteData* sprite) {
    if (!known_) return;
    // Sorted at the first detach after a frame, not by every frame: most frames have none.
    if (!sorted_) {
        byAddress_.clear();
        for (size_t i = 0; i < sprites_.size(); ++i) byAddress_.emplace_back(sprites_[i], static_cast<int>(i));
        std::sort(byAddress_.begin(), byAddress_.end());
        sorted_ = true;
    }
    auto it = std::lower_bound(byAddress_.begin(), byAddress_.end(), std::make_pair(sprite, 0));
    if (it != byAddress_.end() && it->first == sprite) sprites_[static_cast<size_t>(it->second)] = nullptr;
    std::replace(joined_.begin(), joined_.end(), sprite, static_cast<SpriteData*>(nullptr));
}

// Seen from the view's corner, as drawnRectsOverlap sees them: a write of ScrollX or ScrollY
// between frames moves that corner, and with it which 16-bit rectangles wrap.
void ShownSprites::index(int32_t originX, int32_t originY) {
    rects_.resize(sprites_.size());
    for (size_t i = 0; i < sprites_.size(); ++i)
        if (const SpriteData* s = sprites_[i])
            rects_[i] = rect16(wrapSub(s->drawnX, originX), wrapSub(s->drawnY, originY), s->drawnWidth, s->drawnHeight);
    overlaps_.build(static_cast<int>(sprites_.size()),
                    [&](int i) { return sprites_[static_cast<size_t>(i)] ? &rects_[static_cast<size_t>(i)] : nullptr; });
    originX_ = originX;
    originY_ = originY;
    indexed_ = true;
}

}  // namespace tarnwick
