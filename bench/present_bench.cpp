// The presentation's copies on Windows: a frame's cells and a whole view copied from a DIB section into
// a top-level window on the screen, against the same copies into a memory DIB as the host's memory
// window takes them; each copy followed by one PeekMessageA, as the run loop's turn does. And the
// turn alone, an empty PeekMessageA, before the window is made and while it is on the screen.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Surface.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kCell = 128;

// The host simulator's DIB section with a memory context of its own.
using Dib = hostsim::Surface;

void freeDib(Dib* d) {
    hostsim::destroySurface(d);
    std::free(d);
}

void pumpOne() {
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND openWindow() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = windowProc;
    windowClass.lpszClassName = "present_bench";
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassA(&windowClass);
    RECT rect{0, 0, kWidth, kHeight};
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    AdjustWindowRect(&rect, style, FALSE);
    HWND window = CreateWindowExA(0, "present_bench", "present_bench", style, 0, 0, rect.right - rect.left,
                                  rect.bottom - rect.top, nullptr, nullptr, nullptr, nullptr);
    if (!window) return nullptr;
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    for (int i = 0; i < 200; ++i) pumpOne();
    return window;
}

// The median of the rounds' milliseconds.
template <typename Copy>
double timeRounds(int rounds, Copy copy) {
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        copy(r);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 60;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(3, std::atoi(argv[++i]));
    Dib& source = *hostsim::makeSurface(kWidth, kHeight);
    for (int i = 0; i < kWidth * kHeight; ++i) source.bits[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    Dib& memory = *hostsim::makeSurface(kWidth, kHeight);
    constexpr int kTurns = 1000;
    auto turns = [&](int) {
        for (int i = 0; i < kTurns; ++i) pumpOne();
    };
    const double turnAlone = timeRounds(rounds, turns) / kTurns;
    HWND window = openWindow();
    if (!window) {
        std::fprintf(stderr, "present_bench: no window on this display\n");
        return 1;
    }
    const int columns = kWidth / kCell, rows = (kHeight + kCell - 1) / kCell;
    const int cells = columns * rows;

    // One round: every cell of the view once, then the whole view once.
    auto cellsInto = [&](auto dcOf, auto done) {
        return [&, dcOf, done](int) {
            for (int c = 0; c < cells; ++c) {
                const int x = c % columns * kCell, y = c / columns * kCell;
                HDC dc = dcOf();
                BitBlt(dc, x, y, kCell, std::min(kCell, kHeight - y), source.dc, x, y, SRCCOPY);
                done(dc);
                pumpOne();
            }
        };
    };
    auto wholeInto = [&](auto dcOf, auto done) {
        return [&, dcOf, done](int) {
            HDC dc = dcOf();
            BitBlt(dc, 0, 0, kWidth, kHeight, source.dc, 0, 0, SRCCOPY);
            done(dc);
            pumpOne();
        };
    };
    auto memoryDc = [&] { return memory.dc; };
    auto keep = [](HDC) {};
    auto windowDc = [&] { return GetDC(window); };
    auto release = [&](HDC dc) { ReleaseDC(window, dc); };

    const double memoryCells = timeRounds(rounds, cellsInto(memoryDc, keep)) / cells;
    const double windowCells = timeRounds(rounds, cellsInto(windowDc, release)) / cells;
    const double memoryWhole = timeRounds(rounds, wholeInto(memoryDc, keep));
    const double windowWhole = timeRounds(rounds, wholeInto(windowDc, release));
    // What the window's copies cost without the turn that lets the display driver send them on.
    const double windowWholeNoTurn = timeRounds(rounds, [&](int) {
        HDC dc = GetDC(window);
        BitBlt(dc, 0, 0, kWidth, kHeight, source.dc, 0, 0, SRCCOPY);
        ReleaseDC(window, dc);
    });
    const double turnWithWindow = timeRounds(rounds, turns) / kTurns;
    GdiFlush();

    std::printf("cell_copy_memory %.4f ms\n", memoryCells);
    std::printf("cell_copy_window %.4f ms\n", windowCells);
    std::printf("view_copy_memory %.4f ms\n", memoryWhole);
    std::printf("view_copy_window %.4f ms\n", windowWhole);
    std::printf("view_copy_window_without_turn %.4f ms\n", windowWholeNoTurn);
    std::printf("turn_without_window %.4f ms\n", turnAlone);
    std::printf("turn_with_window %.4f ms\n", turnWithWindow);
    std::printf("cell_ratio %.2f x\n", windowCells / memoryCells);
    std::printf("view_ratio %.2f x\n", windowWhole / memoryWhole);

    DestroyWindow(window);
    freeDib(&memory);
    freeDib(&source);
    return 0;
}
