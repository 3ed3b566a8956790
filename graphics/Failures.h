// GDI calls of the plug-in's drawing that failed, and the tile picture or device contexts that the
// host refused it: counted so that the engine learns that pixels went missing.
#pragma once

#include <cstdint>

namespace tarnwick {

// Where the pixels of a failed call went missing: in the plug-in's own bitmaps (buffers and sprite
// images, made or drawn into), or on the screen.
enum class MissedIn { Bitmaps, Screen };

// Failed calls of the whole process, each count wrapping: the engine compares them across its work.
uint32_t gdiFailures(MissedIn where);
void noteGdiFailure(MissedIn where);

}  // namespace tarnwick
