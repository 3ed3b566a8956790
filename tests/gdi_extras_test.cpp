// The stand-in's GDI extras: the count of live objects by kind, their peaks, the quota on them, and
// calls that fail on purpose.
#include <gtest/gtest.h>
#include <windows.h>

#include <standin/extras.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/Dib32.h"

namespace {

using standin::GdiCall;
using standin::GdiFailure;
using standin::GdiObjectCounts;

// The changes are relative to counts taken at the start of a test, so objects that already exist
// in the process do not matter.
GdiObjectCounts plus(GdiObjectCounts base, int dcs, int dibs, int bitmaps) {
    base.memoryDCs += dcs;
    base.dibSections += dibs;
    base.bitmaps += bitmaps;
    base.total += dcs + dibs + bitmaps;
    return base;
}

}  // namespace

TEST(GdiObjectCounts, FollowEachCreationAndDeletionByKind) {
    const GdiObjectCounts start = standin::gdiObjectCounts();
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = makeDib32(4, 4);
    HBITMAP mono = CreateBitmap(8, 8, 1, 1, nullptr);
    HBITMAP stock = CreateBitmap(0, 0, 1, 1, nullptr);  // the shared 1 x 1 bitmap: the system's
    ASSERT_TRUE(dc && dib && mono && stock);
    EXPECT_EQ(standin::gdiObjectCounts(), plus(start, 1, 1, 1)) << describe(standin::gdiObjectCounts());
    // Refused creations and stale handles change nothing.
    EXPECT_EQ(makeDib32(0, 4), nullptr);
    // A bitmap's handle is no context, so the creation is refused and must not be counted.
    EXPECT_EQ(CreateCompatibleDC(reinterpret_cast<HDC>(dib)), nullptr);
    EXPECT_TRUE(DeleteObject(stock));
    EXPECT_EQ(standin::gdiObjectCounts(), plus(start, 1, 1, 1)) << describe(standin::gdiObjectCounts());

    EXPECT_TRUE(DeleteObject(mono));
    // The handle went stale with the first deletion; a second one must fail and not lower the
    // count again.
    EXPECT_FALSE(DeleteObject(mono));
    EXPECT_EQ(standin::gdiObjectCounts(), plus(start, 1, 1, 0)) << describe(standin::gdiObjectCounts());
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(dib));
    EXPECT_EQ(standin::gdiObjectCounts(), start) << describe(standin::gdiObjectCounts());
}

TEST(GdiObjectCounts, ABitmapDeletedWhileSelectedCountsUntilItsContextLetsItGo) {
    const GdiObjectCounts start = standin::gdiObjectCounts();
    for (bool byDeletingTheContext : {false, true}) {
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP dib = makeDib32(4, 4);
        HGDIOBJ previous = SelectObject(dc, dib);
        ASSERT_NE(previous, nullptr);
        EXPECT_TRUE(DeleteObject(dib));
        // DeleteObject has answered TRUE, but the context still holds the bitmap, so the DIB
        // section stays in the count.
        EXPECT_EQ(standin::gdiObjectCounts(), plus(start, 1, 1, 0)) << "still selected";
        if (!byDeletingTheContext) {
            SelectObject(dc, previous);
            EXPECT_EQ(standin::gdiObjectCounts(), plus(start, 1, 0, 0)) << "selected out";
        }
        DeleteDC(dc);
        EXPECT_EQ(standin::gdiObjectCounts(), start) << (byDeletingTheContext ? "context deleted" : "both gone");
    }
}

TEST(GdiObjectCounts, PeaksHoldTheMostAliveAtOnceUntilReset) {
    standin::resetGdiObjectPeaks();
    const GdiObjectCounts start = standin::gdiObjectCounts();
    EXPECT_EQ(standin::gdiObjectPeaks(), start);
    HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    DeleteDC(a);
    DeleteDC(b);
    HBITMAP one = makeDib32(2, 2), two = makeDib32(2, 2), three = makeDib32(2, 2);
    DeleteObject(three);
    // Two contexts at once, and three DIB sections at once, but never more than three objects.
    GdiObjectCounts peak = plus(start, 2, 3, 0);
    peak.total = start.total + 3;
    EXPECT_EQ(standin::gdiObjectPeaks(), peak) << describe(standin::gdiObjectPeaks());
    standin::resetGdiObjectPeaks();
    EXPECT_EQ(standin::gdiObjectPeaks(), plus(start, 0, 2, 0)) << describe(standin::gdiObjectPeaks());
    DeleteObject(one);
    DeleteObject(two);
    EXPECT_EQ(standin::gdiObjectPeaks(), plus(start, 0, 2, 0)) << "peaks do not fall with the counts";
}

TEST(GdiObjectQuota, CountsEveryKindTogetherAndCanBeLowered) {
    EXPECT_EQ(standin::gdiObjectQuota(), 10000u) << "as on Windows";
    // Three contexts stay alive throughout, so that alive - 2 is at least 1: a quota of 0 would
    // mean the default instead.
    HDC held[3] = {CreateCompatibleDC(nullptr), CreateCompatibleDC(nullptr), CreateCompatibleDC(nullptr)};
    const unsigned alive = standin::gdiObjectCounts().total;
    struct Case {
        unsigned quota;  // 0: the default
        unsigned room;   // objects that can still be made
    };
    // The last case puts the quota below what is already alive: the existing objects stay, and
    // nothing new can be made. With 3 alive, the second case sets 10 and leaves room for 7.
    for (const Case c : {Case{0, 10000 - alive}, Case{alive + 7, 7}, Case{alive, 0}, Case{alive - 2, 0}}) {
        standin::setGdiObjectQuota(c.quota);
        std::vector<HGDIOBJ> made;
        // Each kind in turn, so that the quota is seen to count them all as one.
        for (int kind = 0;; kind = (kind + 1) % 3) {
            HGDIOBJ object = kind == 0 ? static_cast<HGDIOBJ>(CreateCompatibleDC(nullptr))
                             : kind == 1 ? static_cast<HGDIOBJ>(makeDib32(2, 2))
                                         : static_cast<HGDIOBJ>(CreateBitmap(2, 2, 1, 1, nullptr));
            // The first refusal is the only way out of the loop, so the size of made is the room
            // that the quota left.
            if (!object) break;
            made.push_back(object);
        }
        EXPECT_EQ(made.size(), c.room) << "quota " << c.quota;
        // The loop ended on a refusal of one kind; these three calls show that the others are
        // refused at the same point.
        EXPECT_EQ(CreateCompatibleDC(nullptr), nullptr) << "quota " << c.quota;
        EXPECT_EQ(makeDib32(2, 2), nullptr) << "quota " << c.quota;
        EXPECT_EQ(CreateBitmap(2, 2, 1, 1, nullptr), nullptr) << "quota " << c.quota;
        for (HGDIOBJ object : made) DeleteObject(object);  // a context too
        EXPECT_EQ(standin::gdiObjectCounts().total, alive);
    }
    // The quota outlives the loop, so the default is put back for the tests that follow.
    standin::setGdiObjectQuota(0);
    EXPECT_EQ(standin::gdiObjectQuota(), 10000u);
    for (HDC dc : held) DeleteDC(dc);
}

namespace {

// One call of a kind on objects of its own, answering whether it did what it was asked; what it
// made is deleted again.
struct Fixture {
    // The members are made with the fixture, so a test that builds it before turning failures on
    // gets working objects, and their creation is not among the counted calls.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = makeDib32(4, 4);
    HDC other = CreateCompatibleDC(nullptr);
    // The bitmap that `other` held at first; null until a selection has succeeded.
    HGDIOBJ stock = nullptr;
    ~Fixture() {
        // A failed selection back can leave the bitmap in `other`, so the first one is put back
        // before anything is deleted. Failures must be off by then, or this call could fail too.
        if (stock) SelectObject(other, stock);
        DeleteDC(dc);
        DeleteDC(other);
        DeleteObject(bitmap);
    }
    bool call(GdiCall kind) {
        switch (kind) {
            case GdiCall::CreateCompatibleDC: {
                HDC made = CreateCompatibleDC(nullptr);
                return made && DeleteDC(made);
            }
            case GdiCall::CreateDIBSection: {
                HBITMAP made = makeDib32(2, 2);
                return made && DeleteObject(made);
            }
            case GdiCall::CreateBitmap: {
                HBITMAP made = CreateBitmap(2, 2, 1, 1, nullptr);
                return made && DeleteObject(made);
            }
            case GdiCall::SelectObject: {
                // A round is two calls, the second of which must hand back the bitmap that the
                // first put in. If the first fails, the second is not made.
                HGDIOBJ previous = SelectObject(other, bitmap);
                if (!previous) return false;
                // Only the first answer is kept. If the selection back fails in one round, the
                // next round gets the fixture's own bitmap as previous, and that must not replace
                // the original.
                if (!stock) stock = previous;
                return SelectObject(other, previous) == bitmap;
            }
            case GdiCall::BitBlt: return BitBlt(dc, 0, 0, 1, 1, other, 0, 0, SRCCOPY) != FALSE;
            // There is no GDI call to make here: asking is itself the counted call, so the third
            // question fails under onCall(3).
            case GdiCall::WindowDC: return !standin::windowDCFails();
        }
        return false;
    }
};

// Which of `calls` calls of the kind failed, as a string of '.' and 'x'.
std::string pattern(GdiCall kind, GdiFailure failure, int calls) {
    // Declared before the failures are turned on and destroyed after they are stopped, so neither
    // its set-up nor its clean-up is affected.
    Fixture fixture;
    standin::failGdiCalls(kind, failure);
    std::string made;
    for (int i = 0; i < calls; ++i) made += fixture.call(kind) ? '.' : 'x';
    standin::stopGdiFailures();
    return made;
}

// Every kind that Fixture::call handles; a new kind needs an entry here and a case there.
const GdiCall kKinds[] = {GdiCall::CreateCompatibleDC, GdiCall::CreateDIBSection, GdiCall::CreateBitmap,
                          GdiCall::SelectObject,       GdiCall::BitBlt,           GdiCall::WindowDC};

}  // namespace

TEST(GdiFailures, EachKindFailsEveryTimeOnlyTheNthTimeOrAtRandomFromASeed) {
    for (GdiCall kind : kKinds) {
        const std::string name = standin::gdiCallName(kind);
        const GdiObjectCounts before = standin::gdiObjectCounts();
        // SelectObject counts two calls a round, the choice and the selection back.
        const int perRound = kind == GdiCall::SelectObject ? 2 : 1;
        EXPECT_EQ(pattern(kind, GdiFailure::never(), 5), ".....") << name;
        EXPECT_EQ(pattern(kind, GdiFailure::always(), 5), "xxxxx") << name;
        // The third round has to fail. For most kinds that is call 3; for SelectObject the first
        // two rounds use calls 1 to 4, so it is call 5, the choice that opens round three.
        EXPECT_EQ(pattern(kind, GdiFailure::onCall(1 + 2 * perRound), 5), "..x..") << name;
        // Over 200 rounds at 30 percent, both outcomes turn up and two seeds give different
        // strings. Each run starts the sequence afresh, so the same seed repeats it exactly.
        const std::string random = pattern(kind, GdiFailure::atRandom(7, 30), 200);
        EXPECT_EQ(pattern(kind, GdiFailure::atRandom(7, 30), 200), random) << name << ": the same seed, the same calls";
        EXPECT_NE(pattern(kind, GdiFailure::atRandom(8, 30), 200), random) << name << ": another seed, other calls";
        EXPECT_NE(random.find('x'), std::string::npos) << name;
        EXPECT_NE(random.find('.'), std::string::npos) << name;
        // The ends of the range are exact: 0 percent never fails and 100 percent always does,
        // whatever the seed.
        EXPECT_EQ(pattern(kind, GdiFailure::atRandom(7, 0), 50), std::string(50, '.')) << name;
        EXPECT_EQ(pattern(kind, GdiFailure::atRandom(7, 100), 50), std::string(50, 'x')) << name;
        EXPECT_EQ(standin::gdiObjectCounts(), before) << name << ": a failed call makes nothing";
    }
}

TEST(GdiFailures, AFailedCallChangesNothingAndTheCallsAreCountedUntilStopped) {
    Fixture fixture;
    // Selected before the failures are turned on, so this call is missing from the count of 1
    // checked below.
    HGDIOBJ stock = SelectObject(fixture.dc, fixture.bitmap);
    SetPixel(fixture.dc, 0, 0, RGB(10, 20, 30));
    // An arbitrary marker: it must still be there after the failed calls, which shows that they do
    // not set the last error.
    SetLastError(777);
    standin::failGdiCalls(GdiCall::SelectObject, GdiFailure::always());
    // Two kinds can fail at the same time, each with its own rule and its own counts.
    standin::failGdiCalls(GdiCall::BitBlt, GdiFailure::onCall(2));
    EXPECT_EQ(SelectObject(fixture.dc, stock), nullptr);
    EXPECT_EQ(GetCurrentObject(fixture.dc, OBJ_BITMAP), fixture.bitmap) << "the selection stays";
    // The first copy goes through and carries the colour of pixel (0, 0) to (1, 0); the second is
    // the one set to fail, so (2, 0) keeps the black it was made with.
    EXPECT_TRUE(BitBlt(fixture.dc, 1, 0, 1, 1, fixture.dc, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(fixture.dc, 2, 0, 1, 1, fixture.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(fixture.dc, 1, 0), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(fixture.dc, 2, 0), RGB(0, 0, 0)) << "a failed BitBlt draws nothing";
    EXPECT_EQ(GetLastError(), 777u);
    EXPECT_EQ(standin::gdiCallsMade(GdiCall::SelectObject), 1u);
    EXPECT_EQ(standin::gdiCallsFailed(GdiCall::SelectObject), 1u);
    EXPECT_EQ(standin::gdiCallsMade(GdiCall::BitBlt), 2u);
    EXPECT_EQ(standin::gdiCallsFailed(GdiCall::BitBlt), 1u);
    standin::stopGdiFailures();
    // Besides showing that selection works again, this takes the bitmap out of `dc`. The fixture's
    // destructor would not, as it only restores `other`.
    EXPECT_NE(SelectObject(fixture.dc, stock), nullptr);
    EXPECT_TRUE(BitBlt(fixture.dc, 2, 0, 1, 1, fixture.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(standin::gdiCallsMade(GdiCall::SelectObject), 1u) << "no longer counted, still readable";
}

TEST(GdiFailures, OnlyCallsFromTheChosenModuleFailWhereOneIsChosen) {
    // Only its address matters: it lies inside this executable and so names it as the module.
    static int inThisExecutable;
    EXPECT_FALSE(standin::failOnlyCallsFrom(reinterpret_cast<const void*>(uintptr_t{16}))) << "no module there";
    struct Case {
        const void* module;
        const char* what;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "no module chosen", "xxx"},
        {&inThisExecutable, "this executable chosen", "xxx"},
        {reinterpret_cast<const void*>(&std::printf), "the C library chosen", "..."},
    };
    for (const Case& c : cases) {
        // Made anew for each case, before the failures are on, since its constructor calls
        // CreateCompatibleDC itself.
        Fixture fixture;
        standin::failGdiCalls(GdiCall::CreateCompatibleDC, GdiFailure::always());
        standin::failGdiCalls(GdiCall::WindowDC, GdiFailure::always());
        ASSERT_TRUE(standin::failOnlyCallsFrom(c.module)) << c.what;
        std::string made;
        for (int i = 0; i < 3; ++i) made += fixture.call(GdiCall::CreateCompatibleDC) ? '.' : 'x';
        EXPECT_EQ(made, c.expected) << c.what;
        // Calls from a module that was not chosen are not even counted: 0 with the C library
        // chosen, 3 otherwise.
        EXPECT_EQ(standin::gdiCallsMade(GdiCall::CreateCompatibleDC), c.expected[0] == 'x' ? 3u : 0u) << c.what;
        // The choice of module does not reach this kind, so it fails in all three cases.
        EXPECT_TRUE(standin::windowDCFails()) << c.what << ": the window's context is the host's to hand out";
        standin::stopGdiFailures();
    }
}
