// DrawMarks: marking sprites to be drawn again together with the on-screen sprites of higher
// priority over them (markSpriteAndAbove, for many sprites at once), over a table of the shown
// sprites that the surface keeps between uses.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/OverlapIndex.h"
#include "engine/Rect16.h"
#include "engine/SpriteData.h"

namespace tarnwick {

class DrawMarks {
public:
    // Starts a table; its memory stays from one use to the next.
    void begin();
    // Adds a sprite of the list, in any order, with its current rectangle; answers its place.
    // Only on-screen sprites can be marked from another, so only those (and the sprites that
    // start a marking) need a place.
    int add(SpriteData* sprite, Rect16 current);
    // Marks the sprite at `place` and passes the mark on from it, even when it was marked before.
    void start(int place);
    // Passes every started mark on: each on-screen sprite of the table of a strictly higher
    // priority, not yet marked and overlapping a sprite that passes a mark on, is marked and
    // passes it on in turn. Which sprites end up marked depends neither on the order of the starts
    // nor on that of the table.
    void finish();

private:
    struct Entry {
        SpriteData* sprite;
        Rect16 current;
        int32_t priority;
        uint8_t onScreen;
        uint8_t marked;  // mirrors needsDraw
    };
    void mark(int place);

    std::vector<Entry> entries_;
    std::vector<int> pending_;
    OverlapIndex index_;
};

}  // namespace tarnwick
