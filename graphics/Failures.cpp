// The count of failed GDI calls where pixels went missing from the plug-in's own bitmaps.
#include "Failures.h"

namespace tarnwick {

namespace {

uint32_t count;

}  // namespace

uint32_t gdiFailures() { return count; }

void noteGdiFailure() { ++count; }

}  // namespace tarnwick
