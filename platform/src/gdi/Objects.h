// GDI objects behind the handles: bitmaps and memory device contexts, and the handle table.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

#include "Dib.h"
#include "Lock.h"

namespace gdi {

struct Dc;

// What a handle quota counts, by kind.
enum class Kind : uint8_t { MemoryDc, DibSection, Bitmap };
constexpr int kKinds = 3;

constexpr uint32_t kDefaultQuota = 10000;

// Live objects by kind and in all, and the most there were at once by kind and in all (the last
// entry). The total is kept beside the kinds, so that the quota's test is one comparison.
struct Census {
    uint32_t live[kKinds];
    uint32_t all;
    uint32_t peak[kKinds + 1];
    uint32_t quota;  // 0: the system's default (the registry is zero-filled before any code runs)
};

struct Bitmap {
    HGDIOBJ handle = nullptr;
    Dib dib;
    std::shared_ptr<const ColourTable> table;  // a DIB's own colours, for 1 and 8 bits
    uint8_t* memory = nullptr;  // owned; for DIB sections also the bits handed to the caller
    LONG widthBytes = 0;        // row length as GetObject reports it
    bool isDib = false;
    Dc* selectedIn = nullptr;    // the one context holding it (not tracked for the stock one)
    bool deletePending = false;  // deleted while selected: freed once deselected
};

// The rectangle a context's drawing touched since it was last reset, while accumulation is on.
struct Bounds {
    LONG left = 0, top = 0, right = 0, bottom = 0;  // empty while right <= left
    bool enabled = false;
    // Set by SetBoundsRect, the only way to collect any: a reused context with it clear has none to forget.
    bool touched = false;
};

struct Dc {
    HDC handle = nullptr;
    Bitmap* bitmap = nullptr;
    HGDIOBJ bitmapHandle = nullptr;  // bitmap's handle, at hand without another load
    COLORREF background = RGB(255, 255, 255);
    COLORREF text = RGB(0, 0, 0);
    uint32_t slot = 0;        // its place in the handle table, kept while it waits for reuse
    Dc* nextSpare = nullptr;  // while deleted: the next context waiting for reuse
    Bounds bounds;
};

// Adds a rectangle, already clipped to the bitmap and not empty, to the context's bounds.
inline void addBounds(Dc& dc, LONG x, LONG y, LONG width, LONG height) {
    Bounds& b = dc.bounds;
    if (b.right <= b.left) {
        b.left = x, b.top = y, b.right = x + width, b.bottom = y + height;
        return;
    }
    if (x < b.left) b.left = x;
    if (y < b.top) b.top = y;
    if (x + width > b.right) b.right = x + width;
    if (y + height > b.bottom) b.bottom = y + height;
}

// A handle is a slot index and the slot's generation, so a stale or made-up handle is refused
// instead of reaching freed memory. A slot keeps the whole handle of its object, so that one
// comparison checks index, generation and liveness together.
struct Slot {
    uintptr_t handle = 0;  // 0 while free
    void* object = nullptr;
    uint32_t nextFree = 0;  // while free: 1 + the next free slot, or 0 at the end of the list
    // Of the handle made here next. 0 is skipped, since it would make small handles.
    uint16_t generation = 0;
    bool isDc = false;
};

constexpr uint32_t kSlotCount = 0xfffe;

// Everything behind the handles. Plain zero-filled data with no destructor: it serves from the
// first call on, whatever the order of start-up, and still serves while the process winds down.
// The table is a fixed array, so a lookup is one indexed load; only the pages of slots in use
// are ever touched.
struct Registry {
    Slot slots[kSlotCount];
    uint32_t slotsUsed = 0;  // slots handed out at least once
    uint32_t firstFree = 0;  // 1 + the first slot on the free list, or 0 when the list is empty
    // Deleted contexts, each keeping its slot, for the next CreateCompatibleDC: the graphics
    // layer makes and deletes two contexts per copy, which then costs no allocation and no
    // search. A reused slot has a new generation, so the old handle stays invalid.
    Dc* spareDcs = nullptr;
    Bitmap* stock = nullptr;  // the shared 1 x 1 bitmap of fresh contexts, made with the first, never freed
    Census census;            // the stock bitmap is not among them
};
static_assert(std::is_trivially_destructible_v<Registry>, "the registry outlives every call");

extern Registry registry __attribute__((visibility("hidden")));

// Looked up on every call, so inline.
inline Slot* findSlot(const void* handle) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    const uint32_t index = static_cast<uint32_t>(value & 0xffff) - 1;  // null wraps round
    if (index >= kSlotCount) return nullptr;
    Slot& slot = registry.slots[index];
    return slot.handle == value ? &slot : nullptr;
}

inline Bitmap* findBitmap(HGDIOBJ handle) {
    Slot* slot = findSlot(handle);
    return slot && !slot->isDc ? static_cast<Bitmap*>(slot->object) : nullptr;
}

inline Dc* findDc(HGDIOBJ handle) {
    Slot* slot = findSlot(handle);
    return slot && slot->isDc ? static_cast<Dc*>(slot->object) : nullptr;
}

}  // namespace gdi
