// The stand-in's message-queue extras (clock step, hook, failing GetKeyboardState) and its SendInput key rules.
#include <gtest/gtest.h>

#include <standin/extras.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/MessageTest.h"

class ExtrasTest : public ::testing::Test {
protected:
    void TearDown() override {
        // This comes before the queue is drained: hooks capture locals of the test body, which are
        // gone by now, so no later peek may call one.
        standin::resetMessageExtras();
        BYTE none[256] = {};
        SetKeyboardState(none);
        drainQueue();
        EXPECT_EQ(host.report(), "");
    }
    hostsim::Host host;
};

TEST_F(ExtrasTest, EveryPeekStepsTheClockBySetTicks) {
    // The last row wraps the 32-bit tick count: 0xFFFFFFF0 + 0x10 gives 0, and the next step gives
    // 0x10.
    const struct {
        DWORD start, step;
        std::vector<DWORD> seen;  // GetTickCount at the start of four turns
    } cases[] = {
        {1000, 0, {1000, 1000, 1000, 1000}},
        {1000, 1, {1000, 1001, 1002, 1003}},
        {1000, 16, {1000, 1016, 1032, 1048}},
        {0xFFFFFFE0, 0x10, {0xFFFFFFE0, 0xFFFFFFF0, 0, 0x10}},
    };
    for (const auto& c : cases) {
        standin::setTickCount(c.start);
        standin::setTicksPerPeekMessage(c.step);
        std::vector<DWORD> seen;
        for (int turn = 0; turn < 4; ++turn) {
            // Read before the turn, so the first entry is the start value itself and four entries
            // show three steps.
            seen.push_back(GetTickCount());
            runLoopTurn();
        }
        EXPECT_EQ(seen, c.seen) << "step " << c.step;
    }
}

TEST_F(ExtrasTest, TheHookRunsOnEveryPeekAfterTheStepAndBeforeTheQueueIsSearched) {
    standin::setTickCount(1000);
    standin::setTicksPerPeekMessage(10);
    std::vector<std::pair<unsigned, DWORD>> calls;
    // Declared outside the loop because the posted function reads turn when it runs, not when it
    // is posted; -1 would mean it never ran.
    int ranOnTurn = -1, turn = 0;
    standin::setPeekMessageHook([&](unsigned call) {
        calls.emplace_back(call, GetTickCount());
        if (call == 3) host.post([&] { ranOnTurn = turn; });
    });
    for (turn = 1; turn <= 5; ++turn) runLoopTurn();
    // Call 1 already sees 1010, not 1000, which shows that the step comes before the hook.
    EXPECT_EQ(calls, (std::vector<std::pair<unsigned, DWORD>>{{1, 1010}, {2, 1020}, {3, 1030}, {4, 1040}, {5, 1050}}));
    EXPECT_EQ(ranOnTurn, 3) << "the peek that called the hook found what it posted";
}

TEST_F(ExtrasTest, PeeksMadeByTheHookItselfNeitherStepTheClockNorCallItAgain) {
    standin::setTickCount(1000);
    standin::setTicksPerPeekMessage(10);
    std::vector<unsigned> calls;
    DWORD clockInCall = 0;
    host.post([&] { clockInCall = GetTickCount(); });
    host.post([] {});
    standin::setPeekMessageHook([&](unsigned call) {
        calls.push_back(call);
        // Pumping only in call 1 empties both posts within the first turn. If nested peeks
        // counted, call numbers beyond 2 would appear and the clock would pass 1010 before the
        // second turn.
        if (call == 1) {
            EXPECT_EQ(host.pumpMessages(), 2);
        }
    });
    runLoopTurn();
    runLoopTurn();
    EXPECT_EQ(calls, (std::vector<unsigned>{1, 2}));
    EXPECT_EQ(clockInCall, 1010u);
    EXPECT_EQ(GetTickCount(), 1020u);
}

TEST_F(ExtrasTest, TheHookMayReplaceOrRemoveItself) {
    std::vector<std::string> calls;
    // Both hooks change the hook while one is running. Each is numbered from 1 after it is set, so
    // turns 1 and 2 go to the first, 3 and 4 to the second, and 5 and 6 call nothing.
    standin::PeekMessageHook second = [&](unsigned call) {
        calls.push_back("second " + std::to_string(call));
        if (call == 2) standin::setPeekMessageHook(nullptr);
    };
    standin::setPeekMessageHook([&](unsigned call) {
        calls.push_back("first " + std::to_string(call));
        if (call == 2) standin::setPeekMessageHook(second);
    });
    for (int turn = 0; turn < 6; ++turn) runLoopTurn();
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "first 2", "second 1", "second 2"}));
}

TEST_F(ExtrasTest, AFailingGetKeyboardStateAnswersFalseAndFillsNothing) {
    host.setKey('A', true);
    standin::failGetKeyboardState(true);
    BYTE keys[256];
    // A non-zero fill makes any write show, even one that only clears the table.
    std::memset(keys, 0xCD, sizeof keys);
    EXPECT_FALSE(GetKeyboardState(keys));
    bool untouched = true;
    for (BYTE b : keys) untouched = untouched && b == 0xCD;
    EXPECT_TRUE(untouched);
    // The down state is the top bit of a signed SHORT, so a held key reads as negative.
    EXPECT_LT(GetKeyState('A'), 0) << "only GetKeyboardState fails";
    standin::failGetKeyboardState(false);
    ASSERT_TRUE(GetKeyboardState(keys));
    EXPECT_EQ(keys['A'], 0x80);
}

TEST(ExtrasReset, ResetAndTheHostsEndPutEveryExtraBack) {
    auto setAll = [](int& hookCalls) {
        standin::setTickCount(500);
        standin::setTicksPerPeekMessage(7);
        standin::setPeekMessageHook([&hookCalls](unsigned) { ++hookCalls; });
        standin::failGetKeyboardState(true);
    };
    auto expectDefaults = [](const int& hookCalls, const char* what) {
        // One peek is enough to expose a leftover: a surviving step would move the clock from 500
        // to 507, and a surviving hook would raise its counter. The clock's value itself is not
        // put back.
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        EXPECT_EQ(GetTickCount(), 500u) << what << ": the clock stands";
        EXPECT_EQ(hookCalls, 0) << what << ": no hook";
        BYTE keys[256];
        EXPECT_TRUE(GetKeyboardState(keys)) << what;
    };
    int hookCalls = 0;
    setAll(hookCalls);
    standin::resetMessageExtras();
    expectDefaults(hookCalls, "after resetMessageExtras");
    // Lives outside the host's block, so a hook that survived the host would still count into a
    // valid variable and be noticed.
    int hostHookCalls = 0;
    {
        hostsim::Host host;
        setAll(hostHookCalls);
        EXPECT_EQ(host.report(), "");
    }
    expectDefaults(hostHookCalls, "after the host's end");
}

class SentKeysTest : public ExtrasTest {
protected:
    void TearDown() override {
        // Releases every key code from 1 to 254, since a key left down in the asynchronous state
        // would leak into the next test.
        for (int vk = 1; vk < 255; ++vk) key(static_cast<WORD>(vk), KEYEVENTF_KEYUP);
        ExtrasTest::TearDown();
    }
    // Returns the number of events accepted, so 1 means success.
    static UINT key(WORD vk, DWORD flags) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.dwFlags = flags;
        return SendInput(1, &input, sizeof input);
    }
    // Tests only the top bit, because the low bit of GetAsyncKeyState does not say whether the key
    // is down now.
    static bool down(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }
};

TEST_F(SentKeysTest, GenericKeysFollowTheirSidesAndASentGenericKeyPicksASide) {
    constexpr DWORD kUp = KEYEVENTF_KEYUP, kExt = KEYEVENTF_EXTENDEDKEY;
    // A generic key stays down while either side is held: after left down, right down, left up,
    // VK_SHIFT is still down through VK_RSHIFT. The extended flag picks the right side for control
    // and alt, but shift goes left regardless. Scan code and character events are accepted, yet
    // wVk moves no key.
    const struct {
        const char* what;
        std::vector<std::pair<WORD, DWORD>> inputs;
        std::vector<int> downAfter;  // of the keys below, these are down afterwards
    } cases[] = {
        {"right shift", {{VK_RSHIFT, 0}}, {VK_RSHIFT, VK_SHIFT}},
        {"both shifts, left up", {{VK_LSHIFT, 0}, {VK_RSHIFT, 0}, {VK_LSHIFT, kUp}}, {VK_RSHIFT, VK_SHIFT}},
        {"both shifts, both up", {{VK_RSHIFT, 0}, {VK_LSHIFT, 0}, {VK_RSHIFT, kUp}, {VK_LSHIFT, kUp}}, {}},
        {"generic shift", {{VK_SHIFT, 0}}, {VK_LSHIFT, VK_SHIFT}},
        {"generic shift, extended", {{VK_SHIFT, kExt}}, {VK_LSHIFT, VK_SHIFT}},
        {"generic control", {{VK_CONTROL, 0}}, {VK_LCONTROL, VK_CONTROL}},
        {"generic control, extended", {{VK_CONTROL, kExt}}, {VK_RCONTROL, VK_CONTROL}},
        {"generic alt, extended", {{VK_MENU, kExt}}, {VK_RMENU, VK_MENU}},
        {"right alt", {{VK_RMENU, 0}}, {VK_RMENU, VK_MENU}},
        {"a scan code", {{VK_LSHIFT, KEYEVENTF_SCANCODE}}, {}},
        {"a character", {{VK_LSHIFT, KEYEVENTF_UNICODE}}, {}},
    };
    // Every row checks all nine keys, so a wrong side going down fails as well as a missing one.
    const int watched[] = {VK_SHIFT, VK_LSHIFT, VK_RSHIFT, VK_CONTROL, VK_LCONTROL, VK_RCONTROL, VK_MENU, VK_LMENU, VK_RMENU};
    for (const auto& c : cases) {
        for (const auto& [vk, flags] : c.inputs) EXPECT_EQ(key(vk, flags), 1u) << c.what;
        for (int vk : watched) {
            bool wanted = false;
            for (int d : c.downAfter) wanted = wanted || d == vk;
            EXPECT_EQ(down(vk), wanted) << c.what << ": key 0x" << std::hex << vk;
        }
        BYTE keys[256];
        ASSERT_TRUE(GetKeyboardState(keys));
        for (int vk : watched) EXPECT_EQ(keys[vk], 0) << c.what << ": the thread's state is not the asynchronous one";
        // Lets go of everything, so the next row starts with no key held.
        for (int vk : watched) key(static_cast<WORD>(vk), KEYEVENTF_KEYUP);
    }
}

TEST_F(SentKeysTest, SendInputTakesNothingOfTheWrongSize) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = 'A';
    EXPECT_EQ(SendInput(1, &input, sizeof input - 4), 0u);
    EXPECT_FALSE(down('A'));
}

// Typed keys: their messages wait in the queue, and the thread's key state follows only as
// PeekMessageA takes them with PM_REMOVE; a key message posted by a program never moves it.
TEST_F(SentKeysTest, TypedKeysMoveTheThreadsStateAsTheirMessagesAreTaken) {
    auto thread = [](int vk) {
        BYTE keys[256];
        EXPECT_TRUE(GetKeyboardState(keys));
        return keys[vk];
    };
    HWND window = static_cast<HWND>(host.messageWindow());
    // Posted ahead of the typed keys, and taken first by the unfiltered peek below.
    PostMessageA(window, WM_KEYDOWN, 'B', 0);
    standin::typeKey(window, 'A', true);
    standin::typeKey(window, 'A', true);  // the keyboard's repeat
    standin::typeKey(window, VK_RSHIFT, true);
    standin::typeKey(window, 'A', false);
    EXPECT_FALSE(down('A')) << "the asynchronous state follows at once";
    EXPECT_TRUE(down(VK_RSHIFT));
    // The high word tells what is waiting, the low word what arrived since the last call. Asking
    // clears the low word, so the second call reports QS_KEY in the high word only.
    EXPECT_EQ(GetQueueStatus(QS_KEY | QS_POSTMESSAGE), static_cast<DWORD>((QS_KEY | QS_POSTMESSAGE) << 16 | QS_KEY | QS_POSTMESSAGE));
    EXPECT_EQ(GetQueueStatus(QS_KEY), static_cast<DWORD>(QS_KEY << 16)) << "nothing new since the last look";
    EXPECT_EQ(thread('A'), 0) << "nothing taken yet";
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, static_cast<WPARAM>('B'));
    EXPECT_EQ(thread('B'), 0) << "a posted key message is no key";
    const struct {
        UINT message;
        WPARAM key;
        uint32_t lParam;
        // The key whose state is checked, which can differ from the message's: a typed VK_RSHIFT
        // arrives as VK_SHIFT but moves the right side's entry.
        int vk;
        // Bit 0x80 is down and bit 0x01 is the toggle. The press of A gives 0x81, its repeat
        // leaves 0x81, and the release clears only the down bit, leaving 0x01. In lParam, bit 30
        // says the key was down before and bit 31 marks a release.
        BYTE after;
    } taken[] = {
        {WM_KEYDOWN, 'A', 0x00000001u, 'A', 0x81},  // a press from up toggles
        {WM_KEYDOWN, 'A', 0x40000001u, 'A', 0x81},  // a repeat does not
        {WM_KEYDOWN, VK_SHIFT, 0x00000001u, VK_RSHIFT, 0x81},
        {WM_KEYUP, 'A', 0xC0000001u, 'A', 0x01},
    };
    for (const auto& t : taken) {
        const BYTE before = thread(t.vk);
        // Looks at the same message twice, first without removing it, to pin the state change to
        // the removal.
        ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE));
        EXPECT_EQ(thread(t.vk), before) << "PM_NOREMOVE takes nothing";
        ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
        EXPECT_EQ(m.hwnd, window);
        EXPECT_EQ(m.message, t.message);
        EXPECT_EQ(m.wParam, t.key);
        EXPECT_EQ(static_cast<uint32_t>(m.lParam), t.lParam);
        EXPECT_EQ(thread(t.vk), t.after) << "key 0x" << std::hex << t.vk;
    }
    EXPECT_EQ(thread(VK_SHIFT) & 0x80, 0x80) << "the generic key with its side";
    standin::typeKey(window, VK_RSHIFT, false);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(thread(VK_SHIFT) & 0x80, 0);
    // Zero in both words: no key message waits, and taking the release also cleared its mark as
    // new.
    EXPECT_EQ(GetQueueStatus(QS_KEY), 0u);
}
