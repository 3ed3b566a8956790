// The presentation's copies on Windows: a frame's cells and a whole view copied from a DIB section into
// a top-level window on the screen, against the same copies into a memory DIB as the host's memory
// window takes them; each copy followed by one PeekMessageA, as the run loop's turn does. And the
// turn alone, an empty PeekMessageA, before the window is made and while it is on the screen; and the
// pieces of a frame's presentation in the window, each alone.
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
    // What KeyTest reads, a call each, without and with the window.
    auto keyStates = [&](int) {
        BYTE state[256];
        for (int i = 0; i < kTurns; ++i) GetKeyboardState(state);
    };
    const double keyStateAlone = timeRounds(rounds, keyStates) / kTurns;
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
    const double keyStateWithWindow = timeRounds(rounds, keyStates) / kTurns;

    // The pieces of a frame's presentation in the window, each alone: the context asked for and given
    // back; a cell copied through a context held meanwhile; a cell copied through its own context
    // (the host's way: one fresh context per copy); the same followed by GdiFlush.
    constexpr int kPairs = 200;
    const double contextAlone = timeRounds(rounds, [&](int) {
        for (int i = 0; i < kPairs; ++i) ReleaseDC(window, GetDC(window));
    }) / kPairs;
    auto cellAt = [&](HDC dc, int c) {
        const int x = c % columns * kCell, y = c / columns * kCell;
        BitBlt(dc, x, y, kCell, std::min(kCell, kHeight - y), source.dc, x, y, SRCCOPY);
    };
    const double cellMemoryAlone = timeRounds(rounds, [&](int) {
        for (int c = 0; c < cells; ++c) cellAt(memory.dc, c);
    }) / cells;
    const double cellHeldContext = timeRounds(rounds, [&](int) {
        HDC dc = GetDC(window);
        for (int c = 0; c < cells; ++c) cellAt(dc, c);
        ReleaseDC(window, dc);
    }) / cells;
    const double cellOwnContext = timeRounds(rounds, [&](int) {
        for (int c = 0; c < cells; ++c) {
            HDC dc = GetDC(window);
            cellAt(dc, c);
            ReleaseDC(window, dc);
        }
    }) / cells;
    // As the host simulator takes a copy: the bounds of what it touched collected on the context.
    const double cellHostWay = timeRounds(rounds, [&](int) {
        for (int c = 0; c < cells; ++c) {
            HDC dc = GetDC(window);
            SetBoundsRect(dc, nullptr, DCB_RESET | DCB_ENABLE);
            cellAt(dc, c);
            RECT touched;
            GetBoundsRect(dc, &touched, DCB_RESET);
            ReleaseDC(window, dc);
        }
    }) / cells;
    const double cellOwnContextFlushed = timeRounds(rounds, [&](int) {
        for (int c = 0; c < cells; ++c) {
            HDC dc = GetDC(window);
            cellAt(dc, c);
            ReleaseDC(window, dc);
            GdiFlush();
        }
    }) / cells;
    // A frame as the demo makes one: eight cells, each through its own context, then the run loop's
    // one turn, which finds the window's copies waiting to be sent to the screen; against the eight
    // copies alone, the difference is what the turn costs after a frame.
    constexpr int kFrameCells = 8;
    auto frameCopies = [&](int r) {
        for (int k = 0; k < kFrameCells; ++k) {
            HDC dc = GetDC(window);
            cellAt(dc, (r * kFrameCells + k) % cells);
            ReleaseDC(window, dc);
        }
    };
    const double frameCopiesAlone = timeRounds(rounds, frameCopies);
    const double frameWithTurn = timeRounds(rounds, [&](int r) {
        frameCopies(r);
        pumpOne();
    });
    GdiFlush();

    std::printf("cell_copy_memory %.4f ms\n", memoryCells);
    std::printf("cell_copy_window %.4f ms\n", windowCells);
    std::printf("view_copy_memory %.4f ms\n", memoryWhole);
    std::printf("view_copy_window %.4f ms\n", windowWhole);
    std::printf("view_copy_window_without_turn %.4f ms\n", windowWholeNoTurn);
    std::printf("turn_without_window %.4f ms\n", turnAlone);
    std::printf("turn_with_window %.4f ms\n", turnWithWindow);
    std::printf("key_state_without_window %.4f ms\n", keyStateAlone);
    std::printf("key_state_with_window %.4f ms\n", keyStateWithWindow);
    std::printf("context_get_release %.4f ms\n", contextAlone);
    std::printf("cell_copy_memory_alone %.4f ms\n", cellMemoryAlone);
    std::printf("cell_copy_held_context %.4f ms\n", cellHeldContext);
    std::printf("cell_copy_own_context %.4f ms\n", cellOwnContext);
    std::printf("cell_copy_own_context_gdiflush %.4f ms\n", cellOwnContextFlushed);
    std::printf("cell_copy_own_context_with_bounds %.4f ms\n", cellHostWay);
    std::printf("frame_%d_cells %.4f ms\n", kFrameCells, frameCopiesAlone);
    std::printf("frame_%d_cells_then_turn %.4f ms\n", kFrameCells, frameWithTurn);
    std::printf("turn_after_frame %.4f ms\n", frameWithTurn - frameCopiesAlone);
    std::printf("cell_ratio %.2f x\n", windowCells / memoryCells);
    std::printf("view_ratio %.2f x\n", windowWhole / memoryWhole);

    DestroyWindow(window);
    freeDib(&memory);
    freeDib(&source);
    return 0;
}
