// NotedSprites: sprites of a surface's list that its last frame noted (those it left on screen, or
// those on screen before it), kept in step with the attaches and detaches since, so that they are
// found again at the cost of their number rather than of the whole list.
#pragma once

#include <utility>
#include <vector>

#include "engine/SpriteData.h"

namespace tarnwick {

class NotedSprites {
public:
    // A frame is about to note the sprites afresh: nothing is known until it settles.
    void forget();
    // Within a frame: a sprite of the list, in list order.
    void add(SpriteData* sprite) { slots_.push_back(sprite); }
    // The frame has noted every sprite it meant to.
    void settle() {
        known_ = true;
        framed_ = slots_.size();
    }
    bool known() const { return known_; }
    // A sprite that the frame would have noted joined the list since (nothing while unknown).
    void joined(SpriteData* sprite);
    // A sprite left the list: it is never visited again.
    void left(SpriteData* sprite);

    // Calls visit(sprite) for every noted sprite still in the list, those of the frame in list
    // order, then those that joined since, in the order they joined; false while unknown.
    template <typename Visit>
    bool forEach(Visit&& visit) const;

    // The frame's sprites in list order, then those that joined since; null where one left.
    const std::vector<SpriteData*>& slots() const { return slots_; }
    // How many of the slots the frame noted (the rest joined after it).
    size_t framed() const { return framed_; }

private:
    void sortTail();

    bool known_ = false;
    std::vector<SpriteData*> slots_;                 // null where one left
    size_t framed_ = 0;
    std::vector<std::pair<SpriteData*, int>> byAddress_;  // slots_[0, sorted_) by address
    size_t sorted_ = 0;
};

template <typename Visit>
bool NotedSprites::forEach(Visit&& visit) const {
    if (!known_) return false;
    for (SpriteData* s : slots_)
        if (s) visit(s);
    return true;
}

}  // namespace tarnwick
