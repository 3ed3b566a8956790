// PtrArray: the surface engine's ordered, growable array of pointers it does not own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "host/Records.h"

namespace tarnwick {

// Lives inside host-allocated, zero-filled records: all-zero is the empty array, the owner sets
// growBy, and whoever owns the record calls reset() before the memory goes away.
struct PtrArray {
    // Block sizes are 16-bit signed quantities, so 32767 slots is the most a block can have; the
    // last growth step stops there. A growth or re-size past it, below count, or with a
    // non-positive growBy is refused and reported (false) with the array untouched, rather than
    // wrapping into a short block.
    // Allocation failure throws std::bad_alloc, also leaving the array untouched.
    static constexpr int maxCapacity = 32767;

    int16_t growBy;
    uint8_t unused[2];
    void** items;
    uint16_t count;
    uint16_t capacity;

    // Adds p after the last element, growing the block by growBy slots when it is full.
    // False when the growth is refused; p is then not stored.
    bool append(void* p);

    // Removes element i (0 <= i < count; anything else is ignored), keeping the order of the
    // others. The vacated slot keeps its old pointer. May shrink the block; a failed shrink
    // keeps the larger block, so the removal itself always happens.
    void removeAt(int16_t i) noexcept;

    // The slot itself. For count <= i < capacity, count first becomes i + 1 and the slot's old
    // content is returned. The caller keeps i below capacity; nothing checks it here.
    void*& at(int16_t i) noexcept {
        if (i >= count) {
            count = static_cast<uint16_t>(i + 1);
        }
        return items[i];
    }

    // Re-sizes the block to exactly n slots, keeping the first count elements. False (and no
    // change) when n < count or n > maxCapacity.
    bool setCapacity(int n);

    // Releases the block: items null, count and capacity 0.
    void reset() noexcept;
};

static_assert(std::is_trivial_v<PtrArray> && std::is_standard_layout_v<PtrArray>,
              "PtrArray must be valid when zero-filled by the host");
static_assert(!host::kHostWords || sizeof(PtrArray) == 12);
static_assert(!host::kHostWords || offsetof(PtrArray, growBy) == 0);
static_assert(!host::kHostWords || offsetof(PtrArray, items) == 4);
static_assert(!host::kHostWords || offsetof(PtrArray, count) == 8);
static_assert(!host::kHostWords || offsetof(PtrArray, capacity) == 10);

}  // namespace tarnwick
