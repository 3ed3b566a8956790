// The one lock of the GDI stand-in, biased towards the thread that makes the calls.
#pragma once

#include <atomic>
#include <cstdint>

namespace gdi {

// One per thread that has owned the lock; recycled when its thread ends, never freed, so that
// a pointer to one never dangles.
struct LockOwner {
    std::atomic<bool> inside{false};  // written by its thread only
    LockOwner* nextFree = nullptr;
};

// This thread's record while it owns or has owned the lock, else null. Initial-exec, so that
// reading it is one load relative to the thread pointer, without a call.
extern __thread LockOwner* thisThreadOwner
    __attribute__((tls_model("initial-exec"), visibility("hidden")));

// Every entry point holds this lock: GDI may be called from any thread. In practice one thread
// makes all the calls, a few hundred thousand a second, and each call is short enough that an
// atomic exchange on entry would be a good part of it. So the lock is biased: a thread that
// takes it many times in a row becomes its owner and from then on takes it with plain stores
// and loads. Any other thread takes it through a mutex and, while there is an owner, an
// asymmetric fence (membarrier) that orders the owner's plain accesses as if it had fenced
// itself; it then takes the bias away, so that two threads taking turns both pay only the
// mutex. Without the system's asymmetric fence there is never an owner.
class GdiLock {
public:
    // Answers this thread's record when it took the lock as the owner, null when through the
    // mutex; unlock wants it back.
    LockOwner* lock() {
        LockOwner* me = thisThreadOwner;
        if (me) {
            me->inside.store(true, std::memory_order_relaxed);
            // The light side of the asymmetric fence: the compiler keeps the order, and a
            // contender's membarrier makes the processor keep it.
            std::atomic_signal_fence(std::memory_order_seq_cst);
            if (state_.load(std::memory_order_acquire) == reinterpret_cast<uintptr_t>(me))
                return me;
            me->inside.store(false, std::memory_order_release);
        }
        lockShared();
        return nullptr;
    }

    void unlock(LockOwner* asOwner) {
        if (asOwner)
            asOwner->inside.store(false, std::memory_order_release);
        else
            unlockShared();
    }

    // At the end of a thread that has owned the lock: its record goes back for another thread.
    void retire(LockOwner* owner);

private:
    void lockShared();
    void unlockShared();
    bool fenceAvailable();

    // The owner's record, with kContended added while a thread holds the lock through the
    // mutex: the owner takes the lock itself only when the word is exactly its record.
    static constexpr uintptr_t kContended = 1;
    std::atomic<uintptr_t> state_{0};
    std::atomic<bool> mutex_{false};
    // The rest only under the mutex.
    const void* lastThread_ = nullptr;  // the thread that last took the mutex, and how often
    uint32_t streak_ = 0;               // it has in a row
    int fence_ = 0;                     // membarrier: 0 not asked yet, 1 usable, -1 not
    LockOwner* freeOwners_ = nullptr;
};

// Constant-initialised, so it serves from the first call on, whatever the order of start-up.
extern GdiLock gdiLock __attribute__((visibility("hidden")));

// Holds the lock for a scope, as every entry point does.
class GdiHold {
public:
    explicit GdiHold(GdiLock& lock) : lock_(lock), asOwner_(lock.lock()) {}
    ~GdiHold() { lock_.unlock(asOwner_); }
    GdiHold(const GdiHold&) = delete;
    GdiHold& operator=(const GdiHold&) = delete;

private:
    GdiLock& lock_;
    LockOwner* asOwner_;
};

}  // namespace gdi
