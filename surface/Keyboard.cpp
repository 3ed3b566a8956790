// KeyTest, readKeyboard and the table from host key codes to Windows virtual-key codes.
#include "Keyboard.h"

#include <windows.h>

#include <cstring>

#include "SurfaceControl.h"

namespace tarnwick {

const KeyPair keyTable[] = {
    // Letters and the digits of the main keyboard: the virtual-key code is the character code.
    {0, 'A'}, {11, 'B'}, {8, 'C'}, {2, 'D'}, {14, 'E'}, {3, 'F'}, {5, 'G'}, {4, 'H'}, {34, 'I'},
    {38, 'J'}, {40, 'K'}, {37, 'L'}, {46, 'M'}, {45, 'N'}, {31, 'O'}, {35, 'P'}, {12, 'Q'}, {15, 'R'},
    {1, 'S'}, {17, 'T'}, {32, 'U'}, {9, 'V'}, {13, 'W'}, {7, 'X'}, {16, 'Y'}, {6, 'Z'},
    {29, '0'}, {18, '1'}, {19, '2'}, {20, '3'}, {21, '4'}, {23, '5'}, {22, '6'}, {26, '7'}, {28, '8'}, {25, '9'},
    {0x18, VK_OEM_PLUS}, {0x1B, VK_OEM_MINUS}, {0x1E, VK_OEM_6}, {0x21, VK_OEM_4}, {0x24, VK_RETURN},
    {0x27, VK_OEM_7}, {0x29, VK_OEM_1}, {0x2A, VK_OEM_5}, {0x2B, VK_OEM_COMMA}, {0x2C, VK_OEM_2},
    {0x2F, VK_OEM_PERIOD}, {0x30, VK_TAB}, {0x31, VK_SPACE}, {0x32, VK_OEM_3}, {0x33, VK_BACK},
    {0x35, VK_ESCAPE}, {0x38, VK_SHIFT}, {0x39, VK_CAPITAL}, {0x3A, VK_MENU}, {0x3B, VK_CONTROL},
    // The keypad; its Enter reads the same virtual-key code as the main Enter.
    {0x41, VK_DECIMAL}, {0x43, VK_MULTIPLY}, {0x45, VK_ADD}, {0x47, VK_NUMLOCK}, {0x4B, VK_DIVIDE},
    {0x4C, VK_RETURN}, {0x4E, VK_SUBTRACT}, {0x52, VK_NUMPAD0}, {0x53, VK_NUMPAD1}, {0x54, VK_NUMPAD2},
    {0x55, VK_NUMPAD3}, {0x56, VK_NUMPAD4}, {0x57, VK_NUMPAD5}, {0x58, VK_NUMPAD6}, {0x59, VK_NUMPAD7},
    {0x5B, VK_NUMPAD8}, {0x5C, VK_NUMPAD9},
    // Function and editing keys, then the arrows.
    {0x60, VK_F5}, {0x61, VK_F6}, {0x62, VK_F7}, {0x63, VK_F3}, {0x64, VK_F8}, {0x65, VK_F9},
    {0x67, VK_F11}, {0x69, VK_F13}, {0x6B, VK_F14}, {0x6D, VK_F10}, {0x6F, VK_F12}, {0x71, VK_F15},
    {0x72, VK_INSERT}, {0x73, VK_HOME}, {0x74, VK_PRIOR}, {0x75, VK_DELETE}, {0x76, VK_F4}, {0x77, VK_END},
    {0x78, VK_F2}, {0x79, VK_NEXT}, {0x7A, VK_F1},
    {0x7B, VK_LEFT}, {0x7C, VK_RIGHT}, {0x7D, VK_DOWN}, {0x7E, VK_UP},
};

void readKeyboard(uint8_t (&keyBits)[32]) {
    std::memset(keyBits, 0, sizeof keyBits);
    BYTE state[256];
    if (!GetKeyboardState(state)) return;
    for (const KeyPair& pair : keyTable)
        if (state[pair.virtualKey] & 0x80) keyBits[pair.hostCode / 8] |= static_cast<uint8_t>(1u << (pair.hostCode % 8));
}

int32_t keyTest(host::HostRef control, int32_t keyCode) {
    SurfaceData* surface = surfaceData(control);
    if (!surface->running) readKeyboard(surface->keyBits);
    // Codes past the 256-bit map name no key.
    if (keyCode < 0 || keyCode > 255) return 0;
    return (surface->keyBits[keyCode / 8] >> (keyCode % 8)) & 1;
}

}  // namespace tarnwick
