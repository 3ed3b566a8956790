// ShownSprites: the sprites of a surface that were on screen before its last frame, by where they
// were drawn: the only ones that taking a sprite off the surface can damage, found without a walk
// over the whole list.
#pragma once

#include <utility>
#include <vector>

#include "engine/OverlapIndex.h"
#include "engine/SpriteData.h"

namespace tarnwick {

class ShownSprites {
public:
    // A frame is about to set every sprite's flags afresh: nothing is known until it has finished.
    void forget();
    // Within a frame, once its flags are set: a sprite of the list that was on screen before it.
    void add(SpriteData* sprite);
    // The frame has drawn: from now until the next frame the sprites added are all those of the
    // list that were on screen before it.
    void settle();
    // A sprite joined the list between frames; one that comes from another surface may bring a
    // set wasOnScreen flag with it.
    void joined(SpriteData* sprite);
    // A sprite left the list.
    void left(SpriteData* sprite);

    // Calls visit(u) for every sprite u of the list that was on screen before the last frame and
    // whose drawn rectangle, seen from (originX, originY), may overlap `drawn` (some more than
    // once, some that do not); false when that is not known and the caller must walk the list.
    template <typename Visit>
    bool forCandidates(Rect16 drawn, int32_t originX, int32_t originY, Visit&& visit);

private:
    void index(int32_t originX, int32_t originY);

    bool known_ = false;
    std::vector<SpriteData*> sprites_;  // null where one left
    std::vector<std::pair<SpriteData*, int>> byAddress_;  // positions in sprites_, sorted once asked
    bool sorted_ = false;
    std::vector<SpriteData*> joined_;   // since the last frame, null where one left
    std::vector<Rect16> rects_;         // drawn rectangles as indexed
    bool indexed_ = false;
    int32_t originX_ = 0, originY_ = 0;
    OverlapIndex overlaps_;
};

template <typename Visit>
bool ShownSprites::forCandidates(Rect16 drawn, int32_t originX, int32_t originY, Visit&& visit) {
    if (!known_) return false;
    if (drawn.empty()) return true;  // never drawn, or drawn without a picture: it covered nothing
    if (!indexed_ || originX != originX_ || originY != originY_) index(originX, originY);
    auto at = [&](int i) {
        if (SpriteData* u = sprites_[static_cast<size_t>(i)]) visit(u);
    };
    if (!overlaps_.forCandidates(drawn, at))
        for (int i = 0; i < static_cast<int>(sprites_.size()); ++i) at(i);
    for (SpriteData* u : joined_)
        if (u) visit(u);
    return true;
}

}  // namespace tarnwick
