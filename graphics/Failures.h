// GDI calls of the plug-in's drawing that failed, and the tile picture or device contexts that the
// host refused it: counted so that the engine learns that pixels went missing from its own bitmaps
// (buffers and sprite images, made or drawn into). What the screen misses, presentToScreen answers.
#pragma once

#include <cstdint>

namespace tarnwick {

// Failed calls of the whole process, the count wrapping: the engine compares it across its work.
uint32_t gdiFailures();
void noteGdiFailure();

}  // namespace tarnwick
