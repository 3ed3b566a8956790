// Keyboard polling: the host's key codes, translated from the Windows keyboard state.
#pragma once

#include <cstdint>

#include "engine/SurfaceData.h"

namespace tarnwick {

// Fills the 256-bit key bitmap from the keyboard state; all keys up when the state cannot be read.
void readKeyboard(uint8_t (&keyBits)[32]);

// The method KeyTest: whether the host key was down at the last refresh (now, when no loop runs).
int32_t keyTest(host::HostRef control, int32_t keyCode);

}  // namespace tarnwick
