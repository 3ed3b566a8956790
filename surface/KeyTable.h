// The keys that KeyTest knows: each key's name, the host's code for it, and the Windows virtual-key code that reads it.
#pragma once

#include <windows.h>  // the virtual-key codes

#include <cstdint>

namespace tarnwick {

// The plug-in reads only the codes; the names are for programs (a script's `keys`) and the reference,
// which take them from here.
struct KeyEntry {
    const char* name;
    uint8_t hostCode;    // the code that KeyTest takes: the Macintosh virtual key code of the key
    uint8_t virtualKey;  // the Windows virtual-key code whose state it reads
};

inline constexpr KeyEntry kKeyTable[] = {
    // Letters and the digits of the main keyboard: the virtual-key code is the character code.
    {"A", 0, 'A'}, {"B", 11, 'B'}, {"C", 8, 'C'}, {"D", 2, 'D'}, {"E", 14, 'E'}, {"F", 3, 'F'}, {"G", 5, 'G'},
    {"H", 4, 'H'}, {"I", 34, 'I'}, {"J", 38, 'J'}, {"K", 40, 'K'}, {"L", 37, 'L'}, {"M", 46, 'M'}, {"N", 45, 'N'},
    {"O", 31, 'O'}, {"P", 35, 'P'}, {"Q", 12, 'Q'}, {"R", 15, 'R'}, {"S", 1, 'S'}, {"T", 17, 'T'}, {"U", 32, 'U'},
    {"V", 9, 'V'}, {"W", 13, 'W'}, {"X", 7, 'X'}, {"Y", 16, 'Y'}, {"Z", 6, 'Z'},
    {"0", 29, '0'}, {"1", 18, '1'}, {"2", 19, '2'}, {"3", 20, '3'}, {"4", 21, '4'}, {"5", 23, '5'}, {"6", 22, '6'},
    {"7", 26, '7'}, {"8", 28, '8'}, {"9", 25, '9'},
    {"Equals", 0x18, VK_OEM_PLUS}, {"Minus", 0x1B, VK_OEM_MINUS}, {"RightBracket", 0x1E, VK_OEM_6},
    {"LeftBracket", 0x21, VK_OEM_4}, {"Return", 0x24, VK_RETURN}, {"Apostrophe", 0x27, VK_OEM_7},
    {"Semicolon", 0x29, VK_OEM_1}, {"Backslash", 0x2A, VK_OEM_5}, {"Comma", 0x2B, VK_OEM_COMMA},
    {"Slash", 0x2C, VK_OEM_2}, {"Period", 0x2F, VK_OEM_PERIOD}, {"Tab", 0x30, VK_TAB}, {"Space", 0x31, VK_SPACE},
    {"Grave", 0x32, VK_OEM_3}, {"Backspace", 0x33, VK_BACK}, {"Escape", 0x35, VK_ESCAPE}, {"Shift", 0x38, VK_SHIFT},
    {"CapsLock", 0x39, VK_CAPITAL}, {"Alt", 0x3A, VK_MENU}, {"Control", 0x3B, VK_CONTROL},
    // The keypad; its Enter reads the same virtual-key code as the main Return.
    {"KeypadDecimal", 0x41, VK_DECIMAL}, {"KeypadMultiply", 0x43, VK_MULTIPLY}, {"KeypadPlus", 0x45, VK_ADD},
    {"NumLock", 0x47, VK_NUMLOCK}, {"KeypadDivide", 0x4B, VK_DIVIDE}, {"KeypadEnter", 0x4C, VK_RETURN},
    {"KeypadMinus", 0x4E, VK_SUBTRACT}, {"Keypad0", 0x52, VK_NUMPAD0}, {"Keypad1", 0x53, VK_NUMPAD1},
    {"Keypad2", 0x54, VK_NUMPAD2}, {"Keypad3", 0x55, VK_NUMPAD3}, {"Keypad4", 0x56, VK_NUMPAD4},
    {"Keypad5", 0x57, VK_NUMPAD5}, {"Keypad6", 0x58, VK_NUMPAD6}, {"Keypad7", 0x59, VK_NUMPAD7},
    {"Keypad8", 0x5B, VK_NUMPAD8}, {"Keypad9", 0x5C, VK_NUMPAD9},
    // Function and editing keys, then the arrows.
    {"F5", 0x60, VK_F5}, {"F6", 0x61, VK_F6}, {"F7", 0x62, VK_F7}, {"F3", 0x63, VK_F3}, {"F8", 0x64, VK_F8},
    {"F9", 0x65, VK_F9}, {"F11", 0x67, VK_F11}, {"F13", 0x69, VK_F13}, {"F14", 0x6B, VK_F14}, {"F10", 0x6D, VK_F10},
    {"F12", 0x6F, VK_F12}, {"F15", 0x71, VK_F15}, {"Insert", 0x72, VK_INSERT}, {"Home", 0x73, VK_HOME},
    {"PageUp", 0x74, VK_PRIOR}, {"Delete", 0x75, VK_DELETE}, {"F4", 0x76, VK_F4}, {"End", 0x77, VK_END},
    {"F2", 0x78, VK_F2}, {"PageDown", 0x79, VK_NEXT}, {"F1", 0x7A, VK_F1},
    {"Left", 0x7B, VK_LEFT}, {"Right", 0x7C, VK_RIGHT}, {"Down", 0x7D, VK_DOWN}, {"Up", 0x7E, VK_UP},
};

namespace keytable {

constexpr bool sameName(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// One name and one host code per key: a name or a code given twice would read two keys as one.
constexpr bool eachNameAndCodeOnce() {
    for (const KeyEntry& a : kKeyTable)
        for (const KeyEntry& b : kKeyTable)
            if (&a != &b && (sameName(a.name, b.name) || a.hostCode == b.hostCode)) return false;
    return true;
}

}  // namespace keytable

static_assert(sizeof kKeyTable / sizeof kKeyTable[0] == 98, "the host's 98 keys");
static_assert(keytable::eachNameAndCodeOnce(), "a key's name or code is given twice");

}  // namespace tarnwick
