// PtrArray's growth, shrinking and removal, in fixed steps of growBy slots.
#include "engine/PtrArray.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tarnwick {

bool PtrArray::append(void* p) {
    if (count >= capacity) {
        // Done in int so that a sum past 32767 is seen instead of wrapping: the last step stops
        // at the largest block, so that the 16-bit count can reach it whatever growBy is.
        if (growBy <= 0 || capacity >= maxCapacity || !setCapacity(std::min(capacity + growBy, maxCapacity))) {
            return false;
        }
    }
    items[count] = p;
    ++count;
    return true;
}

void PtrArray::removeAt(int16_t i) noexcept {
    if (i < 0 || i >= count) {
        return;
    }
    const int behind = count - i - 1;
    if (behind > 0) {
        std::memmove(items + i, items + i + 1, static_cast<size_t>(behind) * sizeof(void*));
    }
    --count;
    // The margin of two steps keeps an append/remove pair at a step boundary from re-allocating.
    if (growBy > 0 && capacity - count > 2 * growBy) {
        try {
            setCapacity((count / growBy + 1) * growBy);
        } catch (const std::bad_alloc&) {
            // The element is already gone; a block larger than needed is still a valid block.
        }
    }
}

bool PtrArray::setCapacity(int n) {
    if (n == capacity) {
        return true;
    }
    if (n < count || n > maxCapacity) {
        return false;
    }
    // Allocated before anything changes, so a throwing allocator leaves the array as it was.
    void** block = n > 0 ? new void*[static_cast<size_t>(n)] : nullptr;
    if (count > 0) {
        std::memcpy(block, items, count * sizeof(void*));
    }
    delete[] items;
    items = block;
    capacity = static_cast<uint16_t>(n);
    return true;
}

void PtrArray::reset() noexcept {
    delete[] items;
    items = nullptr;
    count = 0;
    capacity = 0;
}

}  // namespace tarnwick
