// The overlap index misses no overlapping rectangle, whatever the rectangles: wrapped, huge or empty.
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
