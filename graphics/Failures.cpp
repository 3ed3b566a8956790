// The counts of failed GDI calls, one per place where pixels went missing.
#include "Failures.h"

namespace tarnwick {

namespace {

uint32_t counts[2];

}  // namespace

uint32_t gdiFailures(MissedIn where) { return counts[static_cast<int>(where)]; }

void noteGdiFailure(MissedIn where) { ++counts[static_cast<int>(where)]; }

}  // namespace tarnwick
