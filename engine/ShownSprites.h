// ShownSprites: the sprites of a surface that were on screen before its last frame, by where they
// were drawn: the only ones that taking a sprite off the surface can damage, found without a walk
// over the whole list.
#pragma once

#include <utility>
#include <vector>

#include "engine/NotedSprites.h"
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

    NotedSprites members_;
    std::vector<Rect16> rects_;  // drawn rectangles of the frame's sprites as indexed
    bool indexed_ = false;
    int32_t originX_ = 0, originY_ = 0;
    OverlapIndex overlaps_;
};

template <typename Visit>
bool ShownSprites::forCandidates(Rect16 drawn, int32_t originX, int32_t originY, Visit&& visit) {
    if (!members_.known()) return false;
    if (drawn.empty()) return true;  // never drawn, or drawn without a picture: it covered nothing
    if (!indexed_ || originX != originX_ || originY != originY_) index(originX, originY);
    const std::vector<SpriteData*>& slots = members_.slots();
    const int framed = static_cast<int>(members_.framed());
    auto at = [&](int i) {
        if (SpriteData* u = slots[static_cast<size_t>(i)]) visit(u);
    };
    if (!overlaps_.forCandidates(drawn, at))
        for (int i = 0; i < framed; ++i) at(i);
    for (size_t i = members_.framed(); i < slots.size(); ++i)  // those that joined since
        if (slots[i]) visit(slots[i]);
    return true;
}

}  // namespace tarnwick
