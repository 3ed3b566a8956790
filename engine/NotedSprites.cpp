// NotedSprites: a frame's notes, with the slots found by address when a sprite leaves.
#include "NotedSprites.h"

#include <algorithm>

namespace tarnwick {

namespace {

// Slots added since the last sort that a departure scans one by one, at least: a sort of the
// tail is due once it outgrows this, or an eighth of the sorted part, whichever is more.
constexpr size_t kUnsortedTail = 32;

}  // namespace

void NotedSprites::forget() {
    known_ = false;
    slots_.clear();
    byAddress_.clear();
    sorted_ = 0;
    framed_ = 0;
}

void NotedSprites::joined(SpriteData* sprite) {
    if (known_) slots_.push_back(sprite);
}

// Sorted at the first departure after a frame, not by every frame: most frames see none.
void NotedSprites::sortTail() {
    for (size_t i = sorted_; i < slots_.size(); ++i) byAddress_.emplace_back(slots_[i], static_cast<int>(i));
    std::sort(byAddress_.begin(), byAddress_.end());
    sorted_ = slots_.size();
}

void NotedSprites::left(SpriteData* sprite) {
    if (!known_) return;
    if (slots_.size() - sorted_ > std::max(kUnsortedTail, sorted_ / 8)) sortTail();
    // A sprite that left and joined again has one slot for each time: only one of them is live.
    for (auto it = std::lower_bound(byAddress_.begin(), byAddress_.end(), std::make_pair(sprite, 0));
         it != byAddress_.end() && it->first == sprite; ++it)
        slots_[static_cast<size_t>(it->second)] = nullptr;
    for (size_t i = sorted_; i < slots_.size(); ++i)
        if (slots_[i] == sprite) slots_[i] = nullptr;
}

}  // namespace tarnwick
