// PtrArray: growth and shrink steps, order kept by removal, slot access, and the 32767-slot limit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/PtrArray.h"

using tarnwick::PtrArray;

// Lets one test make the next array allocation fail. Replacing the global array forms serves
// the whole binary, so every other allocation goes through unchanged.
static bool failNextArrayNew = false;

// A request of size zero is raised to one byte, because malloc(0) may return null, which would be
// taken here for a failed allocation.
void* operator new[](std::size_t size) {
    if (failNextArrayNew) {
        // Cleared before the throw, so exactly one request fails. A test can also read the flag
        // afterwards: false means that an array allocation was really attempted.
        failNextArrayNew = false;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
// Blocks from the form above come from malloc, so both the plain and the sized delete must hand
// them to free.
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// An array as the host hands it over: zero-filled, then growBy set by its owner.
struct OwnedArray {
    PtrArray a;
    explicit OwnedArray(int16_t growBy) {
        // The memset covers growBy as well, so it has to run before growBy is set. It leaves items
        // null and count and capacity 0.
        std::memset(&a, 0, sizeof a);
        a.growBy = growBy;
    }
    ~OwnedArray() { a.reset(); }
    // A copy would hold the same items pointer, and both destructors would then release one block.
    OwnedArray(const OwnedArray&) = delete;
    OwnedArray& operator=(const OwnedArray&) = delete;
};

// Distinct element pointers; the array never dereferences them.
char tokens[40000];
// Valid for i from 0 to 39999. The limit test goes highest, with token(32767).
void* token(int i) { return &tokens[i]; }

std::string where(const char* what, int n) { return std::string(what) + " " + std::to_string(n); }

// Slots 0 to count - 1 hold token(expected[k]) for each k.
void expectElements(const PtrArray& a, const std::vector<int>& expected, const std::string& context) {
    // Stops before the loop on a mismatch, so the loop reads no slot past count. The ASSERT leaves
    // only this helper; the calling test goes on.
    ASSERT_EQ(static_cast<size_t>(a.count), expected.size()) << context;
    for (size_t k = 0; k < expected.size(); ++k) {
        // Reads items directly, since at() can raise count and so change the array being checked.
        ASSERT_EQ(a.items[k], token(expected[k])) << context << ", slot " << k;
    }
}

// On an empty array this leaves token(i) in slot i, which is what range(n) describes.
void fill(PtrArray& a, int n) {
    for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(a.append(token(i))) << "append " << i;
    }
}

std::vector<int> range(int n) {
    std::vector<int> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = i;
    return v;
}

TEST(PtrArrayGrowth, CapacityRunsInStepsOfGrowByAndOrderIsKept) {
    for (int16_t growBy : {int16_t(1), int16_t(16), int16_t(64)}) {
        SCOPED_TRACE(where("growBy", growBy));
        OwnedArray o(growBy);
        PtrArray& a = o.a;
        // The last append opens a fourth step: growBy 16 makes 49 appends, with capacities 16, 32,
        // 48 and 64.
        for (int i = 0; i < 3 * growBy + 1; ++i) {
            ASSERT_TRUE(a.append(token(i)));
            // i is the index just filled and the division drops the remainder. With growBy 16, i =
            // 15 gives 16 and i = 16 gives 32.
            const int expectedCapacity = (i / growBy + 1) * growBy;
            ASSERT_EQ(a.capacity, expectedCapacity) << "after append " << i;
        }
        expectElements(a, range(3 * growBy + 1), "after growth");
    }
}

TEST(PtrArrayGrowth, FirstAppendAllocatesOneStepAndOverflowDoubles) {
    OwnedArray o(16);
    PtrArray& a = o.a;
    ASSERT_EQ(a.items, nullptr);
    ASSERT_TRUE(a.append(token(0)));
    EXPECT_NE(a.items, nullptr);
    EXPECT_EQ(a.capacity, 16);
    EXPECT_EQ(a.count, 1);
    // Slots 1 to 15 fill the first block exactly; capacity must not grow until an append finds no
    // free slot.
    for (int i = 1; i < 16; ++i) ASSERT_TRUE(a.append(token(i)));
    EXPECT_EQ(a.capacity, 16);
    // Growth adds one step of 16. It doubles the capacity here only because the old capacity was
    // itself a single step.
    ASSERT_TRUE(a.append(token(16)));
    EXPECT_EQ(a.capacity, 32);
    expectElements(a, range(17), "17 elements");
}

TEST(PtrArrayGrowth, ResetReleasesAndAppendStartsAgain) {
    OwnedArray o(16);
    PtrArray& a = o.a;
    fill(a, 40);
    a.reset();
    EXPECT_EQ(a.items, nullptr);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.capacity, 0);
    ASSERT_TRUE(a.append(token(7)));
    // Shows that reset() keeps growBy: with growBy 0 the append would have been refused.
    EXPECT_EQ(a.capacity, 16);
    expectElements(a, {7}, "after reset");
}

TEST(PtrArrayRemove, KeepsOrderOfTheOthers) {
    struct Case {
        const char* name;
        int16_t index;
        std::vector<int> expected;
    };
    // With five elements the valid indexes are 0 to 4. An index outside them must be ignored,
    // leaving count and order alone.
    const Case cases[] = {
        {"first", 0, {1, 2, 3, 4}},
        {"middle", 2, {0, 1, 3, 4}},
        {"last", 4, {0, 1, 2, 3}},
        {"negative index", -1, {0, 1, 2, 3, 4}},
        {"index at count", 5, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedArray o(16);
        PtrArray& a = o.a;
        fill(a, 5);
        void** block = a.items;
        a.removeAt(c.index);
        expectElements(a, c.expected, c.name);
        EXPECT_EQ(a.items, block);
        EXPECT_EQ(a.capacity, 16);
        // The slot the move vacated keeps its old pointer: the last element stays behind.
        EXPECT_EQ(a.items[4], token(4));
    }
}

// Removing one element at a time, capacity stays `before` while count > shrinkAt and becomes
// `after` when count reaches shrinkAt.
TEST(PtrArrayRemove, ShrinksOnlyPastTwoStepsOfSlack) {
    enum class End { Front, Back };
    struct Case {
        const char* name;
        int16_t growBy;
        int fill;
        int before;
        int shrinkAt;
        int after;
        End end;
    };
    // A shrink comes when capacity - count exceeds two steps, and it gives back two steps. With
    // growBy 64 and 129 elements, capacity is 192: at count 64 the slack is 128 and nothing
    // happens, at 63 it is 129 and capacity drops to 64. Capacity 32 with growBy 16 can never have
    // more than 32 free.
    const Case cases[] = {
        {"growBy 64, 129 from the back", 64, 129, 192, 63, 64, End::Back},
        {"growBy 64, 129 from the front", 64, 129, 192, 63, 64, End::Front},
        {"growBy 64, 193 from the back", 64, 193, 256, 127, 128, End::Back},
        {"growBy 16, 49 from the front", 16, 49, 64, 31, 32, End::Front},
        {"growBy 16, capacity 32 never shrinks", 16, 32, 32, -1, 32, End::Back},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedArray o(c.growBy);
        PtrArray& a = o.a;
        fill(a, c.fill);
        ASSERT_EQ(a.capacity, c.before);
        std::vector<int> expected = range(c.fill);
        // The second condition ends the case whose shrinkAt is -1, a count that is never reached;
        // there `wanted` stays `before` down to the empty array.
        while (a.count > c.shrinkAt && a.count > 0) {
            if (c.end == End::Front) {
                a.removeAt(0);
                expected.erase(expected.begin());
            } else {
                a.removeAt(static_cast<int16_t>(a.count - 1));
                expected.pop_back();
            }
            const int wanted = a.count > c.shrinkAt ? c.before : c.after;
            ASSERT_EQ(a.capacity, wanted) << "at count " << a.count;
        }
        expectElements(a, expected, "after the removals");
    }
}

TEST(PtrArrayRemove, AppendAndRemoveAtAStepBoundaryNeverReallocate) {
    for (int16_t growBy : {int16_t(16), int16_t(64)}) {
        for (int steps = 1; steps <= 3; ++steps) {
            const int boundary = steps * growBy;
            SCOPED_TRACE(where("growBy", growBy) + ", boundary " + std::to_string(boundary));
            OwnedArray o(growBy);
            PtrArray& a = o.a;
            // One element past the boundary opens a new step. For growBy 16 and boundary 32 that
            // is 33 elements in 48 slots; a removal leaves 16 free, too few to shrink, and the
            // append reuses the freed slot.
            fill(a, boundary + 1);
            void** block = a.items;
            const uint16_t capacity = a.capacity;
            for (int round = 0; round < 50; ++round) {
                a.removeAt(static_cast<int16_t>(a.count - 1));
                ASSERT_EQ(a.items, block) << "remove, round " << round;
                ASSERT_TRUE(a.append(token(boundary)));
                ASSERT_EQ(a.items, block) << "append, round " << round;
                ASSERT_EQ(a.capacity, capacity) << "round " << round;
            }
            expectElements(a, range(boundary + 1), "after the rounds");
        }
    }
}

TEST(PtrArrayAt, RaisesCountAndReturnsTheOldSlot) {
    OwnedArray o(16);
    PtrArray& a = o.a;
    fill(a, 5);
    a.removeAt(4);
    a.removeAt(3);
    // Removing from the back moves nothing: slots 3 and 4 still hold tokens 3 and 4.
    ASSERT_EQ(a.count, 3);
    EXPECT_EQ(a.at(1), token(1));
    EXPECT_EQ(a.count, 3) << "an index below count leaves count alone";
    // Raises count from 3 to 5, which brings slot 3 back into the array as well, with the pointer
    // it held before its removal.
    EXPECT_EQ(a.at(4), token(4));
    EXPECT_EQ(a.count, 5);
    EXPECT_EQ(a.at(3), token(3));
    EXPECT_EQ(a.count, 5) << "a lower index does not lower count";

    // 15 is the last slot of the block, so nothing is reallocated. Count now also takes in slots 5
    // to 14, which this test never wrote, so only slot 15 is compared.
    a.at(15) = token(99);
    EXPECT_EQ(a.count, 16);
    EXPECT_EQ(a.capacity, 16);
    EXPECT_EQ(a.items[15], token(99)) << "at() is the slot itself";
}

// The collision snapshot's refill: reset, size the block, copy the pointers in, read with at().
TEST(PtrArrayAt, SnapshotRefillThroughRawSlots) {
    OwnedArray members(16);
    fill(members.a, 20);
    OwnedArray snapshot(16);
    fill(snapshot.a, 3);
    const int n = members.a.count;
    snapshot.a.reset();
    // Asks for 20 + 16 = 36 slots, not a multiple of growBy: setCapacity takes the number as
    // given. It must succeed before the copy, since reset() left items null.
    ASSERT_TRUE(snapshot.a.setCapacity(n + members.a.growBy));
    // The raw copy does not touch count, which is still 0. The at() calls below raise it by one
    // each, up to n.
    std::memcpy(snapshot.a.items, members.a.items, static_cast<size_t>(n) * sizeof(void*));
    for (int16_t i = 0; i < n; ++i) {
        ASSERT_EQ(snapshot.a.at(i), token(i)) << "slot " << i;
    }
    EXPECT_EQ(snapshot.a.count, n);
    EXPECT_EQ(snapshot.a.capacity, n + 16);
}

TEST(PtrArraySetCapacity, ResizesExactlyOrRefuses) {
    struct Case {
        const char* name;
        int request;
        bool accepted;
    };
    // Requests from count, here 10, up to 32767 are accepted. The argument has to be checked at
    // full int width: cut to 16 bits, 65546 would look like a valid 10.
    const Case cases[] = {
        {"same", 16, true},
        {"exactly count", 10, true},
        {"larger", 100, true},
        {"largest allowed", 32767, true},
        {"below count", 9, false},
        {"32768", 32768, false},
        {"65546, 10 after a 16-bit wrap", 65536 + 10, false},
        {"negative", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedArray o(16);
        PtrArray& a = o.a;
        fill(a, 10);
        void** block = a.items;
        EXPECT_EQ(a.setCapacity(c.request), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(a.capacity, c.request);
        } else {
            EXPECT_EQ(a.capacity, 16);
            EXPECT_EQ(a.items, block);
        }
        expectElements(a, range(10), c.name);
    }
}

TEST(PtrArraySetCapacity, ZeroOnAnEmptyArrayReleasesTheBlock) {
    OwnedArray o(16);
    PtrArray& a = o.a;
    fill(a, 3);
    // Emptying the array does not free the block by itself: 16 free slots are within the two steps
    // of slack.
    for (int i = 0; i < 3; ++i) a.removeAt(0);
    ASSERT_TRUE(a.setCapacity(0));
    EXPECT_EQ(a.items, nullptr);
    EXPECT_EQ(a.capacity, 0);
    ASSERT_TRUE(a.append(token(1)));
    EXPECT_EQ(a.capacity, 16);
}

// Whatever the step, the last growth stops at 32767 slots, which the 16-bit count can reach;
// the next growth is refused.
TEST(PtrArrayLimit, GrowthPast32767SlotsIsRefusedAndChangesNothing) {
    struct Case {
        int16_t growBy;
        int largest;
        int beforeLast;  // the capacity one step before the last
    };
    // With growBy 64, 511 steps make 32704; one more would be 32768, so the last growth adds just
    // 63 slots. With growBy 32767 the first step is already the limit, and beforeLast 0 matches no
    // append.
    const Case cases[] = {{64, 32767, 32704}, {1000, 32767, 32000}, {16, 32767, 32752}, {32767, 32767, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(where("growBy", c.growBy));
        OwnedArray o(c.growBy);
        PtrArray& a = o.a;
        for (int i = 0; i < c.largest; ++i) {
            ASSERT_TRUE(a.append(token(i))) << "append " << i;
            if (i + 1 == c.beforeLast) {
                ASSERT_EQ(a.capacity, c.beforeLast);
            }
        }
        ASSERT_EQ(a.capacity, c.largest);
        void** block = a.items;
        // The second attempt shows that a refusal leaves nothing behind that would let a later
        // append through.
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_FALSE(a.append(token(c.largest))) << "attempt " << attempt;
            EXPECT_EQ(a.items, block);
            EXPECT_EQ(a.capacity, c.largest);
            expectElements(a, range(c.largest), "after a refused append");
        }
        // Still usable: a freed slot takes the next append.
        a.removeAt(0);
        // Count is 32766 after the removal, so this append needs no growth and is not refused.
        ASSERT_TRUE(a.append(token(c.largest)));
        EXPECT_EQ(a.count, c.largest);
        EXPECT_EQ(a.items[c.largest - 1], token(c.largest));
    }
}

TEST(PtrArrayLimit, NonPositiveGrowByRefusesToGrow) {
    for (int16_t growBy : {int16_t(0), int16_t(-16)}) {
        SCOPED_TRACE(where("growBy", growBy));
        OwnedArray o(growBy);
        // The first append already needs a block, so a step of 0 or less is refused with false,
        // without an exception.
        EXPECT_FALSE(o.a.append(token(0)));
        EXPECT_EQ(o.a.items, nullptr);
        EXPECT_EQ(o.a.count, 0);
        EXPECT_EQ(o.a.capacity, 0);
    }
}

TEST(PtrArrayAllocation, FailureLeavesTheArrayAsItWas) {
    OwnedArray o(16);
    PtrArray& a = o.a;
    // Fills the single step exactly, so that the next append has to allocate.
    fill(a, 16);
    void** block = a.items;

    failNextArrayNew = true;
    EXPECT_THROW(a.append(token(16)), std::bad_alloc);
    EXPECT_FALSE(failNextArrayNew) << "append of a full array must allocate";
    EXPECT_EQ(a.items, block);
    EXPECT_EQ(a.capacity, 16);
    expectElements(a, range(16), "after a failed append");

    failNextArrayNew = true;
    EXPECT_THROW(a.setCapacity(64), std::bad_alloc);
    // Cleared by hand, so that a setCapacity that never allocated could not pass the failure on to
    // a later allocation.
    failNextArrayNew = false;
    EXPECT_EQ(a.items, block);
    EXPECT_EQ(a.capacity, 16);
    expectElements(a, range(16), "after a failed setCapacity");
}

TEST(PtrArrayAllocation, FailedShrinkStillRemoves) {
    OwnedArray o(16);
    PtrArray& a = o.a;
    fill(a, 49);
    while (a.count > 32) a.removeAt(static_cast<int16_t>(a.count - 1));
    // Count 32 leaves exactly two steps free, one removal short of a shrink.
    ASSERT_EQ(a.capacity, 64);
    void** block = a.items;

    failNextArrayNew = true;
    // At count 31 the slack is 33, so a shrink to 32 is tried. Its failure must not leave removeAt
    // as an exception, since the removal itself needs no memory.
    a.removeAt(0);
    EXPECT_FALSE(failNextArrayNew) << "the removal to 31 must try to shrink";
    failNextArrayNew = false;
    EXPECT_EQ(a.items, block);
    EXPECT_EQ(a.capacity, 64);
    std::vector<int> expected = range(32);
    expected.erase(expected.begin());
    expectElements(a, expected, "after a failed shrink");

    // The next removal tries again and succeeds.
    a.removeAt(0);
    // Count is 30 here and the slack 34, still over the threshold, so the shrink that failed is
    // made up for.
    EXPECT_EQ(a.capacity, 32);
    expected.erase(expected.begin());
    expectElements(a, expected, "after the retried shrink");
}

}  // namespace
