// Helpers for message-queue tests: a recording window class, draining the queue, and one turn of a run loop.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostSim.h"

// What a window procedure was handed.
struct Seen {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LPVOID createParams;  // of WM_NCCREATE and WM_CREATE, read while their record exists
};

inline std::vector<Seen>& seenMessages() {
    static std::vector<Seen> seen;
    return seen;
}

// Records every message and answers wParam + 1000 for WM_USER and above (and the default otherwise).
inline LRESULT CALLBACK recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const bool creating = message == WM_NCCREATE || message == WM_CREATE;
    LPVOID createParams = creating ? reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams : nullptr;
    seenMessages().push_back({window, message, wParam, lParam, createParams});
    if (message >= WM_USER) return static_cast<LRESULT>(wParam) + 1000;
    return DefWindowProcA(window, message, wParam, lParam);
}

// Takes every queued message, oldest first, without dispatching it.
inline std::vector<MSG> drainQueue(HWND filter = nullptr) {
    std::vector<MSG> taken;
    MSG msg;
    while (PeekMessageA(&msg, filter, 0, 0, PM_REMOVE)) taken.push_back(msg);
    return taken;
}

// One turn of the plug-in's animation loop as it is written: the clock, at most one message,
// then the left button. Answers whether the button is down (the loop's signal to stop).
inline bool runLoopTurn() {
    (void)GetTickCount();
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
}

// A host with a window class of the test's own whose windows record what they are sent.
class MessageTest : public ::testing::Test {
protected:
    static constexpr const char* kClass = "message-test";

    void SetUp() override {
        seenMessages().clear();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = recordingProc;
        windowClass.lpszClassName = kClass;
        atom = RegisterClassA(&windowClass);
        ASSERT_NE(atom, 0);
    }

    void TearDown() override {
        for (HWND w : windows_)
            if (IsWindow(w)) DestroyWindow(w);
        drainQueue();
        EXPECT_TRUE(UnregisterClassA(kClass, nullptr));
        EXPECT_EQ(host.report(), "");
    }

    HWND newWindow(LPVOID param = nullptr) {
        HWND w = CreateWindowExA(0, kClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, param);
        if (w) windows_.push_back(w);
        return w;
    }

    hostsim::Host host;
    ATOM atom = 0;

private:
    std::vector<HWND> windows_;
};
