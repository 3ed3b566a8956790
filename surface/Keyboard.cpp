// KeyTest and readKeyboard, which reads the keys of the key table from the Windows keyboard state.
#include "Keyboard.h"

#include <windows.h>

#include <cstring>

#include "SurfaceControl.h"
#include "surface/KeyTable.h"

namespace tarnwick {

void readKeyboard(uint8_t (&keyBits)[32]) {
    std::memset(keyBits, 0, sizeof keyBits);
    BYTE state[256];
    if (!GetKeyboardState(state)) return;
    for (const KeyEntry& key : kKeyTable)
        if (state[key.virtualKey] & 0x80) keyBits[key.hostCode / 8] |= static_cast<uint8_t>(1u << (key.hostCode % 8));
}

int32_t keyTest(host::HostRef control, int32_t keyCode) {
    SurfaceData* surface = surfaceData(control);
    if (!surface->running) readKeyboard(surface->keyBits);
    // Codes past the 256-bit map name no key.
    if (keyCode < 0 || keyCode > 255) return 0;
    return (surface->keyBits[keyCode / 8] >> (keyCode % 8)) & 1;
}

}  // namespace tarnwick
