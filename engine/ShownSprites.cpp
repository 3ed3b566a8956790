// ShownSprites: recorded by each frame, kept by attaches and detaches, indexed when first asked.
#include "ShownSprites.h"

#include "engine/Arithmetic.h"

namespace tarnwick {

void ShownSprites::forget() {
    members_.forget();
    indexed_ = false;
}

void ShownSprites::add(SpriteData* sprite) { members_.add(sprite); }

void ShownSprites::settle() { members_.settle(); }

void ShownSprites::joined(SpriteData* sprite) {
    if (sprite->wasOnScreen) members_.joined(sprite);
}

void ShownSprites::left(SpriteData* sprite) { members_.left(sprite); }

// Seen from the view's corner, as drawnRectsOverlap sees them: a write of ScrollX or ScrollY
// between frames moves that corner, and with it which 16-bit rectangles wrap.
void ShownSprites::index(int32_t originX, int32_t originY) {
    const std::vector<SpriteData*>& slots = members_.slots();
    const size_t framed = members_.framed();
    rects_.resize(framed);
    for (size_t i = 0; i < framed; ++i)
        if (const SpriteData* s = slots[i])
            rects_[i] = rect16(wrapSub(s->drawnX, originX), wrapSub(s->drawnY, originY), s->drawnWidth, s->drawnHeight);
    overlaps_.build(static_cast<int>(framed),
                    [&](int i) { return slots[static_cast<size_t>(i)] ? &rects_[static_cast<size_t>(i)] : nullptr; });
    originX_ = originX;
    originY_ = originY;
    indexed_ = true;
}

}  // namespace tarnwick
