// The overlap indexes miss no overlapping rectangle, whatever the rectangles: wrapped, huge or empty.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "engine/OverlapIndex.h"

using tarnwick::OverlapIndex;
using tarnwick::Rect16;
using tarnwick::rect16;

TEST(OverlapIndex, EveryOverlappingRectangleIsACandidate) {
    std::mt19937 random(20261222);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 40; ++round) {
        std::vector<Rect16> rects;
        for (int i = 0; i < 300; ++i) {
            switch (pick(0, 9)) {
                case 0: rects.push_back(rect16(pick(-32768, 32767), pick(-32768, 32767), pick(0, 40000), pick(0, 40000))); break;
                case 1: rects.push_back(rect16(32767 - pick(0, 40), pick(-100, 100), pick(1, 100), pick(1, 100))); break;  // wraps
                case 2: rects.push_back(rect16(pick(-200, 200), pick(-200, 200), 0, pick(0, 50))); break;  // empty
                default: rects.push_back(rect16(pick(-300, 900), pick(-300, 700), pick(1, 90), pick(1, 90))); break;
            }
        }
        std::vector<bool> indexed(rects.size());
        for (size_t i = 0; i < rects.size(); ++i) indexed[i] = pick(0, 4) != 0;
        OverlapIndex index;
        index.build(static_cast<int>(rects.size()), [&](int i) { return indexed[i] ? &rects[i] : nullptr; });
        for (size_t q = 0; q < rects.size(); ++q) {
            std::set<int> candidates;
            // A wrapped or very wide query cannot be looked up: its caller scans the whole list instead.
            if (!index.forCandidates(rects[q], [&](int j) { candidates.insert(j); })) continue;
            for (size_t j = 0; j < rects.size(); ++j) {
                const bool offered = candidates.count(static_cast<int>(j)) != 0;
                if (indexed[j] && tarnwick::overlap(rects[q], rects[j])) {
                    EXPECT_TRUE(offered) << "round " << round << ": rectangle " << j << " overlaps " << q << " but was not offered";
                }
                if (!indexed[j]) {
                    EXPECT_FALSE(offered) << "round " << round << ": rectangle " << j << " was left out but offered";
                }
            }
        }
    }
}

// Grown one rectangle at a time between look-ups, as a frame grows it: every look-up offers every
// added rectangle that overlaps (wrapped and huge ones included), none that was not added, and stops
// at the first the test accepts.
TEST(OverlapIndex, AGrowingIndexOffersEveryOverlapAddedSoFar) {
    std::mt19937 random(20261223);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    tarnwick::GrowingOverlapIndex index;
    for (int round = 0; round < 30; ++round) {
        index.clear();  // what the last round added is gone
        std::vector<Rect16> rects;
        for (int i = 0; i < 200; ++i) {
            switch (pick(0, 9)) {
                case 0: rects.push_back(rect16(pick(-32768, 32767), pick(-32768, 32767), pick(0, 40000), pick(0, 40000))); break;
                case 1: rects.push_back(rect16(32767 - pick(0, 40), pick(-100, 100), pick(1, 100), pick(1, 100))); break;  // wraps
                case 2: rects.push_back(rect16(pick(-200, 200), pick(-200, 200), 0, pick(0, 50))); break;  // empty
                default: rects.push_back(rect16(pick(-300, 900), pick(-300, 700), pick(1, 90), pick(1, 90))); break;
            }
        }
        std::vector<bool> added(rects.size());
        for (size_t q = 0; q < rects.size(); ++q) {
            std::set<int> offered;
            const bool any = index.any(rects[q], [&](int j) {
                offered.insert(j);
                return false;
            });
            EXPECT_FALSE(any) << "round " << round << ": no test accepted, yet a look-up answered true";
            bool overlapsOne = false;
            for (size_t j = 0; j < q; ++j) {
                const bool overlaps = added[j] && tarnwick::overlap(rects[q], rects[j]);
                overlapsOne = overlapsOne || overlaps;
                if (overlaps) {
                    EXPECT_TRUE(offered.count(static_cast<int>(j))) << "round " << round << ": " << j << " overlaps " << q << " but was not offered";
                }
                if (!added[j]) {
                    EXPECT_FALSE(offered.count(static_cast<int>(j))) << "round " << round << ": " << j << " was not added but offered";
                }
            }
            // Accepting exactly the overlapping ones answers whether there is one.
            EXPECT_EQ(index.any(rects[q], [&](int j) { return tarnwick::overlap(rects[q], rects[static_cast<size_t>(j)]); }), overlapsOne)
                << "round " << round << ", rectangle " << q;
            if (pick(0, 2) != 0) {
                index.add(static_cast<int>(q), rects[q]);
                added[q] = true;
            }
        }
    }
}
