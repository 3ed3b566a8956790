// The biased lock's shared path: the mutex, the asymmetric fence, and handing the bias on.
#include "Lock.h"

#include <cstdlib>
#include <thread>

#if defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace gdi {

__thread LockOwner* thisThreadOwner = nullptr;
GdiLock gdiLock;

namespace {

// Turns in a row through the mutex that make a thread the owner. A thread calling now and then
// amid another's many calls so costs one fence of its own, and the busy thread at most this
// many calls through the mutex before it owns the lock again.
constexpr uint32_t kBiasAfter = 1024;

// A thread that has ended, or is ending, never owns the lock again: a call from a late
// destructor takes the mutex.
__thread bool threadRetired = false;

// Gives the thread's record back when the thread ends; armed when the thread first owns.
struct OwnerRelease {
    bool armed = false;
    ~OwnerRelease() {
        threadRetired = true;
        if (armed && thisThreadOwner) gdiLock.retire(thisThreadOwner);
    }
};
thread_local OwnerRelease ownerRelease;

#if defined(__linux__) && defined(__NR_membarrier)
bool registerFence() {
    return syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
}
// Every running thread of the process passes a full barrier before this returns. Once
// registered (a forked child inherits the registration) it cannot fail, and going on without
// it would let two threads in at once.
void heavyFence() {
    if (syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0) std::abort();
}
#else
bool registerFence() { return false; }
void heavyFence() {}  // never needed: without the registration no thread owns the lock
#endif

}  // namespace

bool GdiLock::fenceAvailable() {
    if (fence_ == 0) fence_ = registerFence() ? 1 : -1;
    return fence_ > 0;
}

void GdiLock::lockShared() {
    while (mutex_.exchange(true, std::memory_order_acquire))
        while (mutex_.load(std::memory_order_relaxed)) std::this_thread::yield();
    // Only a holder of the mutex writes the word, so plain stores serve.
    auto* owner = reinterpret_cast<LockOwner*>(state_.load(std::memory_order_relaxed));
    state_.store(reinterpret_cast<uintptr_t>(owner) | kContended, std::memory_order_relaxed);
    LockOwner* me = thisThreadOwner;
    if (owner && owner != me) {
        // After the fence the owner either sees kContended on its way in, or shows inside.
        heavyFence();
        while (owner->inside.load(std::memory_order_acquire)) std::this_thread::yield();
        owner = nullptr;
        state_.store(kContended, std::memory_order_relaxed);
    }
    const void* thread = &thisThreadOwner;  // unique among the threads alive
    if (thread != lastThread_) {
        lastThread_ = thread;
        streak_ = 0;
    }
    if (streak_ < kBiasAfter) ++streak_;
    if (owner || streak_ < kBiasAfter || threadRetired || !fenceAvailable()) return;
    if (!me) {
        me = freeOwners_ ? freeOwners_ : new LockOwner;
        freeOwners_ = me->nextFree;
        me->nextFree = nullptr;
        thisThreadOwner = me;
        ownerRelease.armed = true;
    }
    // No fence: the owner's next call comes through lock(), which sees the new word.
    state_.store(reinterpret_cast<uintptr_t>(me) | kContended, std::memory_order_relaxed);
}

void GdiLock::unlockShared() {
    // The release pairs with the owner's acquire, which so sees all this holder has done.
    state_.store(state_.load(std::memory_order_relaxed) & ~kContended, std::memory_order_release);
    mutex_.store(false, std::memory_order_release);
}

void GdiLock::retire(LockOwner* record) {
    lockShared();
    const uintptr_t asOwner = reinterpret_cast<uintptr_t>(record) | kContended;
    if (state_.load(std::memory_order_relaxed) == asOwner)
        state_.store(kContended, std::memory_order_relaxed);
    record->nextFree = freeOwners_;
    freeOwners_ = record;
    thisThreadOwner = nullptr;
    unlockShared();
}

}  // namespace gdi
