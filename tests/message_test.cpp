// The thread's message queue, message-only windows and key and button state, and the host's use of them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/MessageTest.h"
#include "support/SurfaceTest.h"

namespace {

// Posts messages, sends input and drives a host, then checks what the Win32 calls hand back. The
// queue tests create windows whose procedure records what it receives, and they clear that shared
// record before the step they measure. The key tests keep the thread's state and the asynchronous
// state apart, since setting one need not change the other. The host tests follow posted calls and
// a paint message through the same peek and dispatch. As a peek filter, this handle selects
// messages posted to the thread rather than to a window.
const HWND kThreadOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

// Joins the wParam tags in queue order with a space after each, the last one included, so expected
// strings look like "1 4 ".
std::string tags(const std::vector<MSG>& messages) {
    std::string s;
    for (const MSG& m : messages) s += std::to_string(m.wParam) + " ";
    return s;
}

// Whether `wanted` occurs in `seen` in this order, other messages allowed in between.
bool inOrder(const std::vector<Seen>& seen, HWND window, const std::vector<UINT>& wanted) {
    // Counts the wanted messages matched so far. One seen message advances it by at most one, so a
    // value wanted twice must also have been seen twice.
    size_t next = 0;
    for (const Seen& s : seen)
        if (next < wanted.size() && s.window == window && s.message == wanted[next]) ++next;
    return next == wanted.size();
}

}  // namespace

using QueueTest = MessageTest;

TEST_F(QueueTest, PeekTakesTheOldestMatchingMessageAndLeavesTheRestInOrder) {
    HWND a = newWindow(), b = newWindow(), gone = newWindow();
    ASSERT_TRUE(a && b && gone);
    ASSERT_TRUE(DestroyWindow(gone));
    // A range of 0 to 0 means no limit on the message number. For window b the range from WM_USER
    // upwards leaves out tag 5, because WM_TIMER lies below WM_USER, and so only tag 3 is taken.
    struct Case {
        const char* what;
        HWND filter;
        UINT min, max;
        const char* taken;
    } cases[] = {
        {"any window, any message", nullptr, 0, 0, "1 2 3 4 5 "},
        {"window a", a, 0, 0, "1 4 "},
        {"window b in a range", b, WM_USER, WM_USER + 0x100, "3 "},
        {"thread messages", kThreadOnly, 0, 0, "2 "},
        {"a range over every window", nullptr, WM_USER + 2, WM_USER + 3, "2 3 "},
        {"a range of one message", nullptr, WM_TIMER, WM_TIMER, "5 "},
        {"a minimum above the maximum", nullptr, WM_USER + 3, WM_USER + 2, ""},
        {"a destroyed window", gone, 0, 0, ""},
    };
    for (const Case& c : cases) {
        // The wParam tags the message with its place in the posting order.
        ASSERT_TRUE(PostMessageA(a, WM_USER + 1, 1, 0));
        // Carries no window, so the filters for a and b pass over it, while the null filter finds
        // it in its place between the others.
        ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_USER + 2, 2, 0));
        ASSERT_TRUE(PostMessageA(b, WM_USER + 3, 3, 0));
        ASSERT_TRUE(PostMessageA(a, WM_USER + 4, 4, 0));
        ASSERT_TRUE(PostMessageA(b, WM_TIMER, 5, 0));
        std::vector<MSG> taken;
        MSG msg;
        while (PeekMessageA(&msg, c.filter, c.min, c.max, PM_REMOVE)) taken.push_back(msg);
        EXPECT_EQ(tags(taken), c.taken) << c.what;
        // Builds the complement of the expected tags: for "1 4 " it becomes "2 3 5 ". The plain
        // substring search is enough because the tags are single digits.
        std::string rest;
        for (const char* t : {"1 ", "2 ", "3 ", "4 ", "5 "})
            if (!std::strstr(c.taken, t)) rest += t;
        // Draining also empties the queue, so the next case starts with just its own five
        // messages.
        EXPECT_EQ(tags(drainQueue()), rest) << c.what << ": what was not taken stays, oldest first";
    }
}

TEST_F(QueueTest, PeekWithoutRemovingSeesTheSameMessageAgain) {
    HWND a = newWindow();
    ASSERT_TRUE(PostMessageA(a, WM_USER + 9, 7, -8));
    ASSERT_TRUE(PostMessageA(a, WM_USER + 9, 8, 0));
    // Two looks without removal and one with it must all return tag 7. Only the last one takes it
    // off, which leaves tag 8 for the drain below.
    for (UINT remove : {PM_NOREMOVE, PM_NOREMOVE, PM_REMOVE}) {
        MSG msg{};
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, remove));
        EXPECT_EQ(msg.hwnd, a);
        EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 9));
        EXPECT_EQ(msg.wParam, 7u);
        EXPECT_EQ(msg.lParam, -8);
    }
    EXPECT_EQ(tags(drainQueue()), "8 ");
}

TEST_F(QueueTest, PostingToAWindowThatIsNotThereFails) {
    HWND a = newWindow();
    ASSERT_TRUE(DestroyWindow(a));
    EXPECT_FALSE(PostMessageA(a, WM_USER, 0, 0));
    EXPECT_FALSE(PostThreadMessageA(0x12345678, WM_USER, 0, 0)) << "no such thread";
    // A refused post must not leave anything behind in the queue either.
    EXPECT_TRUE(drainQueue().empty());
}

TEST_F(QueueTest, DispatchCallsTheWindowsProcedureAndAnswersItsResult) {
    HWND a = newWindow(), gone = newWindow();
    ASSERT_TRUE(DestroyWindow(gone));
    seenMessages().clear();
    // Only a live window has a procedure to call. For a null or destroyed handle the answer is 0
    // and the record stays empty.
    struct Case {
        const char* what;
        HWND window;
        LRESULT answer;
        bool called;
    } cases[] = {
        {"a live window", a, 1042, true},
        {"a thread message", nullptr, 0, false},
        {"a destroyed window", gone, 0, false},
    };
    for (const Case& c : cases) {
        seenMessages().clear();
        // The message is filled in by hand and never queued, so dispatching has to work from these
        // fields alone.
        MSG msg{};
        msg.hwnd = c.window;
        msg.message = WM_USER + 5;
        msg.wParam = 42;
        msg.lParam = 43;
        EXPECT_EQ(DispatchMessageA(&msg), c.answer) << c.what;
        // Stops the test on a wrong count, because the checks below index the first entry.
        ASSERT_EQ(seenMessages().size(), c.called ? 1u : 0u) << c.what;
        if (c.called) {
            EXPECT_EQ(seenMessages()[0].window, a);
            EXPECT_EQ(seenMessages()[0].message, static_cast<UINT>(WM_USER + 5));
            EXPECT_EQ(seenMessages()[0].wParam, 42u);
            EXPECT_EQ(seenMessages()[0].lParam, 43);
        }
    }
}

namespace {

// A window procedure is a plain function that cannot capture a test's locals, so the trace is kept
// at file scope and cleared by the test before use.
std::vector<std::string> gNested;

// On wParam 1 it takes the next message and dispatches it before it returns.
LRESULT CALLBACK nestingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Creation messages have to reach the default handling, since the window would not be created
    // if WM_NCCREATE were answered with 0.
    if (message != WM_USER) return DefWindowProcA(window, message, wParam, lParam);
    gNested.push_back("begin " + std::to_string(wParam));
    MSG msg;
    // Nesting stops at one level: only wParam 1 peeks, so the message dispatched here returns
    // without taking another.
    if (wParam == 1 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    gNested.push_back("end " + std::to_string(wParam));
    return 0;
}

}  // namespace

// The pump dispatches message 1, whose procedure takes and finishes message 2 before it ends. The
// pump then finds message 3, so it counts two dispatches of its own although three messages ran.
TEST_F(QueueTest, AProcedureMayItselfPeekAndDispatch) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = nestingProc;
    windowClass.lpszClassName = "message-test-nesting";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    HWND w = CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    gNested.clear();
    for (WPARAM i : {1, 2, 3}) ASSERT_TRUE(PostMessageA(w, WM_USER, i, 0));
    EXPECT_EQ(host.pumpMessages(), 2) << "the second message was taken inside the first";
    EXPECT_EQ(gNested, (std::vector<std::string>{"begin 1", "begin 2", "end 2", "end 1", "begin 3", "end 3"}));
    // The window goes first, because a class cannot be unregistered while one of its windows
    // exists.
    EXPECT_TRUE(DestroyWindow(w));
    EXPECT_TRUE(UnregisterClassA(windowClass.lpszClassName, nullptr));
}

TEST_F(QueueTest, DestroyingAWindowDropsItsMessagesAndNoOthers) {
    HWND a = newWindow(), b = newWindow();
    ASSERT_TRUE(PostMessageA(a, WM_USER, 1, 0));
    ASSERT_TRUE(PostMessageA(b, WM_USER, 2, 0));
    ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_USER, 3, 0));
    // Posted like the others and dropped like them: what counts is the window a message is for,
    // not its number.
    ASSERT_TRUE(PostMessageA(a, WM_PAINT, 4, 0));
    ASSERT_TRUE(DestroyWindow(a));
    EXPECT_FALSE(IsWindow(a));
    EXPECT_TRUE(IsWindow(b));
    EXPECT_FALSE(DestroyWindow(a)) << "twice";
    EXPECT_EQ(tags(drainQueue()), "2 3 ");
}

// The pointer given at creation must arrive unchanged in both creation messages. The order check
// lets other messages come in between, so it fixes the sequence but not the complete list.
TEST_F(QueueTest, AWindowsProcedureHearsItsCreationAndItsDestruction) {
    int param = 0;
    HWND w = newWindow(&param);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(inOrder(seenMessages(), w, {WM_NCCREATE, WM_CREATE}));
    for (const Seen& s : seenMessages()) {
        if (s.message == WM_NCCREATE || s.message == WM_CREATE) {
            EXPECT_EQ(s.createParams, &param) << "message 0x" << std::hex << s.message;
        }
    }
    // Forgets the creation messages, so what follows is matched against the destruction alone.
    seenMessages().clear();
    ASSERT_TRUE(DestroyWindow(w));
    EXPECT_TRUE(inOrder(seenMessages(), w, {WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(QueueTest, ClassesAreNamedWithoutRegardToCaseAndOutliveNoneOfTheirWindows) {
    WNDCLASSA again{};
    again.lpfnWndProc = recordingProc;
    // Both spellings must collide with the class the fixture registered, and a refused
    // registration answers 0.
    for (const char* name : {"message-test", "MESSAGE-Test"}) {
        again.lpszClassName = name;
        EXPECT_EQ(RegisterClassA(&again), 0) << name;
    }
    HWND byAtom = CreateWindowExA(0, MAKEINTATOM(atom), "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(byAtom, nullptr) << "a class is named by its atom too";
    EXPECT_FALSE(UnregisterClassA(kClass, nullptr)) << "a window of the class still exists";
    ASSERT_TRUE(DestroyWindow(byAtom));
    // Succeeds now that the last window of the class is gone. From here the name is unknown, so
    // the next creation by that name must answer null.
    ASSERT_TRUE(UnregisterClassA(kClass, nullptr));
    EXPECT_EQ(CreateWindowExA(0, kClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr), nullptr);
    // The loop above left the other spelling in this field, so the fixture's own name is put back
    // before registering.
    again.lpszClassName = kClass;
    EXPECT_NE(RegisterClassA(&again), 0) << "for the fixture to unregister";
}

// Character messages are left out: Wine answers TRUE for them, which the documentation does not say.
TEST_F(QueueTest, TranslateMessageAnswersForKeyMessagesOnly) {
    HWND a = newWindow();
    const struct {
        UINT message;
        BOOL answer;
    } cases[] = {{WM_KEYDOWN, TRUE}, {WM_KEYUP, TRUE},  {WM_SYSKEYDOWN, TRUE},   {WM_SYSKEYUP, TRUE},
                 {WM_NULL, FALSE},   {WM_PAINT, FALSE}, {WM_LBUTTONDOWN, FALSE}, {WM_USER, FALSE}};
    for (const auto& c : cases) {
        MSG msg{};
        msg.hwnd = a;
        msg.message = c.message;
        // The same key code goes with the mouse, paint and user messages too, so the answer must
        // depend on the message number and not on wParam.
        msg.wParam = 'A';
        EXPECT_EQ(TranslateMessage(&msg) != 0, c.answer != 0) << "message 0x" << std::hex << c.message;
    }
}

// --- key and button state ---

class KeyStateTest : public MessageTest {
protected:
    // Clears both kinds of state: the zeroed array resets the thread's keys and toggles, and the
    // sent input releases the three mouse buttons in the asynchronous state.
    void TearDown() override {
        BYTE none[256] = {};
        SetKeyboardState(none);
        send(INPUT_MOUSE, MOUSEEVENTF_LEFTUP | MOUSEEVENTF_RIGHTUP | MOUSEEVENTF_MIDDLEUP);
        MessageTest::TearDown();
    }
    static void send(DWORD type, DWORD flags, WORD vk = 0) {
        INPUT input{};
        input.type = type;
        // The mouse and keyboard parts share storage in a union, so only the one matching the type
        // may be filled in. The comma in the other branch keeps both of its assignments under the
        // else.
        if (type == INPUT_MOUSE) input.mi.dwFlags = flags;
        else input.ki.wVk = vk, input.ki.dwFlags = flags;
        ASSERT_EQ(SendInput(1, &input, sizeof input), 1u);
    }
    // Gives the thread's byte for one key: 0x80 is set while it is down and 0x01 while it is
    // toggled. The key code is used directly as the index, so it must be below 256.
    static BYTE keyboardByte(int vk) {
        BYTE keys[256];
        EXPECT_TRUE(GetKeyboardState(keys));
        return keys[vk];
    }
    // GetAsyncKeyState returns a signed short. Narrowing to unsigned short first keeps 0x8001 from
    // being widened to 0xFFFF8001, which would not equal the expected values. Each call also uses
    // up the pressed-since-last-query bit.
    static unsigned async(int vk) { return static_cast<unsigned short>(GetAsyncKeyState(vk)); }
};

TEST_F(KeyStateTest, SetKeyboardStateIsReadBackAndLeavesTheAsynchronousStateAlone) {
    // Covers the high bit alone, the low bit alone and both together. The left mouse button is
    // included because it has a byte in the same array.
    const struct {
        int vk;
        BYTE value;
        bool down, toggled;
    } cases[] = {{'A', 0x80, true, false}, {VK_CAPITAL, 0x01, false, true}, {VK_F12, 0x81, true, true},
                 {VK_LBUTTON, 0x80, true, false}};
    BYTE keys[256] = {};
    for (const auto& c : cases) keys[c.vk] = c.value;
    ASSERT_TRUE(SetKeyboardState(keys));
    BYTE back[256];
    // Filling the buffer first means the comparison passes only if all 256 bytes were really
    // written.
    std::memset(back, 0xCD, sizeof back);
    ASSERT_TRUE(GetKeyboardState(back));
    EXPECT_EQ(std::memcmp(back, keys, sizeof keys), 0);
    for (const auto& c : cases) {
        SHORT state = GetKeyState(c.vk);
        EXPECT_EQ(state < 0, c.down) << "key 0x" << std::hex << c.vk;
        EXPECT_EQ((state & 1) != 0, c.toggled) << "key 0x" << std::hex << c.vk;
        // Even the keys set to 0x80 must read as up here, since SetKeyboardState changes the
        // thread's state only.
        EXPECT_EQ(async(c.vk) & 0x8000, 0u) << "key 0x" << std::hex << c.vk;
    }
}

TEST_F(KeyStateTest, MouseButtonsSentAsInputShowInTheAsynchronousState) {
    // The high bit tells whether the button is down now, the low bit whether it was pressed since
    // the last query. Down then up therefore gives 0x0001 and then 0, while a held button gives
    // 0x8001 and then 0x8000. Two presses in a row still set just one bit.
    const struct {
        const char* what;
        std::vector<DWORD> inputs;
        int vk;
        unsigned first, second;  // two GetAsyncKeyState answers in a row
    } cases[] = {
        {"left down", {MOUSEEVENTF_LEFTDOWN}, VK_LBUTTON, 0x8001, 0x8000},
        {"left down then up", {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP}, VK_LBUTTON, 0x0001, 0},
        {"left down and up in one input", {MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_LEFTUP}, VK_LBUTTON, 0x0001, 0},
        {"left down twice", {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTDOWN}, VK_LBUTTON, 0x8001, 0x8000},
        {"right down", {MOUSEEVENTF_RIGHTDOWN}, VK_RBUTTON, 0x8001, 0x8000},
        {"middle down", {MOUSEEVENTF_MIDDLEDOWN}, VK_MBUTTON, 0x8001, 0x8000},
        {"right down: the left stays up", {MOUSEEVENTF_RIGHTDOWN}, VK_LBUTTON, 0, 0},
    };
    for (const auto& c : cases) {
        // The answers are thrown away: the query itself clears the pressed bit, which would
        // otherwise leak into the first answer of this case.
        for (int vk : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON}) async(vk);  // forget earlier presses
        for (DWORD flags : c.inputs) send(INPUT_MOUSE, flags);
        // Both answers are taken before any check, in separate statements, because the first query
        // changes what the second returns.
        const unsigned first = async(c.vk);
        const unsigned second = async(c.vk);
        EXPECT_EQ(first, c.first) << c.what;
        EXPECT_EQ(second, c.second) << c.what;
        send(INPUT_MOUSE, MOUSEEVENTF_LEFTUP | MOUSEEVENTF_RIGHTUP | MOUSEEVENTF_MIDDLEUP);
        EXPECT_EQ(async(c.vk) & 0x8000, 0u) << c.what << ": released";
    }
}

TEST_F(KeyStateTest, KeysSentAsInputShowInTheAsynchronousStateWithTheirGenericKey) {
    // A generic key of 0 marks a key that has no left and right variants, and the generic checks
    // are skipped for it.
    const struct {
        int vk, generic;
    } cases[] = {{'A', 0}, {VK_SPACE, 0}, {VK_LSHIFT, VK_SHIFT}, {VK_LCONTROL, VK_CONTROL}, {VK_LMENU, VK_MENU}};
    for (const auto& c : cases) {
        send(INPUT_KEYBOARD, 0, static_cast<WORD>(c.vk));
        EXPECT_NE(async(c.vk) & 0x8000, 0u) << "key 0x" << std::hex << c.vk;
        if (c.generic) {
            EXPECT_NE(async(c.generic) & 0x8000, 0u) << "key 0x" << std::hex << c.vk;
        }
        send(INPUT_KEYBOARD, KEYEVENTF_KEYUP, static_cast<WORD>(c.vk));
        EXPECT_EQ(async(c.vk) & 0x8000, 0u) << "key 0x" << std::hex << c.vk;
        if (c.generic) {
            EXPECT_EQ(async(c.generic) & 0x8000, 0u) << "key 0x" << std::hex << c.vk;
        }
    }
}

TEST_F(KeyStateTest, SetKeyHoldsTheGenericKeyWhileEitherSideIsDown) {
    // Written as triples so that the same steps run for shift, control and alt, starting once from
    // each side.
    const struct {
        int generic, left, right;
    } pairs[] = {{VK_SHIFT, VK_LSHIFT, VK_RSHIFT}, {VK_CONTROL, VK_LCONTROL, VK_RCONTROL}, {VK_MENU, VK_LMENU, VK_RMENU}};
    for (const auto& p : pairs) {
        for (bool leftFirst : {true, false}) {
            const int first = leftFirst ? p.left : p.right, second = leftFirst ? p.right : p.left;
            // Each step: a key and its new state, then whether the generic key reads as down.
            const struct {
                int vk;
                // After both sides go down, releasing the first leaves the generic key down
                // because the second still holds it. Releasing the second lets it up. The last two
                // steps press and release the second side alone, which must move the generic key
                // as well.
                bool down, generic;
            } steps[] = {{first, true, true}, {second, true, true}, {first, false, true}, {second, false, false},
                         {second, true, true}, {second, false, false}};
            int n = 0;
            for (const auto& s : steps) {
                // setKey is checked through GetKeyboardState, so this concerns the thread's state,
                // not the asynchronous one.
                host.setKey(s.vk, s.down);
                ++n;
                EXPECT_EQ(keyboardByte(s.vk) & 0x80, s.down ? 0x80 : 0) << "key 0x" << std::hex << s.vk << std::dec << ", step " << n;
                EXPECT_EQ(keyboardByte(p.generic) & 0x80, s.generic ? 0x80 : 0)
                    << "generic 0x" << std::hex << p.generic << std::dec << ", step " << n << (leftFirst ? ", left first" : ", right first");
            }
        }
    }
    host.setKey('Q', true);
    EXPECT_EQ(keyboardByte('Q'), 0x80);
    EXPECT_EQ(keyboardByte(VK_SHIFT), 0) << "a key of no side leaves the generic keys alone";
    host.setKey('Q', false);
    EXPECT_EQ(keyboardByte('Q'), 0);
}

TEST_F(KeyStateTest, SetMouseButtonShowsInGetAsyncKeyState) {
    // Runs the pair twice, so a press after a release has to work as well as the first one.
    for (bool down : {true, false, true, false}) {
        host.setMouseButton(down);
        EXPECT_EQ(async(VK_LBUTTON) & 0x8000, down ? 0x8000u : 0u) << (down ? "pressed" : "released");
    }
}

// --- the host's posted calls and its paint message ---

using HostMessageTest = MessageTest;

TEST_F(HostMessageTest, PostedCallsRunInOrderThroughPeekAndDispatch) {
    std::vector<int> ran;
    // `i` is captured by value because the loop is over before the calls run. `ran` is shared by
    // reference and lives until the end of the test.
    for (int i = 1; i <= 3; ++i) host.post([&ran, i] { ran.push_back(i); });
    EXPECT_TRUE(ran.empty()) << "nothing runs before it is dispatched";
    EXPECT_EQ(host.pendingCalls(), 3);
    // Takes two turns more than there are calls, so turns that find nothing are covered too.
    for (int turn = 0; turn < 5; ++turn) runLoopTurn();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(host.pendingCalls(), 0);
    EXPECT_TRUE(drainQueue().empty());
}

// When the first call posts "second", "third" is already waiting, so the new call lands behind it.
// Had it run at once, "second" would stand between "first begins" and "first ends".
TEST_F(HostMessageTest, ACallPostedFromACallRunsAfterItNotInside) {
    std::vector<std::string> ran;
    host.post([&] {
        ran.push_back("first begins");
        host.post([&] { ran.push_back("second"); });
        ran.push_back("first ends");
    });
    host.post([&] { ran.push_back("third"); });
    EXPECT_EQ(host.pumpMessages(), 3) << "the pump takes what is posted meanwhile too";
    EXPECT_EQ(ran, (std::vector<std::string>{"first begins", "first ends", "third", "second"}));
    EXPECT_EQ(host.pumpMessages(), 0);
}

// The exception must be caught on the way out of the dispatch and kept as one error holding its
// text, so the pump goes on to the next call.
TEST_F(HostMessageTest, APostedCallThatThrowsIsReportedAndTheNextStillRuns) {
    bool next = false;
    host.post([] { throw std::runtime_error("boom"); });
    host.post([&] { next = true; });
    host.pumpMessages();
    EXPECT_TRUE(next);
    ASSERT_EQ(host.protocolErrors().size(), 1u);
    EXPECT_NE(host.protocolErrors()[0].find("boom"), std::string::npos);
    // The error was provoked on purpose, so it is removed before the fixture's teardown.
    host.clearProtocolErrors();
}

// Needs two hosts one after the other, which a fixture with its own living host would not allow.
TEST(HostLifetime, NothingAHostQueuedOrPressedOutlivesIt) {
    // Lives outside the block, so the abandoned call would still have a valid flag to set if it
    // ran under the second host.
    bool ran = false;
    {
        hostsim::Host first;
        first.post([&] { ran = true; });
        first.postPaint();
        // Posted past the host, straight to the thread, and yet it must be gone too.
        ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0));
        first.setKey(VK_LSHIFT, true);
        first.setKey('Z', true);
        first.setMouseButton(true);
        EXPECT_EQ(first.report(), "");
    }
    hostsim::Host second;
    EXPECT_EQ(second.pumpMessages(), 0);
    EXPECT_FALSE(ran);
    // Peeks with no filter after the pump, so a message that the pump did not take would still be
    // noticed.
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    BYTE keys[256];
    ASSERT_TRUE(GetKeyboardState(keys));
    // VK_SHIFT is checked although it was never set by name, because holding the left shift also
    // marks the generic key.
    for (int vk : {VK_LSHIFT, VK_SHIFT, static_cast<int>('Z')}) EXPECT_EQ(keys[vk] & 0x80, 0) << "key 0x" << std::hex << vk;
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
    EXPECT_EQ(second.report(), "");
}

// Adds single-colour squares of 100 by 100 pixels, so one pixel tells which control was drawn last
// at that place.
class HostPaintTest : public SurfaceTest {
protected:
    hostsim::Ref coloured(int left, int top, uint32_t colour) {
        hostsim::Ref control = surface(left, top, 100, 100);
        host.set(control, "Depth", 32);
        host.set(control, "Backdrop", word(solid(100, 100, colour)));
        return control;
    }
};

TEST_F(HostPaintTest, PaintRedrawsEveryLiveControlOldestFirst) {
    constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xF00000, kGreen = 0x00F000, kBlue = 0x0000F0, kGrey = 0x808080;
    coloured(0, 0, kRed);
    coloured(50, 0, kGreen);
    coloured(25, 50, kBlue);
    hostsim::Ref gone = coloured(300, 300, kGrey);
    // Closed and released before the paint, so its grey must not appear at (310, 310).
    close(gone);
    drop(gone);
    // Covers whatever the controls may have drawn so far, so a colour found later comes from the
    // paint message.
    host.fillRect(host.window(), 0, 0, kWindowWidth, kWindowHeight, kWhite);
    host.postPaint();
    EXPECT_EQ(host.windowPixel(10, 10), kWhite) << "nothing is drawn before the message is dispatched";
    EXPECT_EQ(host.pumpMessages(), 1);
    // Red spans x 0 to 99 and y 0 to 99, green x 50 to 149 over the same rows, blue x 25 to 124
    // and y 50 to 149. At (80, 60) all three overlap and the newest, blue, wins. At (60, 10) blue
    // has not begun, so green covers red.
    const struct {
        int x, y;
        uint32_t colour;
        const char* what;
    } places[] = {
        {10, 10, kRed, "the first alone"},
        {60, 10, kGreen, "the second over the first"},
        {120, 10, kGreen, "the second alone"},
        {30, 60, kBlue, "the third over the first"},
        {80, 60, kBlue, "the third over both"},
        {110, 140, kBlue, "the third alone"},
        {10, 120, kWhite, "no control"},
        {310, 310, kWhite, "a control released before the paint"},
    };
    for (const auto& p : places) EXPECT_EQ(host.windowPixel(p.x, p.y), p.colour) << p.what;
}

TEST_F(HostPaintTest, APostedCallReachesPropertiesAndMethodsFromInsideARunningLoop) {
    hostsim::Ref control = coloured(0, 0, 0x102030);
    std::vector<intptr_t> read;
    host.post([&] { host.set(control, "ScrollX", 7); });
    host.post([&] {
        // Reads back the 7 set by the earlier call, which shows that the two calls ran in posting
        // order.
        read.push_back(host.get(control, "ScrollX"));
        host.call(control, "Update");
        host.setMouseButton(true);
    });
    // The first turn runs the first call and answers false, so the count becomes 1. The second
    // turn runs the other call, which presses the button, and its true answer ends the loop before
    // another increment. The limit of 100 keeps a loop that never stops from hanging the test.
    int turns = 0;
    while (!runLoopTurn() && turns < 100) ++turns;
    EXPECT_EQ(turns, 1) << "the loop stops on the turn that pressed the button";
    EXPECT_EQ(read, (std::vector<intptr_t>{7}));
    EXPECT_EQ(host.windowPixel(50, 50), 0x102030u) << "the update inside the loop presented the frame";
    // Releases the button that was pressed only to stop the loop.
    host.setMouseButton(false);
}
