// KeyTest: host key codes (the Macintosh virtual key codes) read from the Windows keyboard state.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/SurfaceTest.h"

#ifndef _WIN32
#include <standin/extras.h>
#endif

namespace {

// The host codes of the main keys, in code order from 0: the keyboard's own layout, written out.
// '?' is a code with no key; \n Enter, \t Tab, \b Backspace, \x1b Esc.
const char kMainKeys[] = "ASDFHGZXCV?BQWERYT123465=97-80]OU[IP\nLJ'K;\\,/NM.\t `\b?\x1b";

// Letters and digits need no table, because their Windows virtual key codes equal their upper-case
// ASCII codes. The 0 at the end is for a character without a key; expectedKeys leaves out '?'
// before it asks.
int virtualKeyOfCharacter(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    switch (c) {
        case '=': return VK_OEM_PLUS;
        case '-': return VK_OEM_MINUS;
        case ']': return VK_OEM_6;
        case '[': return VK_OEM_4;
        case '\'': return VK_OEM_7;
        case ';': return VK_OEM_1;
        case '\\': return VK_OEM_5;
        case ',': return VK_OEM_COMMA;
        case '/': return VK_OEM_2;
        case '.': return VK_OEM_PERIOD;
        case '`': return VK_OEM_3;
        case '\n': return VK_RETURN;
        case '\t': return VK_TAB;
        case ' ': return VK_SPACE;
        case '\b': return VK_BACK;
        case '\x1b': return VK_ESCAPE;
        default: return 0;
    }
}

// Every host code that names a key, with the virtual key that reads it.
std::map<int, int> expectedKeys() {
    std::map<int, int> keys;
    // The position in the string is the host code: 'A' is 0, Enter 36, Space 49 and Esc 53. The
    // '?' at 10 and at 52 get no entry but still take up their place, so the codes after them stay
    // right.
    for (int code = 0; kMainKeys[code]; ++code)
        if (kMainKeys[code] != '?') keys[code] = virtualKeyOfCharacter(kMainKeys[code]);
    const int functionKeys[] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113};  // F1 to F15
    for (int f = 0; f < 15; ++f) keys[functionKeys[f]] = VK_F1 + f;
    // Code 90 is not a digit, so 8 and 9 sit at 91 and 92 and the digits have to be listed rather
    // than counted up from 82.
    const int keypadDigits[] = {82, 83, 84, 85, 86, 87, 88, 89, 91, 92};  // keypad 0 to 9
    for (int d = 0; d < 10; ++d) keys[keypadDigits[d]] = VK_NUMPAD0 + d;
    const std::pair<int, int> others[] = {
        {56, VK_SHIFT}, {57, VK_CAPITAL}, {58, VK_MENU}, {59, VK_CONTROL},
        {65, VK_DECIMAL}, {67, VK_MULTIPLY}, {69, VK_ADD}, {71, VK_NUMLOCK}, {75, VK_DIVIDE}, {76, VK_RETURN},
        {78, VK_SUBTRACT}, {114, VK_INSERT}, {115, VK_HOME}, {116, VK_PRIOR}, {117, VK_DELETE}, {119, VK_END},
        {121, VK_NEXT}, {123, VK_LEFT}, {124, VK_RIGHT}, {125, VK_DOWN}, {126, VK_UP},
    };
    for (auto [code, vk] : others) keys[code] = vk;
    return keys;
}

}  // namespace

class KeyboardTest : public SurfaceTest {
protected:
    void TearDown() override {
        // Releases whatever a test left pressed, also after a failed ASSERT, before the base
        // fixture takes the rest down.
        for (int vk = 1; vk < 255; ++vk) host.setKey(vk, false);
        SurfaceTest::TearDown();
    }
    // The answer is a Boolean in the low byte; the mask keeps the higher bits of the returned word
    // from counting as true.
    bool keyTest(hostsim::Ref control, int64_t code) {
        return host.call(control, "KeyTest", {static_cast<intptr_t>(code)}) & 0xFF;
    }
};

TEST_F(KeyboardTest, EveryHostCodeIsReadFromItsVirtualKeyAndNoOther) {
    const std::map<int, int> keys = expectedKeys();
    // 52 main keys, 15 function keys, 10 keypad digits and 21 others. A host code listed twice
    // would overwrite its first entry and make the sum fall short.
    ASSERT_EQ(keys.size(), 98u) << "the keys written out above";
    hostsim::Ref control = surface(0, 0, 64, 64);
    for (const auto& [pressedCode, vk] : keys) {
        host.setKey(vk, true);
        for (int code = 0; code < 256; ++code) {
            auto other = keys.find(code);
            // Compares virtual keys and not host codes, since two codes may share a key: with
            // VK_RETURN down, both 36 and 76 have to answer true.
            const bool want = other != keys.end() && other->second == vk;
            EXPECT_EQ(keyTest(control, code), want)
                << "virtual key 0x" << std::hex << vk << " down, host code " << std::dec << code;
        }
        host.setKey(vk, false);
        EXPECT_FALSE(keyTest(control, pressedCode)) << "host code " << pressedCode << " after the release";
    }
}

TEST_F(KeyboardTest, EnterOfEitherKindAndEitherShiftControlOrAltSide) {
    hostsim::Ref control = surface(0, 0, 64, 64);
    host.setKey(VK_RETURN, true);
    EXPECT_TRUE(keyTest(control, 36));
    EXPECT_TRUE(keyTest(control, 76)) << "Keypad Enter reads the same key";
    host.setKey(VK_RETURN, false);
    // The codes 56, 59 and 58 are tied to the general VK_SHIFT, VK_CONTROL and VK_MENU, so
    // pressing only a left or only a right key has to show through those.
    struct Case {
        int left, right, code;
    } cases[] = {{VK_LSHIFT, VK_RSHIFT, 56}, {VK_LCONTROL, VK_RCONTROL, 59}, {VK_LMENU, VK_RMENU, 58}};
    for (const Case& c : cases) {
        for (int side : {c.left, c.right}) {
            host.setKey(side, true);
            EXPECT_TRUE(keyTest(control, c.code)) << "side key 0x" << std::hex << side;
            host.setKey(side, false);
            EXPECT_FALSE(keyTest(control, c.code)) << "side key 0x" << std::hex << side << " released";
        }
    }
}

TEST_F(KeyboardTest, CodesThatNameNoKeyAreNeverDown) {
    hostsim::Ref control = surface(0, 0, 64, 64);
    for (int vk = 1; vk < 255; ++vk) host.setKey(vk, true);
    // 10 and 52 are the gaps in the main keys. The values beyond a byte catch a code that gets cut
    // down: 256 would turn into 0, the A key, and 257 into 1, the S key, both of which are down
    // here.
    for (int64_t code : {10, 52, 127, 200, 255, -1, 256, 257, -2147483647 - 1, 2147483647, 1 << 20})
        EXPECT_FALSE(keyTest(control, code)) << "host code " << code;
    // Proves that the keys set above do reach KeyTest; otherwise the false answers before it would
    // mean nothing.
    EXPECT_TRUE(keyTest(control, 123)) << "while every key is down";
}

TEST_F(KeyboardTest, DuringALoopAKeyShowsFromTheNextFrameRefreshOn) {
    hostsim::Ref control = surface(0, 0, 64, 64);
    std::vector<bool> seen;
    host.onEvent(control, "NextFrame", [&](const std::vector<intptr_t>&) {
        const bool down = keyTest(control, 123);
        seen.push_back(down);
        host.setKey(VK_LEFT, seen.size() == 1);  // pressed after the first refresh, released after the second
        for (int i = 0; i < 3; ++i) EXPECT_EQ(keyTest(control, 123), down) << "frame " << seen.size() << ": the same answer until the next refresh";
        if (seen.size() == 3) host.call(control, "Stop");
    });
    host.call(control, "Run");
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
    host.setKey(VK_LEFT, true);
    EXPECT_TRUE(keyTest(control, 123)) << "with no loop running, KeyTest reads the keyboard itself";
}

#ifndef _WIN32
// Keys typed on the keyboard reach the thread's key state only as Run takes their messages from the
// queue. Here each frame takes 100 ms, longer than its period (FrameSpeed 1), and a held key repeats
// three times a frame (30 a second), with a posted call of the host's beside it every frame: KeyTest
// says down on every frame from the one after the press to that of the release, and up again within
// two frames of the release, however long the key was held; no posted call is lost.
TEST_F(KeyboardTest, AKeyTypedWhileRunRunsIsDownOnEveryFrameAndUpWithinTwoFramesOfItsRelease) {
    for (int heldFrames : {5, 30}) {  // half a second, three seconds
        const std::string what = "held " + std::to_string(heldFrames) + " frames";
        hostsim::Ref control = surface(0, 0, 64, 64);
        host.set(control, "FrameSpeed", 1);
        HWND window = static_cast<HWND>(host.messageWindow());
        const int releaseFrame = 1 + heldFrames;
        std::vector<bool> seen;
        int posted = 0, ran = 0;
        host.onEvent(control, "NextFrame", [&](const std::vector<intptr_t>&) {
            seen.push_back(keyTest(control, 123));
            const int frame = static_cast<int>(seen.size());
            standin::advanceTickCount(100);
            if (frame == 1) standin::typeKey(window, VK_LEFT, true);
            if (frame > 1 && frame <= releaseFrame)
                for (int repeat = 0; repeat < 3; ++repeat) standin::typeKey(window, VK_LEFT, true);
            if (frame == releaseFrame) standin::typeKey(window, VK_LEFT, false);
            ++posted;
            host.post([&] { ++ran; });
            if (frame == releaseFrame + 8) host.call(control, "Stop");
        });
        host.call(control, "Run");
        ASSERT_EQ(static_cast<int>(seen.size()), releaseFrame + 8) << what;
        EXPECT_FALSE(seen[0]) << what << ": before the press";
        for (int frame = 2; frame <= releaseFrame; ++frame) EXPECT_TRUE(seen[frame - 1]) << what << ", frame " << frame;
        int lag = 0;
        while (releaseFrame + lag < static_cast<int>(seen.size()) && seen[releaseFrame + lag]) ++lag;
        EXPECT_LE(lag, 1) << what << ": KeyTest still said down " << lag << " frames after the release";
        for (int frame = releaseFrame + 3; frame <= static_cast<int>(seen.size()); ++frame)
            EXPECT_FALSE(seen[frame - 1]) << what << ", frame " << frame;
        host.pumpMessages();  // the calls still waiting, which come one a turn
        EXPECT_EQ(ran, posted) << what;
        close(control);
    }
}
#endif
