// GDI objects behind the handles: bitmaps and memory device contexts, and the handle table.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Dib.h"

namespace gdi {

struct Dc;

struct Bitmap {
    HGDIOBJ handle = nullptr;
    Dib dib;
    std::shared_ptr<const ColourTable> table;  // a DIB's own colours, for 1 and 8 bits
    uint8_t* memory = nullptr;  // owned; for DIB sections also the bits handed to the caller
    LONG widthBytes = 0;        // row length as GetObject reports it
    bool isDib = false;
    bool isStock = false;        // the shared 1 x 1 bitmap of fresh contexts, never freed
    Dc* selectedIn = nullptr;    // the one context holding it (not tracked for the stock one)
    bool deletePending = false;  // deleted while selected: freed once deselected
};

struct Dc {
    HDC handle = nullptr;
    Bitmap* bitmap = nullptr;
    COLORREF background = RGB(255, 255, 255);
    COLORREF text = RGB(0, 0, 0);
    uint32_t slot = 0;  // its place in the handle table, kept while it waits for reuse
};

// Every entry point holds this lock: GDI may be called from any thread. In practice one thread
// calls, many thousand times a frame, so taking the lock is one atomic exchange and a waiter
// yields instead of sleeping in the kernel.
class GdiLock {
public:
    void lock() {
        while (held_.exchange(true, std::memory_order_acquire))
            while (held_.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
    void unlock() { held_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> held_{false};
};

// Constant-initialised, so it serves from the first call on, whatever the order of start-up.
extern GdiLock gdiLock;
using GdiHold = std::lock_guard<GdiLock>;

// A handle is a slot index and the slot's generation, so a stale or made-up handle is refused
// instead of reaching freed memory.
struct Slot {
    void* object = nullptr;
    bool isDc = false;
    uint16_t generation = 1;
};

// Everything behind the handles. Made with the first object (under the lock, as every use is)
// and never destroyed, so that a call made while the process winds down still finds it.
struct Registry {
    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    // Deleted contexts with their slots, kept for the next CreateCompatibleDC: the graphics
    // layer makes and deletes two contexts per copy, which then costs no allocation and no
    // search. A reused slot has a new generation, so the old handle stays invalid.
    std::vector<Dc*> spareDcs;
    Bitmap* stock = nullptr;  // the shared 1 x 1 bitmap of fresh contexts
};

// Null until the first object is made; until then no handle is valid.
extern Registry* theRegistry;

// Looked up on every call, so inline.
inline Slot* findSlot(const void* handle) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    if (!theRegistry || (value >> 16) > 0xffff) return nullptr;
    const uint32_t index = static_cast<uint32_t>(value & 0xffff) - 1;
    std::vector<Slot>& slots = theRegistry->slots;
    if (index >= slots.size()) return nullptr;
    Slot& slot = slots[index];
    if (!slot.object || slot.generation != (value >> 16)) return nullptr;
    return &slot;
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
