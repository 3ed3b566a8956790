// DrawMarks: the marks passed up the shown sprites through an index of their rectangles.
#include "DrawMarks.h"

namespace tarnwick {

namespace {

// Fewer shown sprites than this are scanned rather than indexed.
constexpr int kIndexFrom = 32;

}  // namespace

void DrawMarks::begin() {
    entries_.clear();
    pending_.clear();
    // Each sprite is marked once at most, so the stack never outgrows the table.
    pending_.reserve(entries_.capacity());
}

int DrawMarks::add(SpriteData* sprite, Rect16 current) {
    entries_.push_back({sprite, current, sprite->priority, sprite->onScreen, sprite->needsDraw});
    return static_cast<int>(entries_.size()) - 1;
}

void DrawMarks::mark(int place) {
    Entry& e = entries_[static_cast<size_t>(place)];
    e.marked = 1;
    e.sprite->needsDraw = 1;
    pending_.push_back(place);
}

void DrawMarks::start(int place) { mark(place); }

// An explicit stack instead of recursion keeps a long chain of stacked sprites off the host
// thread's stack. Nothing here raises an event, so nothing re-enters.
void DrawMarks::finish() {
    if (pending_.empty()) return;
    const int count = static_cast<int>(entries_.size());
    pending_.reserve(entries_.capacity());
    const bool indexed = count >= kIndexFrom;
    if (indexed) index_.build(count, [&](int i) { return &entries_[static_cast<size_t>(i)].current; });
    while (!pending_.empty()) {
        const int i = pending_.back();
        pending_.pop_back();
        const Rect16 below = entries_[static_cast<size_t>(i)].current;
        const int32_t priority = entries_[static_cast<size_t>(i)].priority;
        auto consider = [&](int j) {
            const Entry& above = entries_[static_cast<size_t>(j)];
            if (!above.marked && above.onScreen && above.priority > priority && overlap(above.current, below))
                mark(j);
        };
        if (indexed && index_.forCandidates(below, consider)) continue;
        for (int j = 0; j < count; ++j) consider(j);
    }
}

}  // namespace tarnwick
