// The bytes BitBlt moves, counted for benchmarks while switched on (see standin::countBlitTraffic).
#pragma once

#include <standin/extras.h>

#include <cstdint>

namespace gdi {

// Read by every blit: one test while off. Written and read under the GDI lock.
extern bool trafficCounted __attribute__((visibility("hidden")));
extern standin::BlitTraffic traffic __attribute__((visibility("hidden")));

// One blit: the bytes its operation needs, in rows of `blockBytes` (the block that memcpy would
// copy for it), of `kind`, and the bytes the engine moved for it besides (rows in between).
void noteBlit(standin::BlitKind kind, uint64_t neededBytes, uint64_t blockBytes, uint64_t extraBytes);

}  // namespace gdi
