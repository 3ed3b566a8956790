// The counters of BitBlt's traffic and their off-Windows extras.
#include "Traffic.h"

#include "Lock.h"

namespace gdi {

bool trafficCounted = false;
standin::BlitTraffic traffic;

void noteBlit(standin::BlitKind kind, uint64_t neededBytes, uint64_t blockBytes, uint64_t extraBytes) {
    // Class n takes blocks of 2^n to 2^(n+1) - 1 bytes, so 100 bytes land in class 6 if there are
    // that many; class 0 also takes 0, and the last class everything larger.
    int rowClass = 0;
    while (rowClass + 1 < standin::BlitTraffic::kBlockClasses && (uint64_t{2} << rowClass) <= blockBytes) ++rowClass;
    ++traffic.blits;
    traffic.neededBytes += neededBytes;
    traffic.movedBytes += neededBytes + extraBytes;
    traffic.neededByBlock[rowClass] += neededBytes;
    traffic.neededByKind[static_cast<int>(kind)] += neededBytes;
}

}  // namespace gdi

namespace standin {

// Switching off clears the totals too, so read them with blitTraffic before that.
void countBlitTraffic(bool on) {
    gdi::GdiHold hold(gdi::gdiLock);
    gdi::traffic = BlitTraffic{};
    gdi::trafficCounted = on;
}

BlitTraffic blitTraffic() {
    gdi::GdiHold hold(gdi::gdiLock);
    return gdi::traffic;
}

}  // namespace standin
